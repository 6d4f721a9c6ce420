#include "platform/text.h"

#include "platform/errors.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unicode/ustring.h>
#endif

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

#if defined(_WIN32)
// Appends one piece through the system's own conversion; with `substitute` an ill-formed sequence
// becomes U+FFFD, without it the conversion fails.
bool append_utf8_piece(std::string_view piece, bool substitute, std::u16string& out) {
    const DWORD flags = substitute ? 0 : MB_ERR_INVALID_CHARS;
    const auto source_length = static_cast<int>(piece.size());
    const int length = MultiByteToWideChar(CP_UTF8, flags, piece.data(), source_length, nullptr, 0);
    if (length == 0)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, flags, piece.data(), source_length,
                               reinterpret_cast<wchar_t*>(out.data() + start), length) == length;
}

// Appends one piece; a lone surrogate becomes U+FFFD.
void append_utf16_piece(std::u16string_view piece, std::string& out) {
    const auto* source = reinterpret_cast<const wchar_t*>(piece.data());
    const auto source_length = static_cast<int>(piece.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, source, source_length, nullptr, 0, nullptr, nullptr);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    WideCharToMultiByte(CP_UTF8, 0, source, source_length, out.data() + start, length, nullptr,
                        nullptr);
}
#else
// Appends one piece; with `substitute` an ill-formed sequence becomes U+FFFD, without it the
// conversion fails.
bool append_utf8_piece(std::string_view piece, bool substitute, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto source_length = static_cast<int32_t>(piece.size());
    const auto convert = [&](UChar* target, int32_t capacity) {
        if (substitute)
            u_strFromUTF8WithSub(target, capacity, &length, piece.data(), source_length, 0xFFFD,
                                 nullptr, &status);
        else
            u_strFromUTF8(target, capacity, &length, piece.data(), source_length, &status);
    };
    convert(nullptr, 0);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    convert(reinterpret_cast<UChar*>(out.data() + start), length);
    return U_SUCCESS(status);
}

// Appends one piece; a lone surrogate becomes U+FFFD.
void append_utf16_piece(std::u16string_view piece, std::string& out) {
    const auto* source = reinterpret_cast<const UChar*>(piece.data());
    const auto source_length = static_cast<int32_t>(piece.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, source, source_length, 0xFFFD, nullptr, &status);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, length, &length, source, source_length, 0xFFFD, nullptr,
                       &status);
}
#endif

} // namespace

std::string to_utf8(std::u16string_view text, std::size_t piece_size) {
    std::string out;
    const std::size_t limit = std::clamp<std::size_t>(piece_size, 2, INT32_MAX / 3);
    while (!text.empty()) {
        std::size_t end = std::min(text.size(), limit);
        // A surrogate pair stays in one piece.
        if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
            --end;
        append_utf16_piece(text.substr(0, end), out);
        text.remove_prefix(end);
    }
    return out;
}

std::u16string from_utf8(std::string_view text, std::size_t piece_size) {
    std::u16string out;
    utf8_in_pieces(text, piece_size, out, [](std::string_view piece, std::u16string& to) {
        return append_utf8_piece(piece, true, to);
    });
    return out;
}

std::optional<std::u16string> from_utf8_strict(std::string_view text, std::size_t piece_size) {
    std::u16string out;
    if (!utf8_in_pieces(text, piece_size, out, [](std::string_view piece, std::u16string& to) {
            return append_utf8_piece(piece, false, to);
        }))
        return std::nullopt;
    return out;
}

#if defined(_WIN32)
std::filesystem::path path_from_text(std::u16string_view text) {
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string text_from_path(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    return std::u16string(name.begin(), name.end());
}

std::string path_utf8(const std::filesystem::path& path) {
    return to_utf8(text_from_path(path));
}
#else
std::filesystem::path path_from_text(std::u16string_view text) {
    return std::filesystem::path(to_utf8(text));
}

std::u16string text_from_path(const std::filesystem::path& path) {
    return from_utf8(path.native());
}

std::string path_utf8(const std::filesystem::path& path) {
    return path.native();
}
#endif

} // namespace korvath::platform
