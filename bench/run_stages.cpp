// The core's run on a data folder, stage by stage, with the wall, user and system time of each,
// as the process itself sees them: for holding one build against another, such as the Windows
// program's core under wine against the Linux build on the same data.
// Usage: korvath_run_stages DATA_DIR [ROUNDS]   (DATA_DIR holds MCdb.csv and T1-PSTN.xml; each
// round loads a fresh table and runs the plan scan; the area files are left in DATA_DIR/Gotowe)
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "quiet_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

struct Times {
    double wall = 0;
    double user = 0;
    double system = 0;

    Times operator-(const Times& start) const {
        return {wall - start.wall, user - start.user, system - start.system};
    }
};

Times now() {
    Times t;
    t.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#if defined(_WIN32)
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        const auto seconds = [](const FILETIME& f) {
            return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                                       f.dwLowDateTime) /
                   1e7;
        };
        t.user = seconds(user);
        t.system = seconds(kernel);
    }
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& v) {
        return static_cast<double>(v.tv_sec) + static_cast<double>(v.tv_usec) / 1e6;
    };
    t.user = seconds(usage.ru_utime);
    t.system = seconds(usage.ru_stime);
#endif
    return t;
}

void print(int round, const char* stage, const Times& t) {
    std::printf("round %d %-9s wall %7.3f s  user %7.3f s  system %7.3f s\n", round, stage, t.wall,
                t.user, t.system);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    try {
        for (int round = 1; round <= rounds; ++round) {
            korvath::bench::QuietWindow window(false, true);
            Times start = now();
            auto table = std::make_unique<korvath::Baza_MC>();
            korvath::Wczytaj_baze(*table, folder, window);
            print(round, "load", now() - start);

            start = now();
            korvath::Generation generation(*table, window, folder);
            generation.scan_plan();
            print(round, "scan_plan", now() - start);
            if (round == rounds) {
                std::printf("numbers %lld, log lines %zu\n",
                            static_cast<long long>(generation.Licznik_ogolny), window.log_lines);
            }
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error: %s\n", error.what());
        return 1;
    }
}
