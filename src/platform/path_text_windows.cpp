/*
 * Copies names unit by unit between UTF-16 text and the path's native wide string, as wchar_t has
 * 16 bits here; only path_utf8 changes the encoding.
 */
#include "platform/path_text.h"

#include "platform/utf8.h"

namespace korvath::platform {

std::filesystem::path path_from_text(std::u16string_view text) {
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string text_from_path(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    return std::u16string(name.begin(), name.end());
}

std::string path_utf8(const std::filesystem::path& path) {
    return to_utf8(text_from_path(path));
}

} // namespace korvath::platform
