// Which characters a file name may hold, on every system the program runs on.
#pragma once

#include "core/utf16.h"

#include <string_view>

namespace korvath::text {

// True for a character that no file name may hold: a path separator (/ \), one of < > : " | ? *,
// or a control character (code below 32).
constexpr bool forbidden_in_file_name(char16_t c) noexcept {
    return c < 32 || std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos;
}

// True when the text may stand in a file name: no forbidden character and no half of a surrogate
// pair without its partner. Such a half has no form in a file name, so texts differing only in
// such halves would name one file.
constexpr bool allowed_in_file_name(std::u16string_view text) noexcept {
    for (const char16_t c : text) {
        if (forbidden_in_file_name(c)) {
            return false;
        }
    }
    return !core::has_lone_surrogate(text);
}

} // namespace korvath::text
