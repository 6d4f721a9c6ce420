// Generation: the numbering-plan scan, block expansion and the area files in "Gotowe".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvath {

class Baza_MC;
class WindowPort;

// Program-wide generation state: the one area file and the two counters. Lives as long as the
// window; a run resets the counters.
class Generowanie {
public:
    Generowanie(const Baza_MC& baza, WindowPort& okno, std::filesystem::path folder_programu);
    ~Generowanie();
    Generowanie(const Generowanie&) = delete;
    Generowanie& operator=(const Generowanie&) = delete;

    // The whole generate command: reads folder/T1-PSTN.xml, writes folder/Gotowe/kierunkowy_*.csv.
    // Errors propagate after the open area file has been written out and closed.
    void Skanuj_plan();

    void Otworz_plik_kierunku(std::u16string_view kierunek);
    void Zamknij_plik_kierunku();
    bool Plik_kierunku_otwarty() const;
    void Generuj_Numery(std::u16string_view poczatek_numeru);

    std::int64_t Licznik_kierunku = 0;
    std::int64_t Licznik_ogolny = 0;

private:
    struct Stan;
    const Baza_MC& baza_;
    WindowPort& okno_;
    std::filesystem::path folder_;
    std::unique_ptr<Stan> stan_;
};

} // namespace korvath
