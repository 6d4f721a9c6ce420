// Generation: the numbering-plan scan, block expansion and the area files in "Gotowe".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvath {

class Baza_MC;
class WindowPort;
namespace platform {
class LineList;
}

// Text of the confirmation box at the end of a successful run.
extern const std::u16string_view KOMUNIKAT_GOTOWE;
// Header line of every area file.
extern const std::u16string_view NAGLOWEK_PLIKU_KIERUNKU;

// True when the area code can become part of a file name: no path separator, none of
// < > : " | ? * and no control character.
bool Kierunek_dozwolony(std::u16string_view kierunek) noexcept;

// Program-wide generation state: the one area file and the two counters. Lives as long as the
// window; a run resets the counters.
class Generowanie {
public:
    // bufor: size of the area file's write buffer in bytes (at least one longest row).
    Generowanie(const Baza_MC& baza, WindowPort& okno, std::filesystem::path folder_programu,
                std::size_t bufor = std::size_t{1} << 20);
    ~Generowanie();
    Generowanie(const Generowanie&) = delete;
    Generowanie& operator=(const Generowanie&) = delete;

    // The whole generate command: reads folder/T1-PSTN.xml, writes folder/Gotowe/kierunkowy_*.csv.
    // Errors propagate after the open area file has been written out and closed; the commands
    // then stay disabled.
    void Skanuj_plan();

    // Opens folder/Gotowe/kierunkowy_<kierunek>.csv: replaced and given its header the first time
    // this run opens that file, appended to when the file comes back later in the same run,
    // whether by the same code or by another name of the same file.
    void Otworz_plik_kierunku(std::u16string_view kierunek);
    void Zamknij_plik_kierunku();
    bool Plik_kierunku_otwarty() const;
    // Expands a six-character beginning into its 1000 numbers; anything else is ignored.
    void Generuj_Numery(std::u16string_view poczatek_numeru);

    std::int64_t Licznik_kierunku = 0;
    std::int64_t Licznik_ogolny = 0;

private:
    struct Stan;
    void Skanuj_wiersz(const platform::LineList& linie, std::int64_t i);
    void Rozwin_wpis(std::u16string_view poczatek, std::u16string_view wpis);

    const Baza_MC& baza_;
    WindowPort& okno_;
    std::filesystem::path folder_;
    std::unique_ptr<Stan> stan_;
};

} // namespace korvath
