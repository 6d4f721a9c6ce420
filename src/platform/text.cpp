#include "platform/text.h"

#include "platform/errors.h"
#include "platform/text_system.h"

#include <algorithm>

namespace korvath::platform {

std::size_t find_text(std::u16string_view needle, std::u16string_view text) noexcept {
    if (needle.empty())
        return 0;
    const auto at = text.find(needle);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

std::u16string copy_text(std::u16string_view text, std::int64_t index, std::int64_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (index < 1)
        index = 1;
    if (count <= 0 || index > length)
        return {};
    count = std::min(count, length - index + 1);
    return std::u16string(
        text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

void delete_text(std::u16string& text, std::int64_t index, std::int64_t count) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (index < 1 || index > length || count <= 0)
        return;
    count = std::min(count, length - index + 1);
    text.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

std::u16string trim_text(std::u16string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && text[first] <= u' ')
        ++first;
    while (last > first && text[last - 1] <= u' ')
        --last;
    return std::u16string(text.substr(first, last - first));
}

int digit_value(std::u16string_view one_char) {
    if (one_char.size() != 1 || one_char[0] < u'0' || one_char[0] > u'9')
        throw ConversionError(one_char);
    return one_char[0] - u'0';
}

std::u16string decimal_text(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

namespace {

bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where to end the next piece of at most `limit` bytes so that no sequence is split: before the
// lead byte of a sequence that the limit cuts through. A run of more than three continuation
// bytes belongs to no sequence, so any cut inside it is as good as another.
std::size_t utf8_piece_end(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text.size();
    std::size_t end = limit;
    for (int back = 0; back < 3 && end > 0 && is_utf8_continuation(text[end]); ++back)
        --end;
    return end == 0 || is_utf8_continuation(text[end]) ? limit : end;
}

// ICU and Windows count in 32 bits, so long texts go through it in pieces that end between
// characters.
template <class Convert>
bool utf8_in_pieces(std::string_view text, std::size_t piece_size, std::u16string& out,
                    Convert convert) {
    out.clear();
    const std::size_t limit = std::clamp<std::size_t>(piece_size, 4, INT32_MAX);
    while (!text.empty()) {
        const std::size_t end = utf8_piece_end(text, limit);
        if (!convert(text.substr(0, end), out))
            return false;
        text.remove_prefix(end);
    }
    return true;
}

} // namespace

std::string to_utf8(std::u16string_view text, std::size_t piece_size) {
    std::string out;
    const std::size_t limit = std::clamp<std::size_t>(piece_size, 2, INT32_MAX / 3);
    while (!text.empty()) {
        std::size_t end = std::min(text.size(), limit);
        // A surrogate pair stays in one piece.
        if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
            --end;
        detail::append_utf16_piece(text.substr(0, end), out);
        text.remove_prefix(end);
    }
    return out;
}

std::u16string from_utf8(std::string_view text, std::size_t piece_size) {
    std::u16string out;
    utf8_in_pieces(text, piece_size, out, [](std::string_view piece, std::u16string& to) {
        return detail::append_utf8_piece(piece, true, to);
    });
    return out;
}

std::optional<std::u16string> from_utf8_strict(std::string_view text, std::size_t piece_size) {
    std::u16string out;
    if (!utf8_in_pieces(text, piece_size, out, [](std::string_view piece, std::u16string& to) {
            return detail::append_utf8_piece(piece, false, to);
        }))
        return std::nullopt;
    return out;
}

} // namespace korvath::platform
