// The stages of a run on the generator's medium-size data, each marked out for valgrind's
// callgrind so that its instructions can be counted on their own: loading the locality table,
// then the whole plan scan with the area files written (bench/count_stages.py splits the scan
// from the row generation inside it), then the same scan through the window, as the generate
// command runs it (offscreen). Run under plain CPU it just does the work once.
// Usage: korvath_count_stages FOLDER   (a relative name keeps the counts free of where it lies;
// the data is written there, the area files go to FOLDER/Gotowe, all of it is left in place)
#include "app/AOknoGl.h"
#include "app/application.h"
#include "core/window_port.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"
#include "sample_data.h"
#include "silent_boxes.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include <valgrind/callgrind.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using korvath::gendata::SampleFiles;

struct StageRun {
    std::size_t records = 0;
    std::int64_t numbers = 0;
    std::size_t log_lines = 0;
    std::int64_t window_log_lines = 0;
    std::int64_t log_case_lines = 0;
};

// Ten times the log lines of a window run, as the full case writes them.
constexpr int kLogCaseFactor = 10;

// The save dialog, made as the window is first shown, lists its folder on a thread of its own;
// the window's thread takes the listing in (the entries' icons looked up, the model filled) when
// it next looks at its queue after that thread is done, which is before the window stage in one
// run and inside it in another, as the system schedules the threads. The driver waits for it
// here, with the steady clock held (bench/steady_clock.cpp), so that the wait takes none of the
// window's time however long it lasts: the listing has arrived and the dialog's model has stayed
// still for kQuietRounds looks at the queue kRoundPause apart.
constexpr int kQuietRounds = 10;
constexpr std::chrono::milliseconds kRoundPause{10};
constexpr int kMostRounds = 6000;

void settle_save_dialog(const TForm1& form) {
    using Hold = void (*)(int);
    // Absent when the driver runs on the processor without the preloaded clock.
    const auto hold = reinterpret_cast<Hold>(dlsym(RTLD_DEFAULT, "korvath_steady_clock_hold"));
    auto* const model = form.SaveDialog1->findChild<QFileSystemModel*>();
    if (model == nullptr) {
        throw std::runtime_error("the save dialog has no folder model");
    }
    bool loaded = false;
    int quiet = 0;
    const auto busy = [&quiet] { quiet = 0; };
    const QMetaObject::Connection connections[] = {
        QObject::connect(model, &QFileSystemModel::directoryLoaded,
                         [&loaded, &quiet] {
                             loaded = true;
                             quiet = 0;
                         }),
        QObject::connect(model, &QAbstractItemModel::dataChanged, busy),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, busy),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, busy),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, busy),
    };
    if (hold != nullptr) {
        hold(1);
    }
    for (int round = 0; !loaded || quiet < kQuietRounds; ++round) {
        if (round == kMostRounds) {
            throw std::runtime_error("the save dialog's folder listing did not arrive");
        }
        std::this_thread::sleep_for(kRoundPause);
        ++quiet;
        QCoreApplication::processEvents();
    }
    if (hold != nullptr) {
        hold(0);
    }
    for (const auto& connection : connections) {
        QObject::disconnect(connection);
    }
}

// Both stages as the program runs them: the table into a fresh table, then the plan scan with
// "only matched" on. Only what lies between the marks is counted.
template <typename Begin, typename End>
StageRun run_stages(const fs::path& folder, Begin begin, End end) {
    fs::remove_all(folder / "Gotowe");
    StageRun run;
    korvath::bench::QuietWindow window(false, true);
    auto table = std::make_unique<korvath::Baza_MC>();
    begin();
    run.records = korvath::Wczytaj_baze(*table, folder, window);
    end("load");

    korvath::Generation generation(*table, window, folder);
    begin();
    generation.scan_plan();
    end("scan_plan");
    run.numbers = generation.Licznik_ogolny;
    run.log_lines = window.log_lines;

    fs::remove_all(folder / "Gotowe");
    TForm1 form(*table, folder);
    form.AutoRun->stop();
    form.show();
    settle_save_dialog(form);
    QCoreApplication::processEvents();
    begin();
    form.run_window().run_handler([&form] { form.Button1Click(); });
    end("window");
    run.window_log_lines = static_cast<std::int64_t>(form.Dziennik.lines().size());

    // The log view alone, with ten times the lines: each line appended and the pending events
    // processed after it, as a run does between its plan lines.
    run.log_case_lines = kLogCaseFactor * run.window_log_lines;
    form.Dziennik.clear();
    form.Dziennik.catch_up();
    QCoreApplication::processEvents();
    std::u16string line = u"-> 000000xxx";
    begin();
    form.run_window().run_handler([&form, &line, lines = run.log_case_lines] {
        for (std::int64_t i = 0; i < lines; ++i) {
            auto digits = static_cast<std::uint32_t>(100000 + i % 900000);
            for (std::size_t at = 8; at >= 3; --at, digits /= 10) {
                line[at] = static_cast<char16_t>(u'0' + digits % 10);
            }
            form.run_window().append_log(line);
            form.run_window().process_events();
        }
    });
    end("window_log");
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int qt_argc = 1;
    korvath::app::Application app(qt_argc, argv);
    korvath::app::prepare_program(app);
    const korvath::bench::SilentBoxes boxes;
    try {
        // A first pass on the small sample, not counted, so that whatever the libraries set up
        // on first use (the C++ locale, the code-page tables) is done before the counted stages.
        const fs::path warm_up = folder / "warm-up";
        korvath::gendata::write_sample_files(
            korvath::gendata::make_sample_files(korvath::gendata::Scale::kSmall), warm_up);
        run_stages(
            warm_up, [] {}, [](const char*) {});

        const SampleFiles files =
            korvath::gendata::make_sample_files(korvath::gendata::Scale::kMedium);
        korvath::gendata::write_sample_files(files, folder);
        const StageRun run = run_stages(
            folder,
            [] {
                CALLGRIND_START_INSTRUMENTATION;
                CALLGRIND_ZERO_STATS;
            },
            [](const char* stage) {
                CALLGRIND_DUMP_STATS_AT(stage);
                CALLGRIND_STOP_INSTRUMENTATION;
            });
        std::printf("table bytes %zu\nplan bytes %zu\nrecords %zu\nnumbers %lld\nlog lines %zu\n"
                    "window log lines %lld\nlog case lines %lld\n",
                    files.mcdb.size(), files.plan.size(), run.records,
                    static_cast<long long>(run.numbers), run.log_lines,
                    static_cast<long long>(run.window_log_lines),
                    static_cast<long long>(run.log_case_lines));
        return boxes.errors == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}
