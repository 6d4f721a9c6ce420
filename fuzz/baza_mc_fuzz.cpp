// Loading MCdb.csv into the locality table: line reading, field splitting, cuts and the index.
// Each input is written as the file and loaded through the same path the window uses.
#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "fuzz_lines.h"

#include "core/errors.h"
#include "locality/baza_mc.h"
#include "support/fake_window.h"
#include "text/cp1250.h"
#include "text/text_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace korvath;

namespace {

std::u16string_view trim_reference(std::u16string_view text) {
    while (!text.empty() && text.front() <= 32) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() <= 32) {
        text.remove_suffix(1);
    }
    return text;
}

// The nine fields, split by cutting the line at every ";" and regrouping the pieces.
std::array<std::u16string_view, 9> fields_reference(std::u16string_view line) {
    std::array<std::u16string_view, 9> fields;
    std::size_t separators = 0;
    std::size_t rest = 0;
    for (std::size_t start = 0, at;
         separators < 8 && (at = line.find(u';', start)) != std::u16string_view::npos;
         start = at + 1) {
        fields[separators++] = trim_reference(line.substr(start, at - start));
        rest = at + 1;
    }
    fields[8] = trim_reference(line.substr(rest));
    return fields;
}

template <std::size_t N> void check_field(const Field<N>& field, std::u16string_view expected) {
    // One buffer for every field of every input.
    static std::string bytes;
    FUZZ_CHECK(field.length <= N);
    bytes.clear();
    text::cp1250_encode_append(expected.substr(0, 255), bytes);
    FUZZ_CHECK(field.bytes() == std::string_view(bytes).substr(0, N));
}

void check_record(const Rekord_MC& r, const std::array<std::u16string_view, 9>& f) {
    check_field(r.mc, f[0]);
    check_field(r.kod_pocztowy, f[1]);
    check_field(r.poczta, f[2]);
    check_field(r.miasto, f[3]);
    check_field(r.gmina, f[4]);
    check_field(r.powiat, f[5]);
    check_field(r.wojewodztwo, f[6]);
    check_field(r.mieszkancow, f[7]);
    check_field(r.rodzaj, f[8]);
}

bool record_empty(const Rekord_MC& r) {
    return r.mc.length == 0 && r.kod_pocztowy.length == 0 && r.poczta.length == 0 &&
           r.miasto.length == 0 && r.gmina.length == 0 && r.powiat.length == 0 &&
           r.wojewodztwo.length == 0 && r.mieszkancow.length == 0 && r.rodzaj.length == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One table for the whole process: it is large, and a fresh one per input would dominate the
    // run time. The slots an input fills are cleared again before the next input.
    static Baza_MC table;
    static fuzz::ScratchFolder folder; // written to by every input

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    folder.write("MCdb.csv", bytes);
    const auto lines = fuzz::all_lines(text::decode_text_file(bytes));
    const auto count = static_cast<std::int64_t>(lines.size());
    const int filled = static_cast<int>(std::min<std::int64_t>(count - 1, kTableSize));

    testing::FakeWindow window;
    if (lines.empty()) {
        try {
            Wczytaj_baze(table, folder.path(), window);
            FUZZ_CHECK(!"a file without lines must be refused by the progress range");
        } catch (const core::ProgressRangeError&) {
        }
        FUZZ_CHECK(window.positions == std::vector<int>{0});
        FUZZ_CHECK(record_empty(table.record(1)));
        return 0;
    }

    const std::size_t data_lines = Wczytaj_baze(table, folder.path(), window);
    FUZZ_CHECK(data_lines == static_cast<std::size_t>(count - 1));
    FUZZ_CHECK(window.notices.empty());
    FUZZ_CHECK(window.log == (count - 1 > kTableSize
                                  ? std::vector<std::u16string>{std::u16string(kTruncationWarning)}
                                  : std::vector<std::u16string>{}));
    FUZZ_CHECK(window.progress_max == count - 1);
    FUZZ_CHECK(window.progress_position == count - 1);
    FUZZ_CHECK(window.events_processed == filled / 100);

    // Lowest slot of every key, an empty key included (the first slot no line filled).
    std::map<std::string, int> lowest;
    for (int slot = 1; slot <= filled; ++slot) {
        const Rekord_MC& record = table.record(slot);
        check_record(record, fields_reference(lines[static_cast<std::size_t>(slot)]));
        lowest.emplace(std::string(record.mc.bytes()), slot);
    }
    if (filled < kTableSize) {
        FUZZ_CHECK(record_empty(table.record(filled + 1)));
        lowest.emplace(std::string(), filled + 1);
    }
    for (const auto& [key, slot] : lowest) {
        FUZZ_CHECK(table.Szukaj_rekordu(text::cp1250_decode(key)) == slot);
    }

    // Six characters taken from the input find a slot only when some key is exactly them.
    if (size >= 6) {
        const std::string probe(bytes.substr(size - 6));
        const auto found = lowest.find(probe);
        const int expected = found == lowest.end() ? 0 : found->second;
        FUZZ_CHECK(table.Szukaj_rekordu(text::cp1250_decode(probe)) == expected);
    }

    for (int slot = 1; slot <= filled; ++slot) {
        std::memset(static_cast<void*>(&table.record(slot)), 0, sizeof(Rekord_MC));
    }
    return 0;
}
