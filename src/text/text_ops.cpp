/*
 * Searches, copies and deletes on UTF-16 units, turning positions counted from 1 into the standard
 * library's offsets from 0. Ranges outside the text are clamped or ignored rather than reported;
 * only digit_value throws, with the refused text converted to UTF-8 for the message.
 */
#include "text/text_ops.h"

#include "platform/utf8.h"

#include <algorithm>

namespace korvath::text {

ConversionError::ConversionError(std::u16string_view text)
    : Error("\u201E" + platform::to_utf8(text) +
            "\u201D nie jest prawidłową wartością całkowitą.") {}

std::size_t find_text(std::u16string_view needle, std::u16string_view text) noexcept {
    if (needle.empty()) {
        return 0;
    }
    const auto at = text.find(needle);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

std::u16string copy_text(std::u16string_view text, std::int64_t index, std::int64_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    // Raising the index leaves count as it is: index -2 with count 3 copies the first three units.
    if (index < 1) {
        index = 1;
    }
    if (count <= 0 || index > length) {
        return {};
    }
    // With length 5, index 4 and count 10, 2 units remain. Comparing with the remainder avoids
    // index + count, which a huge count could overflow.
    count = std::min(count, length - index + 1);
    return std::u16string(
        text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

void delete_text(std::u16string& text, std::int64_t index, std::int64_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (index < 1 || index > length || count <= 0) {
        return;
    }
    count = std::min(count, length - index + 1);
    text.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

std::u16string trim_text(std::u16string_view text) {
    return std::u16string(trimmed(text));
}

int digit_value(std::u16string_view one_char) {
    // The size is tested first, so an empty text is refused before its first unit is read.
    if (one_char.size() != 1 || one_char[0] < u'0' || one_char[0] > u'9') {
        throw ConversionError(one_char);
    }
    return one_char[0] - u'0';
}

std::u16string decimal_text(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so each char widens to the same UTF-16 unit.
    return std::u16string(digits.begin(), digits.end());
}

} // namespace korvath::text
