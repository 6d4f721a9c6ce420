// The application object. Errors are caught in two places: RunWindow::run_handler catches what
// leaves one of the window's own handlers and shows it over the window, and notify() here
// catches what leaves any other handling of an event and shows it in the display it was given;
// either way the event loop goes on.
#pragma once

#include <QApplication>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;
class TForm1;

namespace korvath {
class Baza_MC;
} // namespace korvath

namespace korvath::app {

class Application : public QApplication {
public:
    // Shows an error that left the handling of an event.
    using ErrorDisplay = std::function<void(const std::exception_ptr&)>;

    Application(int& argc, char** argv);
    ~Application() override;
    bool notify(QObject* receiver, QEvent* event) override;
    // Where notify() shows what it catches: the main window's own display while there is one;
    // empty (the default) for the error display without a parent.
    void set_error_display(ErrorDisplay display);

private:
    ErrorDisplay error_display_;
    // Qt's own settings, which its file dialog reads when it is made: on Windows reading alone
    // makes their registry key, which the application's end removes again when it made it.
    bool qt_settings_existed_;
};

// Qt's own texts (the file dialog, the context menus of the text boxes) in Polish, whatever the
// desktop's language: Qt's Polish catalogue from the "translations" folder in program_folder,
// else from Qt's own translation folder. Gives the file loaded; empty when neither holds it, and
// the texts then stay Qt's English.
QString load_qt_polish(QApplication& app, const std::filesystem::path& program_folder);

// What every start of the window needs: the application title, Qt's texts in Polish, the window
// font (with the metric-compatible Tahoma where the system lacks one) and the program's icon.
void prepare_application(QApplication& app);

// The program's start before its main window, as main() and the window tests both run it:
// prepare_application, then the carried style "Carbon" (an error box when it is missing).
void prepare_program(QApplication& app);

// Creates the main window on the table for the program's folder, sends the errors that leave the
// handling of an event to its error display while it exists, and shows it.
std::unique_ptr<TForm1> open_main_window(Application& app, Baza_MC& table,
                                         std::filesystem::path folder);

} // namespace korvath::app
