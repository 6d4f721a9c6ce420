// Devices, FIFOs and sockets named as files: written in place, since no replacement file can take
// their place.
#pragma once

#include <filesystem>
#include <string_view>

namespace korvath::platform {

// True when the file at path, links followed, exists and is neither a regular file nor a folder
// (a device, FIFO or socket). Always false on Windows, where such names are written like files.
bool is_device(const std::filesystem::path& path);

// Writes bytes to the device, FIFO or socket at path, opened like an output (never waiting: a
// FIFO without a reader is refused). Failure: FileCreateError when it cannot be opened, IoError
// when a write or the close fails; both name the path.
void write_to_device(const std::filesystem::path& path, std::string_view bytes);

} // namespace korvath::platform
