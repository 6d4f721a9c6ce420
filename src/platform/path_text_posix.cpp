/*
 * Passes names through as UTF-8 bytes, the path's native form here: path_utf8 returns them as they
 * are, text_from_path decodes them.
 */
#include "platform/path_text.h"

#include "platform/utf8.h"

namespace korvath::platform {

std::filesystem::path path_from_text(std::u16string_view text) {
    return std::filesystem::path(to_utf8(text));
}

std::u16string text_from_path(const std::filesystem::path& path) {
    return from_utf8(path.native());
}

std::string path_utf8(const std::filesystem::path& path) {
    return path.native();
}

} // namespace korvath::platform
