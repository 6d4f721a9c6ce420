// A full-scale generation run through the window (offscreen, pending events processed after every
// plan line, the progress bar moved, every log line appended) beside the same run in the core
// with a window that does nothing, alternating which goes first.
// Usage: bench_window_generation [ROUNDS [DATA_DIR [SIDE]]]   (without DATA_DIR, the generator's
// full data is made in a temporary folder and removed; the Windows build has no generator and
// needs a DATA_DIR holding MCdb.csv and T1-PSTN.xml, whose "Gotowe" it removes at the end; SIDE
// "core" or "window" runs only that side, so that the process's peak memory is that side's)
#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/box_presenter.h"
#include "app/style.h"
#include "core/window_port.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"
#include "silent_boxes.h"
#include "support/temp_dir.h"
#if !defined(_WIN32)
#include "sample_data.h"
#endif

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// User time of this process so far. Nearly all of a run's system time is the kernel copying
// into the page cache, which scatters threefold from round to round on this machine and is the
// same work on both sides; what the window adds is user time.
double cpu_seconds() {
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return static_cast<double>((static_cast<unsigned long long>(user.dwHighDateTime) << 32) |
                               user.dwLowDateTime) /
           1e7;
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
#endif
}

// Peak memory of this process in MB.
long peak_megabytes() {
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<long>(counters.PeakWorkingSetSize >> 20);
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
#endif
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path data = argc > 2 && argv[2][0] != '\0' ? fs::path(argv[2]) : fs::path();
    const std::string side = argc > 3 ? argv[3] : "both";
    if (side != "both" && side != "core" && side != "window") {
        std::fprintf(stderr, "SIDE is core, window or both\n");
        return 2;
    }
    korvath::app::Application app(argc, argv);
    korvath::app::prepare_program(app);

    std::optional<korvath::testing::TempDir> dir;
    if (data.empty()) {
#if defined(_WIN32)
        std::fprintf(stderr, "usage: bench_window_generation ROUNDS DATA_DIR\n");
        return 2;
#else
        dir.emplace();
        korvath::gendata::write_sample_files(
            korvath::gendata::make_sample_files(korvath::gendata::Scale::kFull), dir->path());
#endif
    }
    const fs::path folder = data.empty() ? dir->path() : data;

    korvath::Baza_MC table;
    korvath::bench::QuietWindow core_window(true);
    korvath::Wczytaj_baze(table, folder, core_window);

    korvath::bench::SilentBoxes boxes;
    TForm1 window(table, folder);
    window.AutoRun->stop();
    window.show();
    QCoreApplication::processEvents();

    std::vector<double> core_times, window_times, core_cpu, window_cpu;
    std::int64_t rows = 0;
    std::size_t log_lines = 0;
    const int runs = side == "both" ? 2 * rounds : rounds;
    for (int round = 0; round < runs; ++round) {
        fs::remove_all(folder / "Gotowe");
        const bool through_window =
            side == "both" ? (round % 2 == 1) == (round / 2 % 2 == 0) : side == "window";
        const auto start = Clock::now();
        const double cpu_start = cpu_seconds();
        if (through_window) {
            window.Dziennik.clear();
            window.run_window().run_handler([&] { window.Button1Click(); });
        } else {
            core_window.log.clear();
            korvath::Generation run(table, core_window, folder);
            run.scan_plan();
            rows = run.Licznik_ogolny;
            log_lines = core_window.log.size();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = cpu_seconds() - cpu_start;
        (through_window ? window_times : core_times).push_back(seconds);
        (through_window ? window_cpu : core_cpu).push_back(cpu);
        std::printf("round %d %-7s %.2f s wall, %.2f s user\n", round + 1,
                    through_window ? "window" : "core", seconds, cpu);
    }
    fs::remove_all(folder / "Gotowe");

    if (side == "window") {
        log_lines = static_cast<std::size_t>(window.Dziennik.lines().size());
    }
    std::printf("numbers counted: %lld, log lines: %zu\n", static_cast<long long>(rows), log_lines);
    if (!core_times.empty()) {
        std::printf("core alone (median):     %.2f s wall, %.2f s user\n", median(core_times),
                    median(core_cpu));
    }
    if (!window_times.empty()) {
        std::printf("through the window:      %.2f s wall, %.2f s user\n", median(window_times),
                    median(window_cpu));
    }
    if (!core_times.empty() && !window_times.empty()) {
        std::printf("window / core:           %.2f wall, %.2f user (target at most 1.2)\n",
                    median(window_times) / median(core_times),
                    median(window_cpu) / median(core_cpu));
    }
    std::printf("peak memory:             %ld MB\n", peak_megabytes());
    std::printf("boxes: %d notices, %d errors\n", boxes.notices, boxes.errors);
    return boxes.errors == 0 ? 0 : 1;
}
