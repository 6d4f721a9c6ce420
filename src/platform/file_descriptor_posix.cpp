// The system's side of the file services: file_descriptor.h, file_open.h, file_identity.h,
// file_io.h and device.h.
#include "platform/device.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "platform/file_open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath::platform {

namespace {

// Opens without waiting: a pipe would otherwise block the open until its other end appears.
// The flag is cleared afterwards, so that reads and writes wait as usual. Gives -1 and errno.
int open_without_waiting(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of programs started by exec. The mode 0666 matters
        // only when O_CREAT makes the file, and the umask still narrows it.
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    // The flags are read first so that clearing O_NONBLOCK keeps the others, O_APPEND among them.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        // close may overwrite errno, and the callers build their exception from it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

// release() sets fd_ to -1 before the system call, so a second close, such as the destructor's,
// returns 0 and cannot hit a number that has since been given to another file.
int FileDescriptor::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    // Not retried after EINTR: on Linux the descriptor is already gone.
    const int result = ::close(release());
    return result != 0 && errno != EINTR ? errno : 0;
}

FileDescriptor open_input(const std::filesystem::path& path) {
    FileDescriptor fd(open_without_waiting(path, O_RDONLY));
    if (!fd.is_open()) {
        throw FileOpenError(path, errno);
    }
    // The kind is asked of the open descriptor, not of the path, so the answer holds for the very
    // file that will be read even if the name is changed meanwhile. When a check throws, fd closes
    // the file.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileOpenError(path, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        throw FileOpenError(path, error_codes::kIsAFolder);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileOpenError(path, kNotARegularFile);
    }
    return fd;
}

FileDescriptor open_output(const std::filesystem::path& path) {
    // O_APPEND puts each write at the current end of the file. Without O_TRUNC the old content
    // stays until truncate_file is called.
    FileDescriptor fd(open_without_waiting(path, O_WRONLY | O_CREAT | O_APPEND));
    if (!fd.is_open()) {
        throw IoError(errno, path);
    }
    return fd;
}

FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw IoError(errno, path);
    }
    // An inode number is unique only within its device, so both are needed to compare files.
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw IoError(errno, path);
    }
    return static_cast<std::size_t>(info.st_size);
}

void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw IoError(errno, path);
    }
    // ftruncate would fail on a pipe or a terminal, so these are passed over. After emptying, an
    // output opened with O_APPEND goes on at offset 0.
    if (S_ISREG(info.st_mode) && ::ftruncate(fd.get(), 0) != 0) {
        throw IoError(errno, path);
    }
}

std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path) {
    for (;;) {
        const ssize_t got = ::read(fd.get(), data, size);
        // Fewer bytes than asked for is a normal result; only 0 means the end.
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw IoError(errno, path);
        }
    }
}

PathKind kind_of(const std::filesystem::path& path) {
    struct stat info {};
    // Any failure counts as missing, including a dangling link or a folder on the way that may not
    // be searched.
    if (::stat(path.c_str(), &info) != 0) {
        return PathKind::kMissing;
    }
    return S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

// Making first and looking afterwards leaves no gap in which another process could create the
// folder and turn success into an error.
int make_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return 0;
    }
    // Saved because kind_of may change errno. A plain file of that name still gives EEXIST.
    const int error = errno;
    return error == EEXIST && kind_of(path) == PathKind::kFolder ? 0 : error;
}

std::filesystem::path system_form(const std::filesystem::path& path) {
    return path;
}

int held_by_another(const std::filesystem::path&) {
    return 0;
}

bool is_device(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path) {
    for (;;) {
        // May take only part: of 10 bytes it can accept 4, and write_all then comes back with the
        // other 6. A size of 0 would end in the no-space error below.
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            // A file that takes nothing without an error has no room left.
            throw IoError(ENOSPC, path);
        }
        if (errno != EINTR) {
            throw IoError(errno, path);
        }
    }
}

} // namespace korvath::platform
