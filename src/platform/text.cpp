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

#if defined(_WIN32)
namespace {

// The system converts at most INT_MAX units in one call; longer texts go in pieces cut where no
// character (and no ill-formed sequence) is split.
constexpr std::size_t kPiece = std::size_t{1} << 28;

} // namespace

// Windows' own conversion: a lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), kPiece);
        if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
        const auto* source = reinterpret_cast<const wchar_t*>(text.data());
        const int length = WideCharToMultiByte(CP_UTF8, 0, source, static_cast<int>(n), nullptr, 0,
                                               nullptr, nullptr);
        const std::size_t used = out.size();
        out.resize(used + static_cast<std::size_t>(length));
        WideCharToMultiByte(CP_UTF8, 0, source, static_cast<int>(n), out.data() + used, length,
                            nullptr, nullptr);
        text.remove_prefix(n);
    }
    return out;
}

namespace {

// With `substitute` an ill-formed sequence becomes U+FFFD, without it the conversion fails.
bool utf8_to_utf16(std::string_view text, bool substitute, std::u16string& out) {
    out.clear();
    const DWORD flags = substitute ? 0 : MB_ERR_INVALID_CHARS;
    while (!text.empty()) {
        std::size_t n = std::min(text.size(), kPiece);
        // Step back to the start of a sequence (at most three continuation bytes).
        for (int back = 0;
             back < 3 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80;
             ++back)
            --n;
        const int length =
            MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(n), nullptr, 0);
        if (length == 0)
            return false;
        const std::size_t used = out.size();
        out.resize(used + static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(n),
                            reinterpret_cast<wchar_t*>(out.data() + used), length);
        text.remove_prefix(n);
    }
    return true;
}

} // namespace
#else
std::string to_utf8(std::u16string_view text) {
    if (text.empty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto* source = reinterpret_cast<const UChar*>(text.data());
    const auto source_length = static_cast<int32_t>(text.size());
    u_strToUTF8WithSub(nullptr, 0, &length, source, source_length, 0xFFFD, nullptr, &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, &length, source, source_length, 0xFFFD, nullptr,
                       &status);
    return out;
}

namespace {

// UTF-8 to UTF-16 through ICU; with `substitute` an ill-formed sequence becomes U+FFFD, without
// it the conversion fails.
bool utf8_to_utf16(std::string_view text, bool substitute, std::u16string& out) {
    out.clear();
    if (text.empty())
        return true;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto source_length = static_cast<int32_t>(text.size());
    const auto convert = [&](UChar* target, int32_t capacity) {
        if (substitute)
            u_strFromUTF8WithSub(target, capacity, &length, text.data(), source_length, 0xFFFD,
                                 nullptr, &status);
        else
            u_strFromUTF8(target, capacity, &length, text.data(), source_length, &status);
    };
    convert(nullptr, 0);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        return false;
    out.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    convert(reinterpret_cast<UChar*>(out.data()), length);
    return U_SUCCESS(status);
}

} // namespace

#endif

std::u16string from_utf8(std::string_view text) {
    std::u16string out;
    utf8_to_utf16(text, true, out);
    return out;
}

std::optional<std::u16string> from_utf8_strict(std::string_view text) {
    std::u16string out;
    if (!utf8_to_utf16(text, false, out))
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
