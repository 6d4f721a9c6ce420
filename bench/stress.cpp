// Stress inputs for the table load and the generate command, each run in its own child process so
// that the peak resident memory reported (from wait4) belongs to that case alone.
// Usage: korvath_stress [FOLDER]   (inputs and area files go to a fresh folder inside FOLDER,
// default the working folder, and are removed afterwards)
#include "core/window_port.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"
#include "support/child_process.h"
#include "support/plan_text.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvath;

// A plan of about `lines` lines; one block in `every` belongs to the chosen operator.
std::string plan_text(std::size_t lines, std::size_t every) {
    std::ostringstream out;
    out << "<plan_numeracji>\r\n";
    // The bound allows nine lines a block and two for the outer tags: 2,000,000 lines give 222,222
    // blocks, of which 223 are chosen when `every` is 1000.
    for (std::size_t b = 0; b * 9 + 2 < lines; ++b) {
        char number[8];
        std::snprintf(number, sizeof number, "%04zu", b % 10000);
        // The area moves on after 20,000 blocks but the four digits wrap after 10,000, so blocks 0
        // and 10,000 are both number 0000 in area 12. The modulo keeps the code between 12 and 91,
        // two digits long.
        const std::string area = std::to_string(12 + (b / 20000) % 80);
        out << testing::plan_block(
            {.number_element = std::string("SPQM ") + number,
             .area_code = area,
             .operator_name = b % every == 0 ? testing::kOrange : testing::kNetia});
    }
    out << "</plan_numeracji>\r\n";
    return out.str();
}

// Holds for ASCII input only: each byte becomes the low half of a code unit with a zero high half,
// so "<" is written as 3C 00.
std::string utf16le_with_mark(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    out.reserve(2 + 2 * ascii.size());
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Adds up the direct entries only. A folder that was never created counts as 0, where the iterator
// would throw.
std::uintmax_t bytes_in(const fs::path& folder) {
    std::uintmax_t total = 0;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            total += entry.file_size();
        }
    }
    return total;
}

// What a case prints on its own line after the figures.
using Case = std::function<std::string(const fs::path& folder)>;

// The count returned by the load covers the data lines in the file, not the records stored, so a
// file of 100,000 lines reports 100,000 even though the table was cut.
std::string load_table(const fs::path& folder) {
    Baza_MC table;
    bench::QuietWindow window(false, false);
    const std::size_t data_lines = Wczytaj_baze(table, folder, window);
    return std::to_string(data_lines) + " data lines, " +
           (data_lines > kTableSize ? "cut to the table's 70000" : "all stored") +
           ", progress maximum " + std::to_string(window.maximum);
}

// The locality table stays empty here, so the figures cover the plan scan without a table load.
// The shift rounds down to whole MiB: output below 1 MiB shows as 0.
std::string generate(const fs::path& folder) {
    Baza_MC table;
    bench::QuietWindow window(false, false);
    Generation generation(table, window, folder);
    generation.scan_plan();
    return std::to_string(generation.Licznik_ogolny) + " numbers, " +
           std::to_string(bytes_in(folder / "Gotowe") >> 20) + " MiB of area files, " +
           std::to_string(window.log_lines) + " log lines (longest " +
           std::to_string(window.longest_log_line) + " characters)";
}

// `prepare` writes the input in the parent before the timing starts; `run` works on it in the
// child, and its text comes back as the child's report. The file written must be the one that
// `run` reads.
struct Stress {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    Case run;
};

