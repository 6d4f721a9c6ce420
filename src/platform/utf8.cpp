#include "platform/utf8.h"

#include "core/utf16.h"
#include "platform/utf8_system.h"

#include <algorithm>
#include <cstdint>

namespace korvath::platform {

namespace {

bool is_utf8_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Where to end the next piece of at most `limit` bytes so that no sequence is split: before the
// lead byte of a sequence that the limit cuts through. A run of more than three continuation
// bytes belongs to no sequence, so any cut inside it is as good as another.
std::size_t utf8_piece_end(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t end = limit;
    for (int back = 0; back < 3 && end > 0 && is_utf8_continuation(text[end]); ++back) {
        --end;
    }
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
        if (!convert(text.substr(0, end), out)) {
            return false;
        }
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
        if (end < text.size() && core::is_lead_surrogate(text[end - 1])) {
            --end;
        }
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
        })) {
        return std::nullopt;
    }
    return out;
}

} // namespace korvath::platform
