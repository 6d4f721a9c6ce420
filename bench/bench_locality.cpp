// Locality table costs on a full table: loading a 70,000-record MCdb.csv, and the indexed lookup
// beside the plain scan of every slot that it replaces.
#include "core/window_port.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"
#include "sample_data.h"
#include "support/temp_dir.h"
#include "text/cp1250.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using korvath::Baza_MC;
using korvath::kTableSize;

// A temporary folder holding a generated MCdb.csv that fills every slot, and the table loaded
// from it. Built once for all benchmarks.
class FullTable {
public:
    FullTable() {
        dir_.write("MCdb.csv", korvath::gendata::make_full_scale(kTableSize).mcdb);

        korvath::bench::QuietWindow window;
        korvath::Wczytaj_baze(table_, folder_, window);
        // The middle slot: a plain scan finds it after half the table, its average case.
        hit_ = korvath::text::cp1250_decode(table_.record(kTableSize / 2).mc.bytes());
        miss_ = hit_;
        while (table_.Szukaj_rekordu(miss_) != 0) {
            miss_[5] = miss_[5] == u'9' ? u'0' : static_cast<char16_t>(miss_[5] + 1);
        }
    }
    const std::filesystem::path& folder() const { return folder_; }
    const Baza_MC& table() const { return table_; }
    const std::u16string& key(bool hit) const { return hit ? hit_ : miss_; }

private:
    korvath::testing::TempDir dir_;
    const std::filesystem::path& folder_ = dir_.path();
    Baza_MC table_;
    std::u16string hit_;
    std::u16string miss_;
};

FullTable& full_table() {
    static FullTable table;
    return table;
}

// The lookup without an index: every slot's key read back as text, lowest match first.
int scan_every_slot(const Baza_MC& table, std::u16string_view mc) {
    for (int slot = 1; slot <= kTableSize; ++slot) {
        if (korvath::text::cp1250_decode(table.record(slot).mc.bytes()) == mc) {
            return slot;
        }
    }
    return 0;
}

// A fresh table, as at program start, takes its first touch of every page during the load;
// reloading a table already written shows the load's own work without those page faults.
void load_table(benchmark::State& state, bool fresh_table) {
    const auto& folder = full_table().folder();
    korvath::bench::QuietWindow window;
    auto table = std::make_unique<Baza_MC>();
    for (auto _ : state) {
        if (fresh_table) {
            state.PauseTiming();
            table = std::make_unique<Baza_MC>();
            state.ResumeTiming();
        }
        auto result = korvath::Wczytaj_baze(*table, folder, window);
        benchmark::DoNotOptimize(result);
        if (result != static_cast<std::size_t>(kTableSize)) {
            state.SkipWithError("the table was not filled");
        }
    }
    state.counters["records"] = kTableSize;
}
BENCHMARK_CAPTURE(load_table, fresh_table, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(load_table, reload, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Times the indexed lookup and, after it, the plain scan for the same key, and reports how many
// times faster the index is.
void look_up_record(benchmark::State& state, bool hit) {
    using Clock = std::chrono::steady_clock;
    const auto& table = full_table().table();
    const auto& key = full_table().key(hit);
    const int expected = scan_every_slot(table, key);
    if (table.Szukaj_rekordu(key) != expected || (expected != 0) != hit) {
        state.SkipWithError("the index and the plain scan disagree");
        return;
    }
    const auto start = Clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.Szukaj_rekordu(key));
    }
    const double indexed_ns =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
        static_cast<double>(state.iterations());
    double scan_ns = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto scan_start = Clock::now();
        benchmark::DoNotOptimize(scan_every_slot(table, key));
        scan_ns = std::min(
            scan_ns, std::chrono::duration<double, std::nano>(Clock::now() - scan_start).count());
    }
    state.counters["scan_ns"] = scan_ns;
    state.counters["speedup"] = scan_ns / indexed_ns;
}
BENCHMARK_CAPTURE(look_up_record, hit, true);
BENCHMARK_CAPTURE(look_up_record, miss, false);

void scan_every_slot(benchmark::State& state, bool hit) {
    const auto& table = full_table().table();
    const auto& key = full_table().key(hit);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scan_every_slot(table, key));
    }
}
BENCHMARK_CAPTURE(scan_every_slot, hit, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(scan_every_slot, miss, false)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
