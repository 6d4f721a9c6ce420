// UTF-8 conversion of one piece through the system: ICU on POSIX (utf8_posix.cpp), the Windows API
// on Windows (utf8_windows.cpp). Pieces are short enough for the system's 32-bit counts and end
// between characters. Internal to the platform.
#pragma once

#include <string>
#include <string_view>

namespace korvath::platform::detail {

// Appends one piece; with `substitute` an ill-formed sequence becomes U+FFFD, without it the
// conversion fails.
bool append_utf8_piece(std::string_view piece, bool substitute, std::u16string& out);

// Appends one piece; a lone surrogate becomes U+FFFD.
void append_utf16_piece(std::u16string_view piece, std::string& out);

} // namespace korvath::platform::detail
