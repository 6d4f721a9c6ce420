// Full-scale generation run against a plain write of the same number of bytes to the same folder.
// Usage: korvath_bench_generation DATA_DIR   (or KORVATH_BENCH_DATA=DATA_DIR)
// DATA_DIR holds MCdb.csv and T1-PSTN.xml; the area files go to DATA_DIR/Gotowe and are removed.
#include "generation/generowanie.h"
#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/window_port.h"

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

// Keeps the log as the window would and answers like a window with default settings.
class CichyOkno : public korvath::WindowPort {
public:
    std::vector<std::u16string> log;
    int maximum = 100;
    void append_log(std::u16string_view line) override { log.emplace_back(line); }
    void set_progress_position(int) override {}
    void set_progress_maximum(int m) override {
        if (m < 0) {
            throw korvath::platform::ProgressRangeError(m);
        }
        maximum = m;
    }
    int progress_maximum() const override { return maximum; }
    void process_events() override {}
    void show_notice(std::u16string_view) override {}
    void set_commands_enabled(bool) override {}
    std::u16string operator_text() const override { return u"Orange Polska S.A."; }
    bool only_matched() const override { return true; }
};

double sekundy(Zegar::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Wynik {
    double s = 0;
    std::uintmax_t bajty = 0;
    std::uintmax_t wiersze = 0;
};

// Bytes and written rows of every file in the folder; rows are the line ends minus the headers.
Wynik policz_pliki(const fs::path& folder) {
    Wynik w;
    std::vector<char> bufor(1 << 20);
    for (const auto& e : fs::directory_iterator(folder)) {
        w.bajty += e.file_size();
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

Wynik generuj(const korvath::Baza_MC& baza, const fs::path& folder, std::int64_t& licznik) {
    CichyOkno okno;
    korvath::Generowanie gen(baza, okno, folder);
    const auto start = Zegar::now();
    gen.Skanuj_plan();
    const double s = sekundy(Zegar::now() - start);
    licznik = gen.Licznik_ogolny;
    Wynik w = policz_pliki(folder / "Gotowe");
    w.s = s;
    return w;
}

double zapisz_zwykle(const fs::path& plik, std::uintmax_t bajty) {
    std::vector<char> blok(1 << 20);
    for (std::size_t i = 0; i < blok.size(); ++i) {
        blok[i] = i % 100 == 99 ? '\n' : static_cast<char>('0' + i % 10);
    }
    const auto start = Zegar::now();
    const int fd = ::open(plik.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw std::runtime_error("open " + plik.string() + ": " + std::strerror(errno));
    }
    std::uintmax_t zostalo = bajty;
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
    return sekundy(Zegar::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    const char* env = std::getenv("KORVATH_BENCH_DATA");
    if (argc < 2 && env == nullptr) {
        std::fprintf(stderr, "usage: %s DATA_DIR (MCdb.csv and T1-PSTN.xml)\n", argv[0]);
        return 2;
    }
    const fs::path folder = argc >= 2 ? fs::path(argv[1]) : fs::path(env);
    const fs::path gotowe = folder / "Gotowe";
    try {
        CichyOkno okno;
        auto baza = std::make_unique<korvath::Baza_MC>();
        korvath::Wczytaj_baze(*baza, folder, okno);

        // Generation, the plain write of the same bytes, generation again: the best of the two
        // generation runs is compared, so neither side pays alone for a cold start.
        wyczysc(gotowe);
        std::int64_t licznik = 0;
        const Wynik g1 = generuj(*baza, folder, licznik);
        wyczysc(gotowe);
        const double zwykly = zapisz_zwykle(gotowe / "plain.bin", g1.bajty);
        wyczysc(gotowe);
        const Wynik g2 = generuj(*baza, folder, licznik);
        wyczysc(gotowe);
        fs::remove_all(gotowe);

        const double g = std::min(g1.s, g2.s);
        const double mb = 1e6;
        rusage ru{};
        ::getrusage(RUSAGE_SELF, &ru);
        std::printf("numbers counted        %lld\n", static_cast<long long>(licznik));
        std::printf("rows written           %ju\n", g1.wiersze);
        std::printf("bytes written          %ju (%.1f MB)\n", g1.bajty,
                    static_cast<double>(g1.bajty) / mb);
        std::printf("generation runs        %.3f s, %.3f s\n", g1.s, g2.s);
        std::printf("generation             %.0f rows/s, %.1f MB/s\n",
                    static_cast<double>(g1.wiersze) / g, static_cast<double>(g1.bajty) / mb / g);
        std::printf("plain 1 MiB writes     %.3f s, %.1f MB/s\n", zwykly,
                    static_cast<double>(g1.bajty) / mb / zwykly);
        std::printf("ratio                  %.2f (generation / plain write throughput)\n",
                    zwykly / g);
        std::printf("peak memory            %.1f MB (ru_maxrss)\n",
                    static_cast<double>(ru.ru_maxrss) / 1024.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
