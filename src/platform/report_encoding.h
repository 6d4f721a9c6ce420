// The bytes of a text file written for the user of this machine (the saved report): the text in
// the system's ANSI code page. Files that travel between machines (the inputs and the area files)
// are Windows-1250 everywhere, whatever the system's code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvath::platform {

// The text in the system's ANSI code page, converted as a whole; a character the code page lacks
// becomes the system's look-alike, else the code page's default character. When that code page
// is UTF-8, EF BB BF comes first. On Windows the code page is GetACP(), asked at each call; POSIX
// systems have no ANSI code page: nothing there.
std::optional<std::string> encode_in_system_code_page(std::u16string_view text);

#if defined(_WIN32)
// As above for a given Windows code page, through WideCharToMultiByte's best fit.
std::string encode_in_code_page(std::u16string_view text, unsigned code_page);
#endif

} // namespace korvath::platform
