// The program's entry: the application, its start, the one main window, the event loop.
#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/startup_marks.h"
#include "locality/baza_mc.h"
#include "platform/executable.h"

int main(int argc, char* argv[]) {
    korvath::app::startup_mark("main");
    // The program reads no command line; the toolkit gets the program's name alone.
    char program_name[] = "korvath";
    char* qt_argv[] = {argc > 0 ? argv[0] : program_name, nullptr};
    int qt_argc = 1;
    korvath::app::Application app(qt_argc, qt_argv);
    korvath::app::startup_mark("application");
    korvath::app::prepare_program(app);

    static korvath::Baza_MC table;
    const auto window =
        korvath::app::open_main_window(app, table, korvath::platform::executable_folder());
    korvath::app::startup_mark("window");
    korvath::app::Application::exec();
    return 0;
}
