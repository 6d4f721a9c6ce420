// The one owner of a descriptor. Descriptors are the C runtime's on every system; on Windows the
// file behind one is opened by CreateFileW with its sharing mode. What is done with them is
// declared by job: opening (file_open.h), which file is which (file_identity.h), reading and
// writing (file_io.h), devices written in place (device.h); the system's side of all of these is
// in file_descriptor_posix.cpp and file_descriptor_windows.cpp.
#pragma once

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
    // 0, or the system's code for a failed close. The descriptor is gone either way.
    int close() noexcept;

private:
    int fd_ = -1;
};

} // namespace korvath::platform
