#include "generation/generowanie.h"

#include "locality/baza_mc.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/window_port.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <set>
#include <system_error>

namespace korvath {

const std::u16string_view KOMUNIKAT_GOTOWE = u"Plik wygenerowany poprawnie!";
const std::u16string_view NAGLOWEK_PLIKU_KIERUNKU =
    u"telefon;kod pocztowy;poczta;miasto;gmina;powiat;województwo;rodzaj;mieszkańców";

namespace {

constexpr std::u16string_view PLIK_PLANU = u"T1-PSTN.xml";
constexpr int NUMEROW_W_BLOKU = 1000;

// "000".."999" back to back, so a row's suffix is one 3-byte copy.
constexpr std::array<char, 3 * NUMEROW_W_BLOKU> zbuduj_sufiksy() {
    std::array<char, 3 * NUMEROW_W_BLOKU> s{};
    for (int i = 0; i < NUMEROW_W_BLOKU; ++i) {
        s[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + i / 100);
        s[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + i / 10 % 10);
        s[static_cast<std::size_t>(3 * i + 2)] = static_cast<char>('0' + i % 10);
    }
    return s;
}
constexpr std::array<char, 3 * NUMEROW_W_BLOKU> SUFIKSY = zbuduj_sufiksy();

int do_paska(std::int64_t v) {
    return static_cast<int>(std::min<std::int64_t>(v, INT_MAX));
}

std::u16string cyfra(int v) {
    // The value 10 closes a range that ends in 0 and is written as that digit.
    return std::u16string(1, static_cast<char16_t>(u'0' + v % 10));
}

[[noreturn]] void blad_kierunku(std::u16string_view kierunek, std::u16string_view gdzie) {
    std::u16string tekst = u"Niedozwolony numer kierunkowy „";
    tekst += kierunek;
    tekst += u"”";
    tekst += gdzie;
    throw platform::Error(platform::to_utf8(tekst));
}

} // namespace

bool Kierunek_dozwolony(std::u16string_view kierunek) noexcept {
    constexpr std::u16string_view zakazane = u"/\\<>:\"|?*";
    for (std::size_t i = 0; i < kierunek.size(); ++i) {
        const char16_t c = kierunek[i];
        if (c < 32 || zakazane.find(c) != std::u16string_view::npos)
            return false;
        // A surrogate without its partner has no form in a file name: codes differing only in
        // such halves would share one file, and the second would wipe out the first.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == kierunek.size() || kierunek[i + 1] < 0xDC00 || kierunek[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

struct Generowanie::Stan {
    explicit Stan(std::size_t bufor) : Plik_kierunku(bufor) {}

    platform::OutputFile Plik_kierunku;
    // Area code of the file opened last in this run.
    std::u16string Biezacy_kierunek;
    // Files this run has already opened, by identity rather than by code: a code that comes
    // back, or another code naming the same file (letter case on some file systems, a link),
    // is appended to instead of replacing what the run wrote there.
    std::set<platform::FileIdentity> otwarte_w_przebiegu;
    std::string naglowek = platform::cp1250_encode(NAGLOWEK_PLIKU_KIERUNKU) + "\r\n";
    // One row of the current block with suffix "000"; reused so a block allocates nothing.
    std::string wzor;
};

Generowanie::Generowanie(const Baza_MC& baza, WindowPort& okno,
                         std::filesystem::path folder_programu, std::size_t bufor)
    : baza_(baza), okno_(okno), folder_(std::move(folder_programu)),
      stan_(std::make_unique<Stan>(bufor)) {
    stan_->wzor.reserve(1024);
}

Generowanie::~Generowanie() = default;

bool Generowanie::Plik_kierunku_otwarty() const {
    return stan_->Plik_kierunku.is_open();
}

void Generowanie::Otworz_plik_kierunku(std::u16string_view kierunek) {
    if (!Kierunek_dozwolony(kierunek)) {
        blad_kierunku(kierunek, u"");
    }
    Stan& s = *stan_;
    std::u16string nazwa = u"kierunkowy_";
    nazwa += kierunek;
    nazwa += u".csv";
    s.Plik_kierunku.open(folder_ / "Gotowe" / platform::to_utf8(nazwa));
    if (s.otwarte_w_przebiegu.insert(s.Plik_kierunku.identity()).second) {
        s.Plik_kierunku.truncate();
        s.Plik_kierunku.write(s.naglowek);
    }
}

void Generowanie::Zamknij_plik_kierunku() {
    if (stan_->Plik_kierunku.is_open()) {
        stan_->Plik_kierunku.close();
    }
}

void Generowanie::Generuj_Numery(std::u16string_view poczatek_numeru) {
    if (poczatek_numeru.size() != 6) {
        return;
    }
    const int nr = baza_.Szukaj_rekordu(poczatek_numeru);
    std::u16string log = u"-> ";
    log += poczatek_numeru;
    log += u"xxx";
    okno_.append_log(log);

    if (nr == 0 && okno_.only_matched()) {
        Licznik_kierunku += NUMEROW_W_BLOKU;
        Licznik_ogolny += NUMEROW_W_BLOKU;
        return;
    }

    // The stored field bytes are exactly what the file gets, so the row tail is built from them
    // once per block and every row is a plain copy with its suffix patched in.
    std::string& wzor = stan_->wzor;
    wzor.clear();
    platform::cp1250_encode_append(poczatek_numeru, wzor);
    const std::size_t miejsce_sufiksu = wzor.size();
    wzor.append("000");
    if (nr > 0) {
        const Rekord_MC& r = baza_.rekord(nr);
        for (const std::string_view pole :
             {r.kod_pocztowy.bajty(), r.poczta.bajty(), r.miasto.bajty(), r.gmina.bajty(),
              r.powiat.bajty(), r.wojewodztwo.bajty(), r.rodzaj.bajty(), r.mieszkancow.bajty()}) {
            wzor.push_back(';');
            wzor.append(pole);
        }
    }
    wzor.append("\r\n");

    platform::OutputFile& plik = stan_->Plik_kierunku;
    const std::size_t dlugosc = wzor.size();
    const char* const zrodlo = wzor.data();
    int zapisane = 0;
    try {
        for (; zapisane < NUMEROW_W_BLOKU; ++zapisane) {
            char* cel = plik.reserve(dlugosc);
            std::memcpy(cel, zrodlo, dlugosc);
            std::memcpy(cel + miejsce_sufiksu, SUFIKSY.data() + 3 * zapisane, 3);
            plik.commit(dlugosc);
        }
    } catch (...) {
        // Rows that reached the buffer count; the failing row and the rest do not.
        Licznik_kierunku += zapisane;
        Licznik_ogolny += zapisane;
        throw;
    }
    Licznik_kierunku += NUMEROW_W_BLOKU;
    Licznik_ogolny += NUMEROW_W_BLOKU;
}

void Generowanie::Skanuj_plan() {
    okno_.set_commands_enabled(false);
    okno_.process_events();

    Stan& s = *stan_;
    s.Biezacy_kierunek.clear();
    s.otwarte_w_przebiegu.clear();
    Licznik_kierunku = 0;
    Licznik_ogolny = 0;

    try {
        const std::filesystem::path gotowe = folder_ / "Gotowe";
        std::error_code ec;
        if (!std::filesystem::is_directory(gotowe, ec)) {
            // A folder that could not be made shows up as the failure of the first area file.
            std::filesystem::create_directory(gotowe, ec);
        }

        {
            const platform::LineList linie =
                platform::read_text_lines(folder_ / std::filesystem::path(PLIK_PLANU));
            const std::int64_t ostatni = static_cast<std::int64_t>(linie.size()) - 1;
            okno_.set_progress_position(0);
            okno_.set_progress_maximum(do_paska(ostatni));

            for (std::int64_t i = 0; i <= ostatni; ++i) {
                Skanuj_wiersz(linie, i);
                okno_.set_progress_position(do_paska(i));
                okno_.process_events();
            }

            if (Plik_kierunku_otwarty()) {
                Zamknij_plik_kierunku();
            }
            okno_.set_progress_position(okno_.progress_maximum());
            okno_.append_log(u"WSZYSTKICH WYGENEROWANYCH NUMERÓW: " +
                             platform::decimal_text(Licznik_ogolny));
            okno_.show_notice(KOMUNIKAT_GOTOWE);
        }
    } catch (...) {
        // Everything generated before the failure stays on disk.
        if (s.Plik_kierunku.is_open()) {
            try {
                s.Plik_kierunku.close();
            } catch (...) {
                s.Plik_kierunku.abandon();
            }
        }
        throw;
    }

    okno_.set_commands_enabled(true);
    okno_.process_events();
}

void Generowanie::Skanuj_wiersz(const platform::LineList& linie, std::int64_t i) {
    std::u16string znacznik = u"<operator>";
    znacznik += okno_.operator_text();
    znacznik += u"</operator>";
    if (platform::find_text(znacznik, linie.at(i)) == 0) {
        return;
    }

    Stan& s = *stan_;
    const std::u16string kod = platform::copy_text(platform::trim_text(linie.at(i - 2)), 5, 2);
    if (s.otwarte_w_przebiegu.empty() || kod != s.Biezacy_kierunek) {
        if (!Kierunek_dozwolony(kod)) {
            std::u16string gdzie = u" w wierszu ";
            gdzie += platform::decimal_text(i + 1);
            gdzie += u" pliku ";
            gdzie += PLIK_PLANU;
            blad_kierunku(kod, gdzie);
        }
        if (s.otwarte_w_przebiegu.empty()) {
            s.Biezacy_kierunek = kod;
            Otworz_plik_kierunku(kod);
        } else {
            Zamknij_plik_kierunku();
            Otworz_plik_kierunku(kod);
            okno_.append_log(u"Podsumowanie kierunku (" + s.Biezacy_kierunek + u"): " +
                             platform::decimal_text(Licznik_kierunku) + u" numerów telefonów!");
            Licznik_kierunku = 0;
        }
    }
    s.Biezacy_kierunek = kod;

    std::u16string wartosc = platform::trim_text(linie.at(i - 5));
    platform::delete_text(wartosc, 1, 7);
    platform::delete_text(
        wartosc, static_cast<std::int64_t>(platform::find_text(u"</numer>", wartosc)), 100);
    if (platform::find_text(u"SPQM", wartosc) == 0) {
        return;
    }
    okno_.append_log(kod + u" - " + wartosc);

    platform::delete_text(wartosc, 1, 5);
    const std::u16string& czesc = wartosc;
    const std::size_t p = platform::find_text(u"(", czesc);
    if (p == 0) {
        Generuj_Numery(kod + czesc);
        return;
    }
    const std::size_t q = platform::find_text(u")", czesc);
    const std::u16string poczatek = kod + czesc.substr(0, p - 1);
    std::u16string lista = q > p ? czesc.substr(p, q - p - 1) : std::u16string();

    // The first entry is always taken, even from an empty list, and what is left after the last
    // "," is one more entry, empty or not.
    do {
        const std::size_t przecinek = platform::find_text(u",", lista);
        const std::size_t dlugosc = przecinek == 0 ? lista.size() : przecinek - 1;
        const std::u16string wpis = lista.substr(0, dlugosc);
        lista.erase(0, std::min(lista.size(), dlugosc + 1));
        Rozwin_wpis(poczatek, wpis);
    } while (platform::find_text(u",", lista) != 0);
    Rozwin_wpis(poczatek, lista);
}

void Generowanie::Rozwin_wpis(std::u16string_view poczatek, std::u16string_view wpis) {
    std::u16string numer(poczatek);
    if (platform::find_text(u"-", wpis) == 0) {
        numer += wpis;
        Generuj_Numery(numer);
        return;
    }
    const int od = platform::digit_value(platform::copy_text(wpis, 1, 1));
    int koniec = platform::digit_value(platform::copy_text(wpis, 3, 1));
    if (koniec == 0) {
        koniec = 10;
    }
    for (int v = od; v <= koniec; ++v) {
        Generuj_Numery(numer + cyfra(v));
    }
}

} // namespace korvath
