// Writing a whole file so that a failure never destroys what stood at the path before.
#pragma once

#include <filesystem>
#include <string_view>

namespace korvath::app {

// Writes bytes as the whole content of the file at path, replacing any file there. The bytes go
// to a new file beside it that takes the path's place only once complete; on failure it is
// removed and the old file stays as it was. A link is followed to what it names; a target that
// is not a regular file (a device) is written directly.
// Errors: platform::FileCreateError when the file cannot be created, platform::IoError when
// writing fails; both name the chosen path.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

} // namespace korvath::app
