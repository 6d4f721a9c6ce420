#include "generation/generation.h"

#include "core/window_port.h"
#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/file_open.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/utf8.h"
#include "text/cp1250.h"
#include "text/file_name.h"
#include "text/text_file.h"
#include "text/text_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace korvath {

const std::u16string_view kDoneNotice = u"Plik wygenerowany poprawnie!";

namespace {

// The area file's columns after the number, in file order: each column's name in the header and
// the record's field that fills it. The header and every row are made from this one table.
struct AreaColumn {
    std::u16string_view name;
    std::string_view (*field)(const Rekord_MC&);
};
constexpr std::u16string_view kNumberColumn = u"telefon";
constexpr std::array<AreaColumn, 8> kAreaColumns = {{
    {u"kod pocztowy", [](const Rekord_MC& r) { return r.kod_pocztowy.bytes(); }},
    {u"poczta", [](const Rekord_MC& r) { return r.poczta.bytes(); }},
    {u"miasto", [](const Rekord_MC& r) { return r.miasto.bytes(); }},
    {u"gmina", [](const Rekord_MC& r) { return r.gmina.bytes(); }},
    {u"powiat", [](const Rekord_MC& r) { return r.powiat.bytes(); }},
    {u"województwo", [](const Rekord_MC& r) { return r.wojewodztwo.bytes(); }},
    {u"rodzaj", [](const Rekord_MC& r) { return r.rodzaj.bytes(); }},
    {u"mieszkańców", [](const Rekord_MC& r) { return r.mieszkancow.bytes(); }},
}};

constexpr std::size_t area_header_length() {
    std::size_t length = kNumberColumn.size();
    for (const AreaColumn& column : kAreaColumns) {
        length += 1 + column.name.size();
    }
    return length;
}

// The header's names joined by ";", made when the program is compiled.
constexpr std::array<char16_t, area_header_length()> make_area_header() {
    std::array<char16_t, area_header_length()> header{};
    auto at = std::copy(kNumberColumn.begin(), kNumberColumn.end(), header.begin());
    for (const AreaColumn& column : kAreaColumns) {
        *at++ = u';';
        at = std::copy(column.name.begin(), column.name.end(), at);
    }
    return header;
}
constexpr std::array<char16_t, area_header_length()> kAreaHeader = make_area_header();

} // namespace

const std::u16string_view kAreaFileHeader(kAreaHeader.data(), kAreaHeader.size());

namespace {

constexpr std::u16string_view kPlanFile = u"T1-PSTN.xml";
// The folder beside the program that receives the area files.
constexpr std::u16string_view kOutputFolder = u"Gotowe";

std::filesystem::path output_folder_in(const std::filesystem::path& program_folder) {
    return program_folder / platform::path_from_text(kOutputFolder);
}
constexpr int kNumbersPerBlock = 1000;
// Rows are copied in stretches of at least this many bytes (and less than twice as many): long
// enough that the calls cost little, short enough for the C library's vector loop rather than a
// string instruction, which instruction counts (bench/count_stages.py) charge per byte.
constexpr std::size_t kCopyStretch = 2048;

// "000".."999" back to back, so a row's suffix is one 3-byte copy.
constexpr std::array<char, 3 * kNumbersPerBlock> make_suffixes() {
    std::array<char, 3 * kNumbersPerBlock> s{};
    for (int i = 0; i < kNumbersPerBlock; ++i) {
        s[static_cast<std::size_t>(3 * i)] = static_cast<char>('0' + i / 100);
        s[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>('0' + i / 10 % 10);
        s[static_cast<std::size_t>(3 * i + 2)] = static_cast<char>('0' + i % 10);
    }
    return s;
}
constexpr std::array<char, 3 * kNumbersPerBlock> kSuffixes = make_suffixes();

std::u16string digit_text(int v) {
    // The value 10 closes a range that ends in 0 and is written as that digit.
    return std::u16string(1, static_cast<char16_t>(u'0' + v % 10));
}

std::string unsafe_code_message(std::u16string_view code, std::u16string_view where) {
    std::u16string text = u"Niedozwolony numer kierunkowy „";
    text += code;
    text += u"”";
    text += where;
    return platform::to_utf8(text);
}

} // namespace

UnsafeAreaCodeError::UnsafeAreaCodeError(std::u16string_view code, std::u16string_view where)
    : core::Error(unsafe_code_message(code, where)) {}

struct Generation::State {
    State(std::size_t buffer_size, std::unique_ptr<platform::OutputTarget> target)
        : Plik_kierunku(buffer_size, std::move(target)) {}

