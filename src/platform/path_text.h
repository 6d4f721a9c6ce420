// A file name from text and back: UTF-8 bytes on POSIX (path_text_posix.cpp), the wide form on
// Windows (path_text_windows.cpp), so that no name passes through an 8-bit code page. Every
// conversion between a path and text goes through here, never through a path's narrow string.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvath::platform {

// A name that is not valid UTF-8 gets U+FFFD in its text.
std::filesystem::path path_from_text(std::u16string_view text);
std::u16string text_from_path(const std::filesystem::path& path);
// The name as UTF-8, for messages.
std::string path_utf8(const std::filesystem::path& path);

} // namespace korvath::platform
