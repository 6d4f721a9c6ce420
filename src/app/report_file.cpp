#include "app/report_file.h"

#include "platform/errors.h"

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <random>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvath::app {

namespace fs = std::filesystem;
using platform::FileCreateError;
using platform::IoError;

#if defined(_WIN32)
namespace {

// An open handle; a new file that never took its place is removed again.
class FileHandle {
public:
    FileHandle(HANDLE handle, fs::path temporary)
        : handle_(handle), temporary_(std::move(temporary)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
        if (!temporary_.empty()) {
            DeleteFileW(temporary_.c_str());
        }
    }

    HANDLE get() const noexcept { return handle_; }
    bool close() {
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }
    void keep() noexcept { temporary_.clear(); }

private:
    HANDLE handle_;
    fs::path temporary_;
};

int last_error() {
    return static_cast<int>(GetLastError());
}

void write_all(HANDLE file, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            throw IoError(last_error(), path);
        }
        bytes.remove_prefix(written);
    }
}

} // namespace

void write_file_replacing(const fs::path& path, std::string_view bytes) {
    const DWORD old = GetFileAttributesW(path.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw FileCreateError(path, platform::error_codes::is_a_folder);
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(L".");
    std::random_device seed;
    HANDLE handle = INVALID_HANDLE_VALUE;
    fs::path temporary;
    for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder / (L"." + path.filename().native() + L"." + std::to_wstring(seed()));
        // Nobody else may write the new file until it has taken its place.
        handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            throw FileCreateError(path, last_error());
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throw FileCreateError(path, ERROR_FILE_EXISTS);
    }
    FileHandle file(handle, temporary);
    write_all(file.get(), bytes, path);
    if (!file.close()) {
        throw IoError(last_error(), path);
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw IoError(last_error(), path);
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    file.keep();
}
#else
namespace {

// An open descriptor; a new file that never took its place is removed again.
class FileHandle {
public:
    FileHandle(int fd, std::string temporary) : fd_(fd), temporary_(std::move(temporary)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
    }

    int fd() const noexcept { return fd_; }
    // Closes and reports the close's own failure (a delayed write error).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void keep() noexcept { temporary_.clear(); }

private:
    int fd_;
    std::string temporary_;
};

void write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void write_directly(const fs::path& path, const fs::path& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        throw FileCreateError(path, errno);
    }
    FileHandle file(fd, {});
    write_all(file.fd(), bytes, path);
    if (file.close() != 0) {
        throw IoError(errno, path);
    }
}

} // namespace

void write_file_replacing(const fs::path& path, std::string_view bytes) {
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec) {
            target = resolved;
        }
    }

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        throw FileCreateError(path, EISDIR);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        write_directly(path, target, bytes);
        return;
    }

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string name = (folder / hidden).string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        throw FileCreateError(path, errno);
    }
    FileHandle file(fd, name);
    ::fchmod(file.fd(), exists ? (old.st_mode & 07777) : new_file_mode());
    write_all(file.fd(), bytes, path);
    if (file.close() != 0) {
        throw IoError(errno, path);
    }
    if (::rename(name.c_str(), target.c_str()) != 0) {
        throw IoError(errno, path);
    }
    file.keep();
}

#endif

} // namespace korvath::app
