// The surrogate rule of UTF-16, for every layer that walks text by units: a lead unit followed by
// a trail unit is one character; either half alone is no character at all.
#pragma once

#include <cstddef>
#include <string_view>

namespace korvath::core {

constexpr bool is_lead_surrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_trail_surrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr char32_t code_point(char16_t lead, char16_t trail) noexcept {
    return 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (char32_t{trail} - 0xDC00);
}
// The lead unit of a character above U+FFFF, and its trail unit.
constexpr char16_t lead_surrogate(char32_t c) noexcept {
    return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}
constexpr char16_t trail_surrogate(char32_t c) noexcept {
    return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// True when some half of a surrogate pair stands without its partner.
constexpr bool has_lone_surrogate(std::u16string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_lead_surrogate(text[i])) {
            if (i + 1 == text.size() || !is_trail_surrogate(text[i + 1])) {
                return true;
            }
            ++i;
        } else if (is_trail_surrogate(text[i])) {
            return true;
        }
    }
    return false;
}

} // namespace korvath::core
