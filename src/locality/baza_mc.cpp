#include "locality/baza_mc.h"

#include "core/window_port.h"
#include "platform/file_open.h"
#include "text/byte_search.h"
#include "text/cp1250.h"
#include "text/text_file.h"
#include "text/text_ops.h"

#include <bit>

namespace korvath {

const std::u16string_view kTruncationWarning =
    u"Uwaga: MCdb.csv zawiera więcej niż 70000 rekordów - wczytano pierwsze 70000.";
const std::u16string_view kMissingTableNotice =
    u"Brak pliku MCdb.csv!\rProgram nie może działać poprawnie!";

namespace {

// Cuts a line at each ";" that for_each_semicolon reports, as long as fields 1 to 8 take them;
// the rest of the line is field 9. Without a ";" for them, fields k to 8 stay empty.
template <typename Unit, typename ForEachSemicolon>
std::array<std::basic_string_view<Unit>, 9> split_at(std::basic_string_view<Unit> line,
                                                     ForEachSemicolon for_each_semicolon) {
    std::array<std::basic_string_view<Unit>, 9> fields{};
    std::size_t field = 0;
    std::size_t start = 0;
    for_each_semicolon([&](std::size_t at) {
        fields[field++] = text::trimmed(line.substr(start, at - start));
        start = at + 1;
        return field < 8;
    });
    fields[8] = text::trimmed(line.substr(start));
    return fields;
}

// Stores fields that are Windows-1250 bytes already: they are their own 8-bit form, one byte a
// character, and no field holds more than 255 bytes, so the cut to 255 characters changes
// nothing that the cut to capacity keeps.
struct StoreBytes {
    template <std::size_t N> void operator()(Field<N>& field, std::string_view bytes) const {
        field.assign(bytes);
    }
};

// Stores fields of text: at most 255 characters, encoded, then cut to capacity. One buffer for
// every field.
struct EncodeText {
    template <std::size_t N> void operator()(Field<N>& field, std::u16string_view text) {
        encoded.clear();
        text::cp1250_encode_append(text.substr(0, 255), encoded);
        field.assign(encoded);
    }
    std::string encoded;
};

template <typename View, typename Store>
void store_fields(Rekord_MC& record, const std::array<View, 9>& fields, Store& store) {
    store(record.mc, fields[0]);
    store(record.kod_pocztowy, fields[1]);
    store(record.poczta, fields[2]);
    store(record.miasto, fields[3]);
    store(record.gmina, fields[4]);
    store(record.powiat, fields[5]);
    store(record.wojewodztwo, fields[6]);
    store(record.mieszkancow, fields[7]);
    store(record.rodzaj, fields[8]);
}

// The load after the file is read: its text (Windows-1250 bytes, or UTF-16 decoded from a file
// with a byte-order mark) into lines, then data line i into slot i. Returns the data lines.
template <typename Unit, typename Store>
std::size_t load_text(Baza_MC& table, std::basic_string_view<Unit> text, Store store,
                      core::WindowPort& window) {
    const std::vector<text::LineStretch> lines = text::line_stretches(text);
    const auto count = static_cast<std::int64_t>(lines.size());

    window.set_progress_position(0);
    window.set_progress_maximum_clamped(count - 1);

    const std::int64_t last = std::min<std::int64_t>(count - 1, kTableSize);
    for (std::int64_t i = 1; i <= last; ++i) {
        const text::LineStretch line = lines[static_cast<std::size_t>(i)];
        store_fields(table.record(static_cast<int>(i)),
                     split_fields(text.substr(line.start, line.length)), store);
        if (i % 100 == 0) {
            window.set_progress_position(static_cast<int>(i));
            window.process_events();
        }
    }
    window.set_progress_position(window.progress_maximum());

    table.build_index(static_cast<int>(last));
    if (count - 1 > kTableSize) {
        window.append_log(kTruncationWarning);
    }
    return static_cast<std::size_t>(count - 1);
}

} // namespace

std::array<std::string_view, 9> split_fields(std::string_view line) {
    return split_at(line, [line](auto visit) { text::for_each_byte(line, ';', visit); });
}

std::array<std::u16string_view, 9> split_fields(std::u16string_view line) {
    return split_at(line, [line](auto visit) {
        for (std::size_t at = line.find(u';'); at != std::u16string_view::npos && visit(at);
             at = line.find(u';', at + 1)) {
        }
    });
}

void store_record(Rekord_MC& record, const std::array<std::u16string_view, 9>& fields) {
    EncodeText store;
    store_fields(record, fields, store);
}

Baza_MC::Baza_MC()
    : memory_(sizeof(Rekord_MC) * kTableSize), slots_(static_cast<Rekord_MC*>(memory_.data())) {}

std::size_t Baza_MC::bucket_of(std::string_view key) const noexcept {
    // FNV-1a over the bytes, then the top bits of a multiplication, which mixes them all.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> bucket_shift_);
}

void Baza_MC::build_index(int filled) {
    filled = std::clamp(filled, 0, kTableSize);
    empty_key_slot_ = filled < kTableSize ? filled + 1 : 0;
    // At most half the buckets taken, so a search ends after a bucket or two.
    bucket_shift_ =
        64 - std::max(1, static_cast<int>(std::bit_width(2 * static_cast<unsigned>(filled))));
    buckets_.assign(std::size_t{1} << (64 - bucket_shift_), 0);
    const std::size_t mask = buckets_.size() - 1;
    // Slots in rising order, so the first of equal keys in a bucket chain is the lowest slot.
    for (int slot = 1; slot <= filled; ++slot) {
        const std::string_view key = record(slot).mc.bytes();
        if (key.empty()) {
            if (empty_key_slot_ == 0 || slot < empty_key_slot_) {
                empty_key_slot_ = slot;
            }
            continue;
        }
        std::size_t bucket = bucket_of(key);
        while (buckets_[bucket] != 0 && record(buckets_[bucket]).mc.bytes() != key) {
            bucket = (bucket + 1) & mask;
        }
        if (buckets_[bucket] == 0) {
            buckets_[bucket] = slot;
        }
    }
}

int Baza_MC::Szukaj_rekordu(std::u16string_view mc) const {
    if (mc.empty()) {
        return empty_key_slot_;
    }
    // A key reads back as the text mc only when mc is a key's bytes decoded: at most a key's
    // length, and every unit one that a byte decodes to.
    std::array<char, decltype(Rekord_MC::mc)::kCapacity> bytes{};
    if (mc.size() > bytes.size() || buckets_.empty()) {
        return 0;
    }
    for (std::size_t i = 0; i < mc.size(); ++i) {
        const int byte = text::cp1250_byte_of(mc[i]);
        if (byte < 0) {
            return 0;
        }
        bytes[i] = static_cast<char>(byte);
    }
    const std::string_view key(bytes.data(), mc.size());
    const std::size_t mask = buckets_.size() - 1;
    for (std::size_t bucket = bucket_of(key); buckets_[bucket] != 0; bucket = (bucket + 1) & mask) {
        if (record(buckets_[bucket]).mc.bytes() == key) {
            return buckets_[bucket];
        }
    }
    return 0;
}

std::size_t Wczytaj_baze(Baza_MC& table, const std::filesystem::path& folder,
                         core::WindowPort& window) {
    const auto path = folder / "MCdb.csv";

    if (platform::kind_of(path) != platform::PathKind::kFile) {
        window.show_notice(kMissingTableNotice);
        return 0;
    }

    const text::FileBytes file = text::read_file_bytes(path);
    if (text::encoding_of(file.view()) == text::TextEncoding::kWindows1250) {
        return load_text(table, text::up_to_nul(file.view()), StoreBytes{}, window);
    }
    const std::u16string decoded = text::decode_text_file(file.view());
    return load_text(table, std::u16string_view(decoded), EncodeText{}, window);
}

} // namespace korvath
