// Generation: the numbering-plan scan, block expansion and the area files in "Gotowe".
#pragma once

#include "core/errors.h"
#include "platform/output_file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace korvath {

class Baza_MC;
namespace core {
class WindowPort;
} // namespace core
namespace text {
class LineList;
} // namespace text

// Text of the confirmation box at the end of a successful run.
extern const std::u16string_view kDoneNotice;
// Header line of every area file.
extern const std::u16string_view kAreaFileHeader;

// An area code that cannot be part of a file name; the run stops before a file is opened for it.
class UnsafeAreaCodeError : public core::Error {
public:
    // where: empty, or " w wierszu N pliku T1-PSTN.xml".
    UnsafeAreaCodeError(std::u16string_view code, std::u16string_view where);
};

// Program-wide generation state: the one area file and the two counters. Lives as long as the
// window; a run resets the counters.
class Generation {
public:
    // buffer_size: the area file's write buffer in bytes (at least one longest row); target: where
    // the area files go.
    Generation(
        const Baza_MC& table, core::WindowPort& window, std::filesystem::path program_folder,
        std::size_t buffer_size = platform::OutputFile::kDefaultCapacity,
        std::unique_ptr<platform::OutputTarget> target = std::make_unique<platform::SystemFiles>());
    ~Generation();
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    // The whole generate command: reads folder/T1-PSTN.xml, writes folder/Gotowe/kierunkowy_*.csv.
    // Errors propagate after the open area file has been written out and closed; the commands
    // then stay disabled.
    void scan_plan();

    // Opens folder/Gotowe/kierunkowy_<kierunek>.csv: replaced and given its header the first time
    // this run opens that file, appended to when the file comes back later in the same run,
    // whether by the same code or by another name of the same file.
    void Otworz_plik_kierunku(std::u16string_view kierunek);
    void Zamknij_plik_kierunku();
    bool area_file_open() const;
    // Expands a six-character beginning into its 1000 numbers; anything else is ignored.
    void Generuj_Numery(std::u16string_view poczatek_numeru);

    std::int64_t Licznik_kierunku = 0;
    std::int64_t Licznik_ogolny = 0;

private:
    struct State;
    void scan_line(const text::LineList& lines, std::int64_t i);
    void change_area(const std::u16string& code, std::int64_t line_index);
    void expand_number_part(const std::u16string& code, std::u16string_view part);
    void expand_entry(std::u16string_view beginning, std::u16string_view entry);
    void count_numbers(std::int64_t numbers) noexcept;

    const Baza_MC& table_;
    core::WindowPort& window_;
    std::filesystem::path folder_;
    std::unique_ptr<State> state_;
};

} // namespace korvath
