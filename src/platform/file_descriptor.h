// Opening files: the one owner of a descriptor, the checks made when an input or an output is
// opened, and the identity by which two names of one file are recognised.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace korvath::platform {

// Owns a descriptor and closes it however its owner ends.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const noexcept { return fd_; }
    bool is_open() const noexcept { return fd_ >= 0; }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // 0, or the errno of a failed close. The descriptor is gone either way.
    int close() noexcept;

private:
    int fd_ = -1;
};

// Which file a descriptor reaches, whatever name it was opened by.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Opens an input for reading. Only a regular file is read: a folder fails with EISDIR, any other
// kind (pipe, socket, device) with not_a_regular_file, and the open itself never waits for a
// writer. Failure: FileOpenError naming the path.
FileDescriptor open_input(const std::filesystem::path& path);

// Opens an output for writing at its end, created when missing and never emptied here. The open
// never waits for a reader: a pipe without one fails. Failure: IoError naming the path.
FileDescriptor open_output(const std::filesystem::path& path);

// Failure: IoError naming the path.
FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path);

// One write(2) of size > 0 bytes that took at least one byte; returns how many. Interruptions are
// retried. Failure: IoError naming the path, ENOSPC when the file takes nothing without saying why.
std::size_t write_some(const FileDescriptor& fd, const char* data, std::size_t size,
                       const std::filesystem::path& path);

} // namespace korvath::platform
