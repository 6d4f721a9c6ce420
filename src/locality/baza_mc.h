// The locality table: 70000 fixed-size records keyed by six-digit number beginnings.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/zeroed_memory.h"
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvath {

class WindowPort;

// A length-prefixed Windows-1250 text of fixed capacity in bytes.
template <std::size_t Capacity> struct Pole {
    static constexpr std::size_t pojemnosc = Capacity;
    std::uint8_t dlugosc;
    std::array<char, Capacity> dane;

    std::string_view bajty() const noexcept { return {dane.data(), dlugosc}; }
    // Keeps the first Capacity bytes; the rest is dropped.
    void ustaw(std::string_view bytes) noexcept {
        dlugosc = static_cast<std::uint8_t>(std::min(bytes.size(), Capacity));
        std::copy_n(bytes.data(), dlugosc, dane.data());
    }
};

struct Rekord_MC {
    Pole<10> mc;
    Pole<10> kod_pocztowy;
    Pole<200> poczta;
    Pole<200> miasto;
    Pole<200> gmina;
    Pole<150> powiat;
    Pole<100> wojewodztwo;
    Pole<20> mieszkancow;
    Pole<50> rodzaj;
};

// Trivial, so the table can come zeroed from the allocator: every field starts empty.
static_assert(std::is_trivial_v<Rekord_MC>);

constexpr int ROZMIAR_BAZY = 70000;

// Nine fields of one data line, in file order, as the splitting rules give them.
std::array<std::u16string, 9> Rozdziel_pola(std::u16string_view linia);

// Fills the record from nine fields: each at most 255 characters, encoded, cut to capacity.
void Zapisz_rekord(Rekord_MC& rekord, const std::array<std::u16string, 9>& pola);

class Baza_MC {
public:
    Baza_MC();

    // Slots 1..ROZMIAR_BAZY.
    const Rekord_MC& rekord(int nr) const { return sloty_[static_cast<std::size_t>(nr - 1)]; }
    Rekord_MC& rekord(int nr) { return sloty_[static_cast<std::size_t>(nr - 1)]; }

    // Lowest slot whose key, read back as text, equals mc exactly; 0 when none.
    int Szukaj_rekordu(std::u16string_view mc) const;

    // Rebuilds the lookup index from slots 1..wypelnione; the slots above must still be empty.
    // Looking only at written slots keeps the untouched part of the table out of memory.
    void zbuduj_indeks(int wypelnione = ROZMIAR_BAZY);

private:
    // One zeroed allocation for all slots; untouched pages cost no memory until written.
    platform::ZeroedMemory pamiec_;
    Rekord_MC* sloty_;
    // Keys sorted, each with its lowest slot.
    std::vector<std::pair<std::u16string, int>> indeks_;
};

struct Wynik_wczytania {
    bool brak_pliku = false; // notice shown, table untouched
    bool obcieto = false;    // more than ROZMIAR_BAZY data lines; the rest was not stored
    std::size_t linii_danych = 0;
};

// Line written to the log when the file had more data lines than the table holds.
extern const std::u16string_view KOMUNIKAT_OBCIECIA;
// Notice shown for a missing file.
extern const std::u16string_view KOMUNIKAT_BRAK_PLIKU;

// Loads folder/MCdb.csv into the table, telling the window its progress. Raises FileOpenError,
// IoError or ProgressRangeError (a file without lines).
Wynik_wczytania Wczytaj_baze(Baza_MC& baza, const std::filesystem::path& folder, WindowPort& okno);

} // namespace korvath