    platform::OutputFile Plik_kierunku;
    // Area code of the block handled last in this run.
    std::u16string Biezacy_kierunek;
    // Files this run has already opened, by identity rather than by code: a code that comes
    // back, or another code naming the same file (letter case on some file systems, a link),
    // is appended to instead of replacing what the run wrote there. Empty until the run opens
    // its first area file.
    std::set<platform::FileIdentity> files_opened;
    std::string header = text::cp1250_encode(kAreaFileHeader) + "\r\n";
    // One row of the current block with suffix "000"; reused so a block allocates nothing.
    std::string row_pattern;
    // The system's reason why this run could not make "Gotowe", or 0.
    int output_folder_error = 0;
    // "<operator>", the chosen operator, "</operator>": what a block's last line holds.
    std::u16string operator_tag;
};

Generation::Generation(const Baza_MC& table, core::WindowPort& window,
                       std::filesystem::path program_folder, std::size_t buffer_size,
                       std::unique_ptr<platform::OutputTarget> target)
    : table_(table), window_(window), folder_(std::move(program_folder)),
      state_(std::make_unique<State>(buffer_size, std::move(target))) {
    state_->row_pattern.reserve(1024);
}

Generation::~Generation() = default;

bool Generation::area_file_open() const {
    return state_->Plik_kierunku.is_open();
}

void Generation::Otworz_plik_kierunku(std::u16string_view kierunek) {
    if (!text::allowed_in_file_name(kierunek)) {
        throw UnsafeAreaCodeError(kierunek, u"");
    }
    State& s = *state_;
    std::u16string name = u"kierunkowy_";
    name += kierunek;
    name += u".csv";
    const std::filesystem::path output_folder = output_folder_in(folder_);
    try {
        s.Plik_kierunku.open(output_folder / platform::path_from_text(name));
    } catch (const platform::IoError&) {
        // A file in a folder that could not be made: the folder's own failure tells why.
        if (s.output_folder_error != 0 &&
            platform::kind_of(output_folder) != platform::PathKind::kFolder) {
            throw platform::FolderCreateError(output_folder, s.output_folder_error);
        }
        throw;
    }
    if (s.files_opened.insert(s.Plik_kierunku.identity()).second) {
        s.Plik_kierunku.truncate();
        s.Plik_kierunku.write(s.header);
    }
}

void Generation::Zamknij_plik_kierunku() {
    if (state_->Plik_kierunku.is_open()) {
        state_->Plik_kierunku.close();
    }
}

void Generation::count_numbers(std::int64_t numbers) noexcept {
    Licznik_kierunku += numbers;
    Licznik_ogolny += numbers;
}

void Generation::Generuj_Numery(std::u16string_view poczatek_numeru) {
    if (poczatek_numeru.size() != 6) {
        return;
    }
    const int slot = table_.Szukaj_rekordu(poczatek_numeru);
    std::u16string log = u"-> ";
    log += poczatek_numeru;
    log += u"xxx";
    window_.append_log(log);

    if (slot == 0 && window_.only_matched()) {
        count_numbers(kNumbersPerBlock);
        return;
    }

    // The stored field bytes are exactly what the file gets, so the row tail is built from them
    // once per block and every row is a plain copy with its suffix patched in.
    std::string& pattern = state_->row_pattern;
    pattern.clear();
    text::cp1250_encode_append(poczatek_numeru, pattern);
    const std::size_t suffix_at = pattern.size();
    pattern.append("000");
    if (slot > 0) {
        const Rekord_MC& r = table_.record(slot);
        for (const AreaColumn& column : kAreaColumns) {
            pattern.push_back(';');
            pattern.append(column.field(r));
        }
    }
    pattern.append("\r\n");

    // As many rows at a time as the buffer has room for: the first copied from the pattern, then
    // doubled up to a stretch of kCopyStretch bytes or more, which is copied on to the end; then
    // every row gets its suffix. One copy call per dozens of rows instead of one per row: in some
    // C runtimes a call costs far more than its bytes (mingw's msvcrt as wine provides it).
    platform::OutputFile& file = state_->Plik_kierunku;
    const std::size_t length = pattern.size();
    int written = 0;
    try {
        while (written < kNumbersPerBlock) {
            char* const target = file.reserve(length);
            const int rows = static_cast<int>(std::min<std::size_t>(
                file.room() / length, static_cast<std::size_t>(kNumbersPerBlock - written)));
            const std::size_t bytes = static_cast<std::size_t>(rows) * length;
            std::memcpy(target, pattern.data(), length);
            std::size_t stretch = length;
            for (std::size_t filled = length; filled < bytes;) {
                const std::size_t n = std::min(stretch, bytes - filled);
                std::memcpy(target + filled, target, n);
                filled += n;
                if (stretch < kCopyStretch) {
                    stretch = filled;
                }
            }
            const char* suffix = kSuffixes.data() + 3 * written;
            for (std::size_t at = suffix_at; at < bytes; at += length, suffix += 3) {
                std::memcpy(target + at, suffix, 3);
            }
            file.commit(bytes);
            written += rows;
        }
    } catch (...) {
        // Rows that reached the buffer count; the failing row and the rest do not.
        count_numbers(written);
        throw;
    }
    count_numbers(kNumbersPerBlock);
}

void Generation::scan_plan() {
    window_.set_commands_enabled(false);
    window_.process_events();

    State& s = *state_;
    s.Biezacy_kierunek.clear();
    s.files_opened.clear();
    Licznik_kierunku = 0;
    Licznik_ogolny = 0;

    try {
        // A folder that could not be made shows up when the first area file is opened.
        s.output_folder_error = s.Plik_kierunku.make_folder(output_folder_in(folder_));

        const text::LineList lines =
            text::read_text_lines(folder_ / std::filesystem::path(kPlanFile));
        const std::int64_t last = static_cast<std::int64_t>(lines.size()) - 1;
        window_.set_progress_position(0);
        window_.set_progress_maximum_clamped(last);

        for (std::int64_t i = 0; i <= last; ++i) {
            scan_line(lines, i);
            window_.set_progress_position_clamped(i);
            window_.process_events();
        }

        Zamknij_plik_kierunku();
        window_.set_progress_position(window_.progress_maximum());
        window_.append_log(u"WSZYSTKICH WYGENEROWANYCH NUMERÓW: " +
                           text::decimal_text(Licznik_ogolny));
        window_.show_notice(kDoneNotice);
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

    window_.set_commands_enabled(true);
    window_.process_events();
}

// One plan line: a line that names the chosen operator is the last of a block, whose area code
// stands two lines above and whose number element five lines above.
void Generation::scan_line(const text::LineList& lines, std::int64_t i) {
    // The operator is read anew for every line; the tag's text keeps its room from line to line.
    State& s = *state_;
    std::u16string& tag = s.operator_tag;
    tag.assign(u"<operator>");
    tag += window_.operator_text();
    tag += u"</operator>";
    if (text::find_text(tag, lines.at(i)) == 0) {
        return;
    }

    const std::u16string code = text::copy_text(text::trim_text(lines.at(i - 2)), 5, 2);
    if (s.files_opened.empty() || code != s.Biezacy_kierunek) {
        change_area(code, i);
    }
    s.Biezacy_kierunek = code;

    // The number element, cut after "<numer>" and at "</numer>" (or 100 characters on).
    std::u16string value = text::trim_text(lines.at(i - 5));
    text::delete_text(value, 1, 7);
    text::delete_text(value, static_cast<std::int64_t>(text::find_text(u"</numer>", value)), 100);
    if (text::find_text(u"SPQM", value) == 0) {
        return;
    }
    window_.append_log(code + u" - " + value);

    text::delete_text(value, 1, 5);
    expand_number_part(code, value);
}

// The first area of a run opens its file; every later change closes the current file, opens the
// next one and logs the finished area's summary.
void Generation::change_area(const std::u16string& code, std::int64_t line_index) {
    if (!text::allowed_in_file_name(code)) {
        std::u16string where = u" w wierszu ";
        where += text::decimal_text(line_index + 1);
        where += u" pliku ";
        where += kPlanFile;
        throw UnsafeAreaCodeError(code, where);
    }
    State& s = *state_;
    if (s.files_opened.empty()) {
        Otworz_plik_kierunku(code);
        return;
    }
    Zamknij_plik_kierunku();
    Otworz_plik_kierunku(code);
    window_.append_log(u"Podsumowanie kierunku (" + s.Biezacy_kierunek + u"): " +
                       text::decimal_text(Licznik_kierunku) + u" numerów telefonów!");
    Licznik_kierunku = 0;
}

// A number part is a beginning, or a head followed by a digit list in parentheses whose entries
// are digits or ranges "a-b".
void Generation::expand_number_part(const std::u16string& code, std::u16string_view part) {
    const std::size_t open = text::find_text(u"(", part);
    if (open == 0) {
        Generuj_Numery(code + std::u16string(part));
        return;
    }
    const std::size_t close = text::find_text(u")", part);
    const std::u16string head = code + std::u16string(part.substr(0, open - 1));
    std::u16string list =
        close > open ? std::u16string(part.substr(open, close - open - 1)) : std::u16string();

    // The first entry is always taken, even from an empty list, and what is left after the last
    // "," is one more entry, empty or not.
    do {
        const std::size_t comma = text::find_text(u",", list);
        const std::size_t length = comma == 0 ? list.size() : comma - 1;
        const std::u16string entry = list.substr(0, length);
        list.erase(0, std::min(list.size(), length + 1));
        expand_entry(head, entry);
    } while (text::find_text(u",", list) != 0);
    expand_entry(head, list);
}

void Generation::expand_entry(std::u16string_view beginning, std::u16string_view entry) {
    std::u16string number(beginning);
    if (text::find_text(u"-", entry) == 0) {
        number += entry;
        Generuj_Numery(number);
        return;
    }
    const int first = text::digit_value(text::copy_text(entry, 1, 1));
    int last = text::digit_value(text::copy_text(entry, 3, 1));
    if (last == 0) {
        last = 10;
    }
    for (int v = first; v <= last; ++v) {
        Generuj_Numery(number + digit_text(v));
    }
}

} // namespace korvath
