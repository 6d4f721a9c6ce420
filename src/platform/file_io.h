// Reading and writing through an open descriptor: sizes, emptying, and the read and write loops
// with their retries.
#pragma once

#include "platform/file_descriptor.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace korvath::platform {

// The size of an open file, as a first guess for reading it whole (0 where the system says
// nothing). Failure: IoError naming the path.
std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path);

// Empties a regular file; other kinds have nothing to empty. Failure: IoError naming the path.
void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path);

// One read of at most size bytes; 0 at the end of the file. Interruptions are retried.
// Failure: IoError naming the path.
std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path);

// One write of size > 0 bytes through a descriptor (owned by a FileDescriptor or by someone
// else) that took at least one byte; returns how many. Interruptions are retried. Failure:
// IoError naming the path, error_codes::kNoSpace when the file takes nothing without saying why.
std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path);

// Writes every byte through write_some. On failure the bytes before the failed write are
// written and the rest are not.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path);

} // namespace korvath::platform
