// The application object: the one place where an error that leaves the handling of an event is
// caught and shown, after which the event loop goes on.
#pragma once

#include <QApplication>
#include <exception>

namespace korvath::app {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The error's own message, as the error display shows it.
QString error_message(const std::exception_ptr& error);

// The error display: a modal error box with the error's message; returns when it is closed.
void error_display(const std::exception_ptr& error);

// What every start of the window needs: the application title, the window font (with the
// metric-compatible Tahoma where the system lacks one) and the program's icon.
void prepare_application(QApplication& app);

} // namespace korvath::app
