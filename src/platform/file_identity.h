// Which file a descriptor reaches, whatever name it was opened by: two names of one file (another
// letter case, a link) give the same identity.
#pragma once

#include "platform/file_descriptor.h"

#include <compare>
#include <cstdint>
#include <filesystem>

namespace korvath::platform {

// The device and the file on it: device and inode on POSIX, volume serial number and file index
// on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Failure: IoError naming the path.
FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path);

} // namespace korvath::platform
