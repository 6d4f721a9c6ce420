// Opening files: the one owner of a descriptor, the checks made when an input or an output is
// opened, and the identity by which two names of one file are recognised. Descriptors are the C
// runtime's on every system; on Windows the file is opened by CreateFileW with its sharing mode.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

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

// Which file a descriptor reaches, whatever name it was opened by.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What a path names, links followed: nothing that can be reached, a folder, or a file of any
// other kind.
enum class PathKind { kMissing, kFolder, kFile };
PathKind kind_of(const std::filesystem::path& path);

// Makes the folder at path unless a folder is there already: 0 when there is one afterwards,
// else the system's code for why it could not be made.
int make_folder(const std::filesystem::path& path);

// The name by which the system is asked for the file. On Windows a path too long for the plain
// form (MAX_PATH, less the room for a file name in a folder) becomes its "\\?\" form
// ("\\?\UNC\" for a share) of the full path, made whole first (separators, "." and "..") since
// that form is taken literally; so long paths work where the system's long-path switch is off.
// Elsewhere, and for shorter paths, the path as given.
std::filesystem::path system_form(const std::filesystem::path& path);

// Opens an input for reading. Only a regular file is read: a folder fails with
// error_codes::kIsAFolder, any other kind (pipe, socket, device) with kNotARegularFile, and the
// open itself never waits for a writer. On Windows others may read the file meanwhile but nobody
// may write it, and a file someone is writing is not opened. Failure: FileOpenError naming the
// path.
FileDescriptor open_input(const std::filesystem::path& path);

// Opens an output for writing at its end, created when missing and never emptied here. The open
// never waits for a reader: a pipe without one fails. On Windows others may read the file
// meanwhile but nobody else may write it. Failure: IoError naming the path.
FileDescriptor open_output(const std::filesystem::path& path);

// The size of an open file, as a first guess for reading it whole (0 where the system says
// nothing). Failure: IoError naming the path.
std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path);

// Empties a regular file; other kinds have nothing to empty. Failure: IoError naming the path.
void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path);

// One read of at most size bytes; 0 at the end of the file. Interruptions are retried.
// Failure: IoError naming the path.
std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path);

// Failure: IoError naming the path.
FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path);

// One write of size > 0 bytes through a descriptor (owned by a FileDescriptor or by someone
// else) that took at least one byte; returns how many. Interruptions are retried. Failure:
// IoError naming the path, error_codes::kNoSpace when the file takes nothing without saying why.
std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path);

// Writes every byte through write_some. On failure the bytes before the failed write are
// written and the rest are not.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path);

// Why the existing file at path may not be replaced now because another program holds it open
// (Windows' sharing: opened without letting others write or delete it): the system's code, else
// 0, also when there is no file or it is refused for another reason. Always 0 on POSIX, where an
// open file never stops its replacement.
int held_by_another(const std::filesystem::path& path);

// True when the file at path, links followed, exists and is neither a regular file nor a folder
// (a device, FIFO or socket): a replacement file cannot take its place, so it is written
// directly. Always false on Windows, where such names are written like files.
bool is_device(const std::filesystem::path& path);

// Writes bytes to the device, FIFO or socket at path, opened like an output (never waiting: a
// FIFO without a reader is refused). Failure: FileCreateError when it cannot be opened, IoError
// when a write or the close fails; both name the path.
void write_to_device(const std::filesystem::path& path, std::string_view bytes);

} // namespace korvath::platform