std::vector<Stress> cases() {
    return {
        {"nothing (the child's own baseline)", [](const fs::path&) {},
         [](const fs::path&) { return std::string("-"); }},
        {"MCdb.csv of 100,000 data lines",
         [](const fs::path& f) {
             std::string s = "mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;"
                             "rodzaj\r\n";
             // Every key is different: i = 12345 gives 132345, and the prefixes run from 12 to 21.
             // The escapes are single CP1250 bytes, which a UTF-8 literal would turn into two
             // each. A line takes at most 92 bytes, so the buffer never cuts off its line end.
             for (int i = 0; i < 100000; ++i) {
                 char line[160];
                 std::snprintf(line, sizeof line,
                               "%02d%04d;%02d-%03d;Poczta %d;Miejscowo\x9C\xE6 %d;Gmina %d;"
                               "powiat %d;ma\xB3opolskie;%d;wie\x9C\r\n",
                               12 + i / 10000, i % 10000, i % 100, i % 1000, i, i, i / 7, i / 50,
                               i % 5000);
                 s += line;
             }
             testing::write_bytes(f / "MCdb.csv", s);
         },
         load_table},
        {"MCdb.csv with one data line of 8 MiB",
         [](const fs::path& f) {
             // The long run fills the third field, with more fields after it and a short line
             // behind, so the load must get past it to reach the rest.
             testing::write_bytes(f / "MCdb.csv", "naglowek\r\n121166;31-506;" +
                                                      std::string(8 << 20, 'k') +
                                                      ";a;b\r\n121167;x\r\n");
         },
         load_table},
        {"plan of 2,000,000 lines (1 block in 1000 chosen)",
         [](const fs::path& f) {
             testing::write_bytes(f / "T1-PSTN.xml", plan_text(2'000'000, 1000));
         },
         generate},
        {"plan with one line of 8 MiB (a number element)",
         [](const fs::path& f) {
             // Ordinary blocks stand on both sides of the long one, so the scan has work left
             // after it.
             std::ostringstream out;
             out << testing::plan_block({.number_element = "SPQM 4210"});
             out << testing::plan_block(
                 {.number_element = "SPQM 4211" + std::string(8 << 20, '7')});
             out << testing::plan_block({.number_element = "SPQM 4212"});
             testing::write_bytes(f / "T1-PSTN.xml", out.str());
         },
         generate},
        {"digit list of 5,000 entries",
         [](const fs::path& f) {
             // The digits 0 to 9 repeat 500 times, and no comma follows the last entry.
             std::string list;
             for (int i = 0; i < 5000; ++i) {
                 list += std::to_string(i % 10) + (i + 1 < 5000 ? "," : "");
             }
             std::ostringstream out;
             out << testing::plan_block({.number_element = "SPQM 123(" + list + ")"});
             testing::write_bytes(f / "T1-PSTN.xml", out.str());
         },
         generate},
        {"plan of 1,000,000 lines in UTF-16 with a byte-order mark",
         [](const fs::path& f) {
             testing::write_bytes(f / "T1-PSTN.xml", utf16le_with_mark(plan_text(1'000'000, 1000)));
         },
         generate},
    };
}

} // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    fs::create_directories(base);
    const korvath::testing::TempDir dir(base);
    const fs::path& root = dir.path();
    int failures = 0;
    std::printf("%-58s %12s %9s  %s\n", "case", "peak RSS", "seconds", "outcome");
    for (const Stress& c : cases()) {
        const fs::path folder = root / "case";
        // Each case starts in an empty folder, so area files of an earlier one cannot enter its
        // byte count.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.prepare(folder);

        const auto start = std::chrono::steady_clock::now();
        // The time measured also includes starting the child and collecting its result.
        const testing::ChildOutcome child = testing::run_in_child([&] { return c.run(folder); });
        // Without a child there is nothing to measure, so the run ends here, while a crash below
        // is only counted and the next case still runs. `dir` is destroyed on this path too.
        if (!child.started) {
            return 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string outcome = child.report;
        if (!child.exited_normally()) {
            ++failures;
            if (outcome.empty()) {
                outcome = "CRASH (status " + std::to_string(child.status) + ")";
            }
        }
        // Linux gives ru_maxrss in KiB, hence the division by 1024 for MiB.
        std::printf("%-58s %9.1f MiB %9.2f  %s\n", c.name, child.usage.ru_maxrss / 1024.0, seconds,
                    outcome.c_str());
        std::fflush(stdout);
        // Removing the inputs now keeps the disk space needed to that of one case at a time.
        fs::remove_all(folder);
    }
    return failures == 0 ? 0 : 1;
}
