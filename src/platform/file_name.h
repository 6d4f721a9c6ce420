// Which characters a file name may hold, on every system the program runs on.
#pragma once

#include <string_view>

namespace korvath::platform {

// True for a character that no file name may hold: a path separator (/ \), one of < > : " | ? *,
// or a control character (code below 32).
constexpr bool forbidden_in_file_name(char16_t c) noexcept {
    return c < 32 || std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos;
}

} // namespace korvath::platform
