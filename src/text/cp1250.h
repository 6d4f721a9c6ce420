// Windows-1250, the program's 8-bit code page, between bytes and UTF-16 text.
#pragma once

#include <string>
#include <string_view>

namespace korvath::text {

// Every byte decodes to one UTF-16 unit; the five unassigned bytes decode to U+0081, U+0083,
// U+0088, U+0090 and U+0098 and encode back to themselves.
char16_t cp1250_decode_byte(unsigned char byte) noexcept;
std::u16string cp1250_decode(std::string_view bytes);

// The byte that decodes to unit, or -1 when none does (no look-alikes here).
int cp1250_byte_of(char16_t unit) noexcept;

// One byte per character (a surrogate pair is one character). A character the code page lacks
// becomes its closest look-alike: the base of its canonical decomposition when the rest are
// combining marks; otherwise '?'.
std::string cp1250_encode(std::u16string_view text);
void cp1250_encode_append(std::u16string_view text, std::string& out);

} // namespace korvath::text
