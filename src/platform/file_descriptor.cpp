#include "platform/file_descriptor.h"

#include "platform/errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace korvath::platform {

#if defined(_WIN32)
namespace {

int last_error() {
    return static_cast<int>(GetLastError());
}

HANDLE handle_of(const FileDescriptor& fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
}

// A C runtime descriptor that owns the handle from now on; -1 (handle closed) on failure.
int descriptor_for(HANDLE handle, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

// The runtime reads and writes at most INT_MAX bytes at a time.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

} // namespace

int FileDescriptor::close() noexcept {
    if (fd_ < 0)
        return 0;
    return ::_close(release()) != 0 ? last_error() : 0;
}

FileDescriptor open_input(const std::filesystem::path& path) {
    // Others may read along, nobody may write while the file is read; CreateFileW does not wait.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = last_error();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw FileOpenError(path, error_codes::is_a_folder);
        throw FileOpenError(path, error);
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        throw FileOpenError(path, not_a_regular_file);
    }
    FileDescriptor fd(descriptor_for(handle, _O_RDONLY));
    if (!fd.is_open())
        throw FileOpenError(path, last_error());
    return fd;
}

FileDescriptor open_output(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw IoError(last_error(), path);
    FileDescriptor fd(descriptor_for(handle, _O_WRONLY | _O_APPEND));
    if (!fd.is_open())
        throw IoError(last_error(), path);
    return fd;
}

FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_of(fd), &info))
        throw IoError(last_error(), path);
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(fd), &size))
        throw IoError(last_error(), path);
    return static_cast<std::size_t>(size.QuadPart);
}

void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path) {
    const HANDLE handle = handle_of(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return;
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        throw IoError(last_error(), path);
}

std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path) {
    const int got = ::_read(fd.get(), data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
    if (got < 0)
        throw IoError(last_error(), path);
    return static_cast<std::size_t>(got);
}

std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path) {
    const int n = ::_write(fd, data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
    if (n > 0)
        return static_cast<std::size_t>(n);
    if (n == 0)
        throw IoError(error_codes::no_space, path);
    throw IoError(last_error(), path);
}
#else
namespace {

// Opens without waiting: a pipe would otherwise block the open until its other end appears.
// The flag is cleared afterwards, so that reads and writes wait as usual. Gives -1 and errno.
int open_without_waiting(const std::filesystem::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int FileDescriptor::close() noexcept {
    if (fd_ < 0)
        return 0;
    // Not retried after EINTR: on Linux the descriptor is already gone.
    const int result = ::close(release());
    return result != 0 && errno != EINTR ? errno : 0;
}

FileDescriptor open_input(const std::filesystem::path& path) {
    FileDescriptor fd(open_without_waiting(path, O_RDONLY));
    if (!fd.is_open())
        throw FileOpenError(path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileOpenError(path, errno);
    if (S_ISDIR(info.st_mode))
        throw FileOpenError(path, error_codes::is_a_folder);
    if (!S_ISREG(info.st_mode))
        throw FileOpenError(path, not_a_regular_file);
    return fd;
}

FileDescriptor open_output(const std::filesystem::path& path) {
    FileDescriptor fd(open_without_waiting(path, O_WRONLY | O_CREAT | O_APPEND));
    if (!fd.is_open())
        throw IoError(errno, path);
    return fd;
}

FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw IoError(errno, path);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw IoError(errno, path);
    return static_cast<std::size_t>(info.st_size);
}

void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw IoError(errno, path);
    if (S_ISREG(info.st_mode) && ::ftruncate(fd.get(), 0) != 0)
        throw IoError(errno, path);
}

std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path) {
    for (;;) {
        const ssize_t got = ::read(fd.get(), data, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            throw IoError(errno, path);
    }
}

std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n == 0)
            // A file that takes nothing without an error has no room left.
            throw IoError(ENOSPC, path);
        if (errno != EINTR)
            throw IoError(errno, path);
    }
}

#endif

void write_all(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty())
        bytes.remove_prefix(write_some(fd, bytes.data(), bytes.size(), path));
}

} // namespace korvath::platform
