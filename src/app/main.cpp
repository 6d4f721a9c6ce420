// The program's entry: application set-up, the visual style, the one main window, the event loop.
#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/style.h"
#include "locality/baza_mc.h"

int main(int argc, char* argv[]) {
    // The program reads no command line; the toolkit gets the program's name alone.
    char program_name[] = "korvath";
    char* qt_argv[] = {argc > 0 ? argv[0] : program_name, nullptr};
    int qt_argc = 1;
    korvath::app::Application app(qt_argc, qt_argv);
    korvath::app::prepare_application(app);
    korvath::app::apply_style_or_report(app, u"Carbon");

    static korvath::Baza_MC table;
    TForm1 window(table);
    app.set_error_display([&window](const std::exception_ptr& error) { window.show_error(error); });
    window.show();
    korvath::app::Application::exec();
    app.set_error_display({});
    return 0;
}
