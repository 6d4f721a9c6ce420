#include "text/cp1250.h"

#include "core/utf16.h"
#include "platform/decomposition.h"

#include <array>
#include <cstdint>
#include <string>

namespace korvath::text {

using core::code_point;
using core::is_lead_surrogate;
using core::is_trail_surrogate;

namespace {

// Bytes 0x80..0xFF. Unassigned bytes map to the C1 control of the same value, so every byte
// survives a decode-encode round trip.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// UTF-16 unit -> byte, 0 where the code page has no such character (NUL itself is 0 too,
// which is handled before the table is consulted).
struct EncodeTable {
    std::array<std::uint8_t, 0x10000> bytes{};
    EncodeTable() {
        for (unsigned b = 1; b < 0x80; ++b) {
            bytes[b] = static_cast<std::uint8_t>(b);
        }
        for (unsigned b = 0; b < 0x80; ++b) {
            bytes[kHigh[b]] = static_cast<std::uint8_t>(0x80 + b);
        }
    }
};

const EncodeTable& encode_table() {
    static const EncodeTable kTable;
    return kTable;
}

// Byte for a character outside the code page: the base of its canonical decomposition when
// everything after the base is a combining mark, else '?'.
char look_alike(char32_t c) {
    char32_t base = 0;
    std::u16string rest;
    if (!platform::decompose(c, base, rest)) {
        return '?';
    }
    if (base > 0xFFFF || (base != 0 && encode_table().bytes[static_cast<std::size_t>(base)] == 0)) {
        return '?';
    }
    if (!platform::only_combining_marks(rest)) {
        return '?';
    }
    return base == 0 ? '\0'
                     : static_cast<char>(encode_table().bytes[static_cast<std::size_t>(base)]);
}

} // namespace

char16_t cp1250_decode_byte(unsigned char byte) noexcept {
    return byte < 0x80 ? static_cast<char16_t>(byte) : kHigh[byte - 0x80u];
}

std::u16string cp1250_decode(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text[i] = cp1250_decode_byte(static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

int cp1250_byte_of(char16_t unit) noexcept {
    if (unit == 0) {
        return 0;
    }
    const auto byte = encode_table().bytes[unit];
    return byte == 0 ? -1 : byte;
}

void cp1250_encode_append(std::u16string_view text, std::string& out) {
    const auto& table = encode_table().bytes;
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == 0) {
            out.push_back('\0');
            continue;
        }
        if (const auto byte = table[unit]; byte != 0) {
            out.push_back(static_cast<char>(byte));
            continue;
        }
        if (is_lead_surrogate(unit) && i + 1 < text.size() && is_trail_surrogate(text[i + 1])) {
            out.push_back(look_alike(code_point(unit, text[i + 1])));
            ++i;
            continue;
        }
        out.push_back(is_lead_surrogate(unit) || is_trail_surrogate(unit) ? '?' : look_alike(unit));
    }
}

std::string cp1250_encode(std::u16string_view text) {
    std::string out;
    cp1250_encode_append(text, out);
    return out;
}

} // namespace korvath::text
