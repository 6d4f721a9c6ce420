// The table load as it was first written, kept as the reference that the faster load must match:
// the whole file decoded to UTF-16, cut into lines, every field split off, trimmed, cut to 255
// characters, encoded to Windows-1250 and cut to its capacity, one copy after another.
#pragma once

#include "locality/baza_mc.h"
#include "text/cp1250.h"
#include "text/text_file.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::testing {

struct ReferenceLoad {
    // False when the file has no line: the progress maximum would be -1.
    bool loaded = false;
    int maximum = 0;
    // Every position the load sets, in order; events are processed at each step of 100.
    std::vector<int> positions;
    int events = 0;
    std::int64_t data_lines = 0;
    // Every key as text with its lowest slot; the empty key with the lowest slot left empty.
    std::map<std::u16string, int> lowest;
};

namespace reference {

inline std::vector<std::u16string> lines_of(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            line += text[i];
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

inline std::u16string trim(std::u16string_view s) {
    while (!s.empty() && s.front() <= u' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() <= u' ') {
        s.remove_suffix(1);
    }
    return std::u16string(s);
}

template <std::size_t N> void store(Field<N>& field, const std::u16string& text) {
    std::string bytes = text::cp1250_encode(std::u16string_view(text).substr(0, 255));
    field.length = static_cast<std::uint8_t>(std::min(bytes.size(), N));
    std::copy_n(bytes.data(), field.length, field.data.data());
}

inline void store_line(Rekord_MC& r, std::u16string_view line) {
    std::u16string fields[9];
    for (int i = 0; i < 8; ++i) {
        const auto semicolon = line.find(u';');
        if (semicolon != std::u16string_view::npos) {
            fields[i] = trim(line.substr(0, semicolon));
            line.remove_prefix(semicolon + 1);
        }
    }
    fields[8] = trim(line);
    store(r.mc, fields[0]);
    store(r.kod_pocztowy, fields[1]);
    store(r.poczta, fields[2]);
    store(r.miasto, fields[3]);
    store(r.gmina, fields[4]);
    store(r.powiat, fields[5]);
    store(r.wojewodztwo, fields[6]);
    store(r.mieszkancow, fields[7]);
    store(r.rodzaj, fields[8]);
}

} // namespace reference

// Loads the file's bytes into table as the first load did; table must start empty.
inline ReferenceLoad reference_load(std::string_view file, Baza_MC& table) {
    ReferenceLoad result;
    const auto lines = reference::lines_of(text::decode_text_file(file));
    const auto count = static_cast<std::int64_t>(lines.size());
    result.positions.push_back(0);
    if (count == 0) {
        result.lowest.emplace(std::u16string(), 1);
        return result;
    }
    result.loaded = true;
    result.maximum = static_cast<int>(count - 1);
    result.data_lines = count - 1;
    const std::int64_t last = std::min<std::int64_t>(count - 1, kTableSize);
    for (std::int64_t i = 1; i <= last; ++i) {
        Rekord_MC& record = table.record(static_cast<int>(i));
        reference::store_line(record, lines[static_cast<std::size_t>(i)]);
        result.lowest.emplace(text::cp1250_decode(record.mc.bytes()), static_cast<int>(i));
        if (i % 100 == 0) {
            result.positions.push_back(static_cast<int>(i));
            ++result.events;
        }
    }
    result.positions.push_back(result.maximum);
    if (last < kTableSize) {
        result.lowest.emplace(std::u16string(), static_cast<int>(last + 1));
    }
    return result;
}

} // namespace korvath::testing
