#include "locality/baza_mc.h"

#include "core/window_port.h"
#include "platform/file_open.h"
#include "text/cp1250.h"
#include "text/text_file.h"
#include "text/text_ops.h"

namespace korvath {

using text::trim_text;

const std::u16string_view kTruncationWarning =
    u"Uwaga: MCdb.csv zawiera więcej niż 70000 rekordów - wczytano pierwsze 70000.";
const std::u16string_view kMissingTableNotice =
    u"Brak pliku MCdb.csv!\rProgram nie może działać poprawnie!";

std::array<std::u16string, 9> split_fields(std::u16string_view line) {
    std::array<std::u16string, 9> fields;
    std::u16string_view rest = line;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto semicolon = rest.find(u';');
        if (semicolon == std::u16string_view::npos) {
            continue;
        }
        fields[i] = trim_text(rest.substr(0, semicolon));
        rest.remove_prefix(semicolon + 1);
    }
    fields[8] = trim_text(rest);
    return fields;
}

namespace {

template <std::size_t N> void store_field(Field<N>& field, std::u16string_view text) {
    // A field takes at most 255 characters before it is encoded and cut to its capacity.
    field.assign(text::cp1250_encode(text.substr(0, 255)));
}

} // namespace

void store_record(Rekord_MC& record, const std::array<std::u16string, 9>& fields) {
    store_field(record.mc, fields[0]);
    store_field(record.kod_pocztowy, fields[1]);
    store_field(record.poczta, fields[2]);
    store_field(record.miasto, fields[3]);
    store_field(record.gmina, fields[4]);
    store_field(record.powiat, fields[5]);
    store_field(record.wojewodztwo, fields[6]);
    store_field(record.mieszkancow, fields[7]);
    store_field(record.rodzaj, fields[8]);
}

Baza_MC::Baza_MC()
    : memory_(sizeof(Rekord_MC) * kTableSize),
      slots_(static_cast<Rekord_MC*>(memory_.data())), index_{{std::u16string{}, 1}} {}

void Baza_MC::build_index(int filled) {
    filled = std::clamp(filled, 0, kTableSize);
    index_.clear();
    int first_empty = filled < kTableSize ? filled + 1 : 0;
    for (int slot = filled; slot >= 1; --slot) {
        const auto key = record(slot).mc.bytes();
        if (!key.empty()) {
            index_.emplace_back(text::cp1250_decode(key), slot);
        } else {
            first_empty = slot;
        }
    }
    if (first_empty != 0) {
        index_.emplace_back(std::u16string{}, first_empty);
    }
    // Pairs sort by key, then by slot, so the first of equal keys is the lowest slot.
    std::sort(index_.begin(), index_.end());
    const auto end = std::unique(index_.begin(), index_.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; });
    index_.erase(end, index_.end());
    index_.shrink_to_fit();
}

int Baza_MC::Szukaj_rekordu(std::u16string_view mc) const {
    const auto it = std::lower_bound(index_.begin(), index_.end(), mc,
                                     [](const auto& entry, std::u16string_view key) {
                                         return std::u16string_view(entry.first) < key;
                                     });
    return it != index_.end() && it->first == mc ? it->second : 0;
}

std::size_t Wczytaj_baze(Baza_MC& table, const std::filesystem::path& folder,
                         core::WindowPort& window) {
    const auto path = folder / "MCdb.csv";

    if (platform::kind_of(path) != platform::PathKind::kFile) {
        window.show_notice(kMissingTableNotice);
        return 0;
    }

    auto lines = text::read_text_lines(path);
    const auto count = static_cast<std::int64_t>(lines.size());

    window.set_progress_position(0);
    window.set_progress_maximum_clamped(count - 1);

    const std::int64_t last = std::min<std::int64_t>(count - 1, kTableSize);
    for (std::int64_t i = 1; i <= last; ++i) {
        store_record(table.record(static_cast<int>(i)), split_fields(lines.at(i)));
        if (i % 100 == 0) {
            window.set_progress_position(static_cast<int>(i));
            window.process_events();
        }
    }
    window.set_progress_position(window.progress_maximum());
    lines = {};

    table.build_index(static_cast<int>(last));
    if (count - 1 > kTableSize) {
        window.append_log(kTruncationWarning);
    }
    return static_cast<std::size_t>(count - 1);
}

} // namespace korvath
