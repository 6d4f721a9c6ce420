// Draws the main window after start-up, on the inputs in the given folder, into a PNG file.
// Usage: korvath_screenshot INPUT_FOLDER OUTPUT.png (run with QT_QPA_PLATFORM=offscreen).
#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/style.h"
#include "locality/baza_mc.h"

#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvath_screenshot INPUT_FOLDER OUTPUT.png\n");
        return 2;
    }
    korvath::app::Application app(argc, argv);
    korvath::app::prepare_application(app);
    korvath::app::apply_style_or_report(app, u"Carbon");

    static korvath::Baza_MC table;
    TForm1 window(table, argv[1]);
    window.show();
    const QString file = QString::fromLocal8Bit(argv[2]);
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
