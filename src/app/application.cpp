/*
 * Sets up the Qt application and keeps its event loop going when handling an event throws.
 * prepare_program() runs prepare_application() and then applies the style; open_main_window()
 * builds the window and gives the application a display for errors. From then on notify() passes
 * what it catches to that display, or to a box without a parent while none is set.
 */
#include "app/application.h"

#include "app/AOknoGl.h"
#include "app/box_presenter.h"
#include "app/log/log_accessible.h"
#include "app/startup_marks.h"
#include "app/style.h"
#include "app/window_announcements.h"
#include "platform/executable.h"
#include "platform/path_text.h"
#include "platform/settings_key.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace korvath::app {

namespace {
constexpr std::u16string_view kQtSettingsKey = u"Software\\QtProject";
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      qt_settings_existed_(platform::settings_key_exists(kQtSettingsKey)) {}

// Asks for the removal only when the constructor found no key, so settings that were there before
// the run stay.
Application::~Application() {
    if (!qt_settings_existed_) {
        platform::remove_empty_settings_key(kQtSettingsKey);
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Calling an empty std::function would itself throw from inside this handler, so it is
        // tested first.
        if (error_display_) {
            error_display_(std::current_exception());
        } else {
            error_display(std::current_exception(), nullptr);
        }
        return false;
    }
}

void Application::set_error_display(ErrorDisplay display) {
    error_display_ = std::move(display);
}

QString load_qt_polish(QApplication& app, const std::filesystem::path& program_folder) {
    // The folder's name as UTF-16, whatever its letters: never through an 8-bit string.
    const QString own =
        QString::fromStdU16String(platform::text_from_path(program_folder / "translations"));
    for (const QString& folder : {own, QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        const QString file = folder + QStringLiteral("/qtbase_pl.qm");
        if (!QFileInfo::exists(file)) {
            continue;
        }
        // The parent keeps an installed translator alive as long as app; one that fails to load or
        // install is deleted at once instead of staying until app ends.
        auto* translator = new QTranslator(&app);
        if (translator->load(file) && QCoreApplication::installTranslator(translator)) {
            return file;
        }
        delete translator;
    }
    return {};
}

void prepare_application(QApplication& app) {
    // Only the name is set: a display name would be appended to every window's caption.
    QApplication::setApplicationName(kApplicationTitle);
    // Screen readers read the log box through its own interface.
    install_log_accessible();
    install_window_announcements();
    const std::filesystem::path program_folder = platform::executable_folder();
    load_qt_polish(app, program_folder);
    startup_mark("translations");
    load_tahoma(program_folder);
    QApplication::setFont(window_font());
    startup_mark("fonts");
    app.setWindowIcon(program_icon());
    startup_mark("icon");
}

void prepare_program(QApplication& app) {
    prepare_application(app);
    apply_style_or_report(app, u"Carbon");
    startup_mark("style");
}

std::unique_ptr<TForm1> open_main_window(Application& app, Baza_MC& table,
                                         std::filesystem::path folder) {
    auto window = std::make_unique<TForm1>(table, std::move(folder));
    // The application can keep this display longer than the window lives. The QPointer turns null
    // when the window is destroyed, so a late error gets a box of its own. Set before show(), it
    // also serves errors from the first show events.
    app.set_error_display([shown = QPointer<TForm1>(window.get())](const std::exception_ptr& e) {
        if (shown) {
            shown->run_window().show_error(e);
        } else {
            error_display(e, nullptr);
        }
    });
    window->show();
    return window;
}

} // namespace korvath::app
