#include "locality/baza_mc.h"

#include "platform/cp1250.h"
#include "platform/text.h"
#include "platform/text_file.h"
#include "platform/window_port.h"

#include <climits>

namespace korvath {

using platform::trim_text;

const std::u16string_view KOMUNIKAT_OBCIECIA =
    u"Uwaga: MCdb.csv zawiera więcej niż 70000 rekordów - wczytano pierwsze 70000.";
const std::u16string_view KOMUNIKAT_BRAK_PLIKU =
    u"Brak pliku MCdb.csv!\rProgram nie może działać poprawnie!";

std::array<std::u16string, 9> Rozdziel_pola(std::u16string_view linia) {
    std::array<std::u16string, 9> pola;
    std::u16string_view reszta = linia;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto srednik = reszta.find(u';');
        if (srednik == std::u16string_view::npos)
            continue;
        pola[i] = trim_text(reszta.substr(0, srednik));
        reszta.remove_prefix(srednik + 1);
    }
    pola[8] = trim_text(reszta);
    return pola;
}

namespace {

template <std::size_t N> void zapisz_pole(Pole<N>& pole, std::u16string_view tekst) {
    // A field takes at most 255 characters before it is encoded and cut to its capacity.
    const std::string bajty = platform::cp1250_encode(tekst.substr(0, 255));
    pole.ustaw(bajty);
}

} // namespace

void Zapisz_rekord(Rekord_MC& rekord, const std::array<std::u16string, 9>& pola) {
    zapisz_pole(rekord.mc, pola[0]);
    zapisz_pole(rekord.kod_pocztowy, pola[1]);
    zapisz_pole(rekord.poczta, pola[2]);
    zapisz_pole(rekord.miasto, pola[3]);
    zapisz_pole(rekord.gmina, pola[4]);
    zapisz_pole(rekord.powiat, pola[5]);
    zapisz_pole(rekord.wojewodztwo, pola[6]);
    zapisz_pole(rekord.mieszkancow, pola[7]);
    zapisz_pole(rekord.rodzaj, pola[8]);
}

Baza_MC::Baza_MC()
    : pamiec_(sizeof(Rekord_MC) * ROZMIAR_BAZY),
      sloty_(static_cast<Rekord_MC*>(pamiec_.data())), indeks_{{std::u16string{}, 1}} {}

void Baza_MC::zbuduj_indeks(int wypelnione) {
    wypelnione = std::clamp(wypelnione, 0, ROZMIAR_BAZY);
    indeks_.clear();
    int pierwszy_pusty = wypelnione < ROZMIAR_BAZY ? wypelnione + 1 : 0;
    for (int nr = wypelnione; nr >= 1; --nr) {
        const auto klucz = rekord(nr).mc.bajty();
        if (!klucz.empty())
            indeks_.emplace_back(platform::cp1250_decode(klucz), nr);
        else
            pierwszy_pusty = nr;
    }
    if (pierwszy_pusty != 0)
        indeks_.emplace_back(std::u16string{}, pierwszy_pusty);
    // Pairs sort by key, then by slot, so the first of equal keys is the lowest slot.
    std::sort(indeks_.begin(), indeks_.end());
    const auto koniec =
        std::unique(indeks_.begin(), indeks_.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; });
    indeks_.erase(koniec, indeks_.end());
    indeks_.shrink_to_fit();
}

int Baza_MC::Szukaj_rekordu(std::u16string_view mc) const {
    const auto it = std::lower_bound(indeks_.begin(), indeks_.end(), mc,
                                     [](const auto& wpis, std::u16string_view klucz) {
                                         return std::u16string_view(wpis.first) < klucz;
                                     });
    return it != indeks_.end() && it->first == mc ? it->second : 0;
}

Wynik_wczytania Wczytaj_baze(Baza_MC& baza, const std::filesystem::path& folder, WindowPort& okno) {
    Wynik_wczytania wynik;
    const auto sciezka = folder / "MCdb.csv";

    std::error_code blad;
    const auto stan = std::filesystem::status(sciezka, blad);
    if (!std::filesystem::exists(stan) || std::filesystem::is_directory(stan)) {
        okno.show_notice(KOMUNIKAT_BRAK_PLIKU);
        wynik.brak_pliku = true;
        return wynik;
    }

    auto linie = platform::read_text_lines(sciezka);
    const auto liczba = static_cast<std::int64_t>(linie.size());

    okno.set_progress_position(0);
    okno.set_progress_maximum(static_cast<int>(std::min<std::int64_t>(liczba - 1, INT_MAX)));

    const std::int64_t ostatni = std::min<std::int64_t>(liczba - 1, ROZMIAR_BAZY);
    for (std::int64_t i = 1; i <= ostatni; ++i) {
        Zapisz_rekord(baza.rekord(static_cast<int>(i)), Rozdziel_pola(linie.at(i)));
        if (i % 100 == 0) {
            okno.set_progress_position(static_cast<int>(i));
            okno.process_events();
        }
    }
    okno.set_progress_position(okno.progress_maximum());
    linie = {};

    wynik.obcieto = liczba - 1 > ROZMIAR_BAZY;
    wynik.linii_danych = static_cast<std::size_t>(std::max<std::int64_t>(liczba - 1, 0));
    baza.zbuduj_indeks(static_cast<int>(ostatni));
    return wynik;
}

} // namespace korvath
