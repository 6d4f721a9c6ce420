// The window's own costs: the start-up load of a full MCdb.csv through the window beside the core
// load alone, and appending log lines with pending events processed after each one, batched
// view against a view repainted for every line.
#include "app/AOknoGl.h"
#include "app/application.h"
#include "app/style.h"
#include "core/window_port.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"
#include "sample_data.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A folder with a full 70,000-record MCdb.csv, the table (written once, so that neither side pays
// the first page faults), and a shown window on both.
struct Setting {
    korvath::testing::TempDir dir;
    const std::filesystem::path& folder = dir.path();
    korvath::Baza_MC table;
    std::unique_ptr<TForm1> window;

    Setting() {
        dir.write("MCdb.csv", korvath::gendata::make_full_scale(korvath::kTableSize).mcdb);
        korvath::bench::QuietWindow quiet;
        korvath::Wczytaj_baze(table, folder, quiet);
        window = std::make_unique<TForm1>(table, folder);
        window->AutoRun->stop();
        window->show();
        QCoreApplication::processEvents();
    }
    ~Setting() { window.reset(); }
};

// Made on first use; dropped before the application object goes, since the window needs it.
std::unique_ptr<Setting>& setting_slot() {
    static std::unique_ptr<Setting> s;
    return s;
}

Setting& setting() {
    if (!setting_slot()) {
        setting_slot() = std::make_unique<Setting>();
    }
    return *setting_slot();
}

double core_seconds = 0;

void load_core_alone(benchmark::State& state) {
    Setting& s = setting();
    korvath::bench::QuietWindow quiet;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        korvath::Wczytaj_baze(s.table, s.folder, quiet);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    core_seconds = times[times.size() / 2];
}
BENCHMARK(load_core_alone)->Unit(benchmark::kMillisecond)->Iterations(15);

void load_through_window(benchmark::State& state) {
    Setting& s = setting();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.window->run_window().run_handler([&] { s.window->Wczytaj_baze(); });
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (core_seconds > 0) {
        state.counters["window_over_core"] = times[times.size() / 2] / core_seconds;
    }
}
BENCHMARK(load_through_window)->Unit(benchmark::kMillisecond)->Iterations(15);

// Lines a full generation run writes, each followed by processing pending events.
void log_lines_batched_view(benchmark::State& state) {
    Setting& s = setting();
    const auto lines = state.range(0);
    for (auto _ : state) {
        s.window->run_window().run_handler([&] {
            s.window->Dziennik.clear();
            for (int64_t i = 0; i < lines; ++i) {
                s.window->run_window().append_log(u"Generuję numery dla początku: 123456");
                s.window->run_window().process_events();
            }
        });
    }
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(log_lines_batched_view)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same with the box brought up to date after every line: the cost the batching avoids.
void log_lines_view_every_line(benchmark::State& state) {
    Setting& s = setting();
    const auto lines = state.range(0);
    korvath::app::LogView& view = *s.window->Memo1;
    for (auto _ : state) {
        view.clear();
        for (int64_t i = 0; i < lines; ++i) {
            view.append_lines({QStringLiteral("Generuję numery dla początku: 123456")});
            view.scroll_to_end();
            QCoreApplication::processEvents();
        }
    }
    state.counters["per_line"] = benchmark::Counter(static_cast<double>(lines),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
BENCHMARK(log_lines_view_every_line)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    korvath::app::Application app(argc, argv);
    korvath::app::prepare_program(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    setting_slot().reset();
    return 0;
}
