// What the Windows-1250 look-alikes ask of the system's Unicode data: ICU on POSIX
// (cp1250_posix.cpp), the Windows API on Windows (cp1250_windows.cpp). Internal to the platform.
#pragma once

#include <string>

namespace korvath::platform::detail {

inline bool is_lead(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool is_trail(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
inline char32_t code_point(char16_t lead, char16_t trail) {
    return 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (char32_t{trail} - 0xDC00);
}

// The canonical decomposition of one character as a base followed by what comes after it;
// false when the character has none.
bool decompose(char32_t c, char32_t& base, std::u16string& rest);

// True when every character of the text is a nonspacing, enclosing or spacing combining mark (an
// empty text included).
bool only_combining_marks(const std::u16string& text);

} // namespace korvath::platform::detail
