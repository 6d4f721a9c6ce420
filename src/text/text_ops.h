// Text operations on UTF-16 text: positions count from 1, stretches are clamped to the text.
#pragma once

#include "core/errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvath::text {

// First position (from 1) of needle in text, or 0 when absent. Exact and case-sensitive.
// An empty needle is never found.
std::size_t find_text(std::u16string_view needle, std::u16string_view text) noexcept;

// Up to count units from position index (from 1), clamped to the text.
std::u16string copy_text(std::u16string_view text, std::int64_t index, std::int64_t count);

// Removes up to count units from position index (from 1); index 0 or below removes nothing.
void delete_text(std::u16string& text, std::int64_t index, std::int64_t count);

// Drops every unit of code 32 or below at both ends, and nothing else.
std::u16string trim_text(std::u16string_view text);

// The same stretch without copying, for UTF-16 text and for Windows-1250 bytes (whose codes 32 and
// below are the same characters).
template <typename Unit>
constexpr std::basic_string_view<Unit> trimmed(std::basic_string_view<Unit> text) noexcept {
    using Code = std::make_unsigned_t<Unit>;
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<Code>(text[first]) <= 32) {
        ++first;
    }
    while (last > first && static_cast<Code>(text[last - 1]) <= 32) {
        --last;
    }
    return text.substr(first, last - first);
}

// A text that is not a decimal digit.
class ConversionError : public core::Error {
public:
    explicit ConversionError(std::u16string_view text);
};

// Value of one character "0".."9"; anything else raises ConversionError naming it.
int digit_value(std::u16string_view one_char);

// Decimal form of an integer.
std::u16string decimal_text(std::int64_t value);

} // namespace korvath::text
