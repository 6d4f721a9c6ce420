#include "app/application.h"

#include "app/AOknoGl.h"
#include "app/box_presenter.h"
#include "app/style.h"

namespace korvath::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        error_display(std::current_exception());
        return false;
    }
}

QString error_message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Wystąpił nieznany błąd.");
    }
}

void error_display(const std::exception_ptr& error) {
    if (Form1 != nullptr) {
        Form1->pokaz_blad(error);
    } else {
        box_presenter().error(nullptr, error_message(error));
    }
}

void prepare_application(QApplication& app) {
    // Only the name is set: a display name would be appended to every window's caption.
    QApplication::setApplicationName(TYTUL_APLIKACJI);
    load_tahoma();
    QApplication::setFont(window_font());
    app.setWindowIcon(program_icon());
}

} // namespace korvath::app
