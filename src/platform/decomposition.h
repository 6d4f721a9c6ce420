// Canonical decomposition and character classes from the system's Unicode data: ICU on POSIX
// (decomposition_posix.cpp), the Windows API on Windows (decomposition_windows.cpp). The
// Windows-1250 look-alikes are made from these.
#pragma once

#include <string>

namespace korvath::platform {

// The canonical decomposition of one character as a base followed by what comes after it;
// false when the character has none.
bool decompose(char32_t c, char32_t& base, std::u16string& rest);

// True when every character of the text is a nonspacing, enclosing or spacing combining mark (an
// empty text included).
bool only_combining_marks(const std::u16string& text);

} // namespace korvath::platform
