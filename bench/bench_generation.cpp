// Full-scale generation run against a plain write of the same number of bytes to the same folder.
// Usage: korvath_bench_generation [--sync] DATA_DIR [ROUNDS]   (or KORVATH_BENCH_DATA=DATA_DIR)
// DATA_DIR holds MCdb.csv and T1-PSTN.xml; the area files go to DATA_DIR/Gotowe and are removed.
// --sync stops each clock only when sync(2) has returned, so the disk itself is measured.
#include "core/window_port.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/file_io.h"
#include "quiet_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User and system time of this process so far; less disturbed than wall time by other load.
double cpu_seconds() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

struct RunResult {
    double wall = 0; // seconds
    double cpu = 0;
    std::uintmax_t bytes = 0;
    std::uintmax_t rows = 0;
    std::vector<std::uintmax_t> file_sizes; // of each area file
};

// Bytes and written rows of every file in the folder; rows are the line ends minus the headers.
RunResult count_files(const fs::path& folder) {
    RunResult result;
    std::vector<char> buffer(1 << 20);
    for (const auto& e : fs::directory_iterator(folder)) {
        result.bytes += e.file_size();
        result.file_sizes.push_back(e.file_size());
        std::ifstream in(e.path(), std::ios::binary);
        std::uintmax_t lines = 0;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount()) {
            lines += static_cast<std::uintmax_t>(
                std::count(buffer.data(), buffer.data() + in.gcount(), '\n'));
        }
        result.rows += lines - 1;
    }
    return result;
}

void empty_folder(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directory(folder);
    ::sync();
}

RunResult generate(const korvath::Baza_MC& table, const fs::path& folder, std::int64_t& numbers,
                   bool until_synced) {
    korvath::bench::QuietWindow window(true);
    korvath::Generation gen(table, window, folder);
    const double cpu = cpu_seconds();
    const auto start = Clock::now();
    gen.scan_plan();
    if (until_synced) {
        ::sync();
    }
    const double s = seconds(Clock::now() - start);
    const double cpu_end = cpu_seconds();
    numbers = gen.Licznik_ogolny;
    RunResult result = count_files(folder / "Gotowe");
    result.wall = s;
    result.cpu = cpu_end - cpu;
    return result;
}

// The same bytes as the generation wrote, as files of the same sizes, each in 1 MiB writes.
RunResult write_plain(const fs::path& folder, const std::vector<std::uintmax_t>& file_sizes,
                      bool until_synced) {
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = i % 100 == 99 ? '\n' : static_cast<char>('0' + i % 10);
    }
    const double cpu = cpu_seconds();
    const auto start = Clock::now();
    for (std::size_t f = 0; f < file_sizes.size(); ++f) {
        const fs::path file = folder / ("plain_" + std::to_string(f) + ".bin");
        const korvath::platform::FileDescriptor fd(
            ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd.is_open()) {
            throw std::runtime_error("open " + file.string() + ": " + std::strerror(errno));
        }
        // The same write call as the area files use, so a full disk ends this loop too.
        std::uintmax_t remaining = file_sizes[f];
        while (remaining > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uintmax_t>(remaining, block.size()));
            remaining -= korvath::platform::write_some(fd.get(), block.data(), n, file);
        }
    }
    if (until_synced) {
        ::sync();
    }
    RunResult result;
    result.wall = seconds(Clock::now() - start);
    result.cpu = cpu_seconds() - cpu;
    return result;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool until_synced = std::erase(args, "--sync") > 0;
    const char* env = std::getenv("KORVATH_BENCH_DATA");
    if (args.empty() && env == nullptr) {
        std::fprintf(stderr, "usage: %s [--sync] DATA_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path folder = !args.empty() ? fs::path(args[0]) : fs::path(env);
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 3;
    const fs::path ready_folder = folder / "Gotowe";
    try {
        korvath::bench::QuietWindow window(true);
        auto table = std::make_unique<korvath::Baza_MC>();
        korvath::Wczytaj_baze(*table, folder, window);

        // A first run finds the byte count; then the two kinds of writing alternate which goes
        // first, so that neither pays alone for what the page cache or the disk is still doing.
        empty_folder(ready_folder);
        std::int64_t numbers = 0;
        const RunResult first = generate(*table, folder, numbers, until_synced);
        std::vector<double> generation_times, generation_cpu;
        std::vector<double> plain_times, plain_cpu;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 2; ++k) {
                empty_folder(ready_folder);
                if ((r + k) % 2 == 0) {
                    const RunResult result =
                        write_plain(ready_folder, first.file_sizes, until_synced);
                    plain_times.push_back(result.wall);
                    plain_cpu.push_back(result.cpu);
                } else {
                    const RunResult result = generate(*table, folder, numbers, until_synced);
                    generation_times.push_back(result.wall);
                    generation_cpu.push_back(result.cpu);
                }
            }
        }
        fs::remove_all(ready_folder);

        const double generation_s = median(generation_times);
        const double plain_s = median(plain_times);
        const double mb = 1e6;
        const auto listed = [](const std::vector<double>& v) {
            std::string s;
            for (double x : v) {
                s += std::to_string(x).substr(0, 5) + " ";
            }
            return s;
        };
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        std::printf("mode                   %s\n",
                    until_synced ? "until sync(2) returns" : "until the last close(2)");
        std::printf("numbers counted        %lld\n", static_cast<long long>(numbers));
        std::printf("rows written           %ju\n", first.rows);
        std::printf("bytes written          %ju (%.1f MB)\n", first.bytes,
                    static_cast<double>(first.bytes) / mb);
        std::printf("generation runs (s)    %.3f (first) %s\n", first.wall,
                    listed(generation_times).c_str());
        std::printf("plain writes (s)       %s\n", listed(plain_times).c_str());
        std::printf("generation, median     %.3f s, %.0f rows/s, %.1f MB/s\n", generation_s,
                    static_cast<double>(first.rows) / generation_s,
                    static_cast<double>(first.bytes) / mb / generation_s);
        std::printf("plain writes, median    %.3f s, %.1f MB/s\n", plain_s,
                    static_cast<double>(first.bytes) / mb / plain_s);
        std::printf("ratio                  %.2f (generation / plain write throughput)\n",
                    plain_s / generation_s);
        std::printf("CPU time, median       generation %.3f s, plain writes %.3f s\n",
                    median(generation_cpu), median(plain_cpu));
        std::printf("peak memory            %.1f MB (ru_maxrss)\n",
                    static_cast<double>(ru.ru_maxrss) / 1024.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
