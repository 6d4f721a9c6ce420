// Draws the main window after start-up, on the inputs in the given folder, into a PNG file.
// Usage: korvath_screenshot INPUT_FOLDER OUTPUT.png (run with QT_QPA_PLATFORM=offscreen).
#include "app/AOknoGl.h"
#include "app/application.h"
#include "locality/baza_mc.h"
#include "platform/path_text.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvath_screenshot INPUT_FOLDER OUTPUT.png\n");
        return 2;
    }
    korvath::app::Application app(argc, argv);
    korvath::app::prepare_program(app);

    // The arguments as the system gives them in UTF-16 (wide on Windows), never through an 8-bit
    // string.
    const QStringList arguments = QCoreApplication::arguments();
    static korvath::Baza_MC table;
    const auto shown = korvath::app::open_main_window(
        app, table, korvath::platform::path_from_text(arguments.at(1).toStdU16String()));
    TForm1& window = *shown;
    const QString& file = arguments.at(2);
    int result = 1;
    // Grabbed once the start-up load has enabled the commands.
    QTimer poll_timer;
    QObject::connect(&poll_timer, &QTimer::timeout, [&] {
        if (window.Button2->isEnabled()) {
            result = window.grab().save(file) ? 0 : 1;
            QApplication::quit();
        }
    });
    poll_timer.start(50);
    QTimer::singleShot(20000, [] { QApplication::quit(); });
    korvath::app::Application::exec();
    return result;
}
