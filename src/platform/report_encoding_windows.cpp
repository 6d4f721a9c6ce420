#include "platform/report_encoding.h"

#include "core/utf16.h"

#include <algorithm>
#include <windows.h>

namespace korvath::platform {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// Pieces short enough for the system's int counts, cut between characters.
constexpr std::size_t kPieceSize = std::size_t{1} << 28;

void append_piece(std::u16string_view piece, unsigned code_page, std::string& out) {
    const auto* source = reinterpret_cast<const wchar_t*>(piece.data());
    const auto source_length = static_cast<int>(piece.size());
    // No flags: the code page's best fit, then its own default character. UTF-8 takes neither
    // (a lone surrogate becomes U+FFFD).
    const int length =
        WideCharToMultiByte(code_page, 0, source, source_length, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    const int written = WideCharToMultiByte(code_page, 0, source, source_length, out.data() + start,
                                            length, nullptr, nullptr);
    out.resize(start + static_cast<std::size_t>(written > 0 ? written : 0));
}

} // namespace

std::string encode_in_code_page(std::u16string_view text, unsigned code_page) {
    std::string out;
    if (code_page == CP_UTF8) {
        out = kUtf8Mark;
    }
    while (!text.empty()) {
        std::size_t size = std::min(text.size(), kPieceSize);
        // A surrogate pair stays in one piece.
        if (size < text.size() && core::is_lead_surrogate(text[size - 1])) {
            --size;
        }
        append_piece(text.substr(0, size), code_page, out);
        text.remove_prefix(size);
    }
    return out;
}

// The ANSI code page is fixed for the life of the process (the system reads it at start), so
// asking at each save costs nothing and keeps no state.
std::optional<std::string> encode_in_system_code_page(std::u16string_view text) {
    return encode_in_code_page(text, GetACP());
}

} // namespace korvath::platform
