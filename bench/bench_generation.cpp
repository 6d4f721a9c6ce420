// Full-scale generation run against a plain write of the same number of bytes to the same folder.
// Usage: korvath_bench_generation [--sync] DATA_DIR [ROUNDS]   (or KORVATH_BENCH_DATA=DATA_DIR)
// DATA_DIR holds MCdb.csv and T1-PSTN.xml; the area files go to DATA_DIR/Gotowe and are removed.
// --sync stops each clock only when sync(2) has returned, so the disk itself is measured.
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/window_port.h"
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
using Zegar = std::chrono::steady_clock;

double sekundy(Zegar::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User and system time of this process so far; less disturbed than wall time by other load.
double czas_cpu() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(ru.ru_utime) + s(ru.ru_stime);
}

struct Wynik {
    double s = 0;
    double cpu = 0;
    std::uintmax_t bajty = 0;
    std::uintmax_t wiersze = 0;
    std::vector<std::uintmax_t> rozmiary; // of each area file
};

// Bytes and written rows of every file in the folder; rows are the line ends minus the headers.
Wynik policz_pliki(const fs::path& folder) {
    Wynik w;
    std::vector<char> bufor(1 << 20);
    for (const auto& e : fs::directory_iterator(folder)) {
        w.bajty += e.file_size();
        w.rozmiary.push_back(e.file_size());
        std::ifstream in(e.path(), std::ios::binary);
        std::uintmax_t linie = 0;
        while (in.read(bufor.data(), static_cast<std::streamsize>(bufor.size())) || in.gcount()) {
            linie += static_cast<std::uintmax_t>(
                std::count(bufor.data(), bufor.data() + in.gcount(), '\n'));
        }
        w.wiersze += linie - 1;
    }
    return w;
}

void wyczysc(const fs::path& gotowe) {
    fs::remove_all(gotowe);
    fs::create_directory(gotowe);
    ::sync();
}

Wynik generuj(const korvath::Baza_MC& table, const fs::path& folder, std::int64_t& licznik,
              bool do_dysku) {
    korvath::bench::QuietWindow window(true);
    korvath::Generation gen(table, window, folder);
    const double cpu = czas_cpu();
    const auto start = Zegar::now();
    gen.scan_plan();
    if (do_dysku) {
        ::sync();
    }
    const double s = sekundy(Zegar::now() - start);
    const double cpu_koniec = czas_cpu();
    licznik = gen.Licznik_ogolny;
    Wynik w = policz_pliki(folder / "Gotowe");
    w.s = s;
    w.cpu = cpu_koniec - cpu;
    return w;
}

// The same bytes as the generation wrote, as files of the same sizes, each in 1 MiB writes.
Wynik zapisz_zwykle(const fs::path& folder, const std::vector<std::uintmax_t>& rozmiary,
                    bool do_dysku) {
    std::vector<char> blok(1 << 20);
    for (std::size_t i = 0; i < blok.size(); ++i) {
        blok[i] = i % 100 == 99 ? '\n' : static_cast<char>('0' + i % 10);
    }
    const double cpu = czas_cpu();
    const auto start = Zegar::now();
    for (std::size_t f = 0; f < rozmiary.size(); ++f) {
        const fs::path file = folder / ("plain_" + std::to_string(f) + ".bin");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            throw std::runtime_error("open " + file.string() + ": " + std::strerror(errno));
        }
        std::uintmax_t zostalo = rozmiary[f];
        while (zostalo > 0) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uintmax_t>(zostalo, blok.size()));
            const ssize_t w = ::write(fd, blok.data(), n);
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw std::runtime_error("write: " + std::string(std::strerror(errno)));
            }
            zostalo -= static_cast<std::uintmax_t>(w);
        }
        ::close(fd);
    }
    if (do_dysku) {
        ::sync();
    }
    Wynik w;
    w.s = sekundy(Zegar::now() - start);
    w.cpu = czas_cpu() - cpu;
    return w;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool do_dysku = std::erase(args, "--sync") > 0;
    const char* env = std::getenv("KORVATH_BENCH_DATA");
    if (args.empty() && env == nullptr) {
        std::fprintf(stderr, "usage: %s [--sync] DATA_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    const fs::path folder = !args.empty() ? fs::path(args[0]) : fs::path(env);
    const int rundy = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 3;
    const fs::path gotowe = folder / "Gotowe";
    try {
        korvath::bench::QuietWindow window(true);
        auto table = std::make_unique<korvath::Baza_MC>();
        korvath::Wczytaj_baze(*table, folder, window);

        // A first run finds the byte count; then the two kinds of writing alternate which goes
        // first, so that neither pays alone for what the page cache or the disk is still doing.
        wyczysc(gotowe);
        std::int64_t licznik = 0;
        const Wynik pierwszy = generuj(*table, folder, licznik, do_dysku);
        std::vector<double> czasy_gen, cpu_gen;
        std::vector<double> czasy_zwykle, cpu_zwykle;
        for (int r = 0; r < rundy; ++r) {
            for (int k = 0; k < 2; ++k) {
                wyczysc(gotowe);
                if ((r + k) % 2 == 0) {
                    const Wynik w = zapisz_zwykle(gotowe, pierwszy.rozmiary, do_dysku);
                    czasy_zwykle.push_back(w.s);
                    cpu_zwykle.push_back(w.cpu);
                } else {
                    const Wynik w = generuj(*table, folder, licznik, do_dysku);
                    czasy_gen.push_back(w.s);
                    cpu_gen.push_back(w.cpu);
                }
            }
        }
        fs::remove_all(gotowe);

        const double g = mediana(czasy_gen);
        const double z = mediana(czasy_zwykle);
        const double mb = 1e6;
        const auto lista = [](const std::vector<double>& v) {
            std::string s;
            for (double x : v) {
                s += std::to_string(x).substr(0, 5) + " ";
            }
            return s;
        };
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        std::printf("mode                   %s\n",
                    do_dysku ? "until sync(2) returns" : "until the last close(2)");
        std::printf("numbers counted        %lld\n", static_cast<long long>(licznik));
        std::printf("rows written           %ju\n", pierwszy.wiersze);
        std::printf("bytes written          %ju (%.1f MB)\n", pierwszy.bajty,
                    static_cast<double>(pierwszy.bajty) / mb);
        std::printf("generation runs (s)    %.3f (first) %s\n", pierwszy.s,
                    lista(czasy_gen).c_str());
        std::printf("plain writes (s)       %s\n", lista(czasy_zwykle).c_str());
        std::printf("generation, median     %.3f s, %.0f rows/s, %.1f MB/s\n", g,
                    static_cast<double>(pierwszy.wiersze) / g,
                    static_cast<double>(pierwszy.bajty) / mb / g);
        std::printf("plain writes, median    %.3f s, %.1f MB/s\n", z,
                    static_cast<double>(pierwszy.bajty) / mb / z);
        std::printf("ratio                  %.2f (generation / plain write throughput)\n", z / g);
        std::printf("CPU time, median       generation %.3f s, plain writes %.3f s\n",
                    mediana(cpu_gen), mediana(cpu_zwykle));
        std::printf("peak memory            %.1f MB (ru_maxrss)\n",
                    static_cast<double>(ru.ru_maxrss) / 1024.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
