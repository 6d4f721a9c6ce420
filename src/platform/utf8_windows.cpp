/*
 * Each piece goes through the Windows API twice: a call without a buffer returns the length, the
 * output grows by it, and a second call fills the new tail. Both calls need the same flags for the
 * lengths to agree. The casts rely on wchar_t being 16 bits wide on Windows.
 */
#include "platform/utf8_system.h"

#include <windows.h>

namespace korvath::platform {

namespace detail {

// Through the system's own conversion.
bool append_utf8_piece(std::string_view piece, bool substitute, std::u16string& out) {
    const DWORD flags = substitute ? 0 : MB_ERR_INVALID_CHARS;
    const auto source_length = static_cast<int>(piece.size());
    const int length = MultiByteToWideChar(CP_UTF8, flags, piece.data(), source_length, nullptr, 0);
    // Zero marks a failure, such as ill-formed bytes under MB_ERR_INVALID_CHARS; an empty piece
    // gives it too and so returns false. Nothing has been appended yet.
    if (length == 0) {
        return false;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, flags, piece.data(), source_length,
                               reinterpret_cast<wchar_t*>(out.data() + start), length) == length;
}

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

} // namespace detail

} // namespace korvath::platform
