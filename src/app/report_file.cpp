#include "app/report_file.h"

#include "platform/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath::app {

namespace fs = std::filesystem;
using platform::FileCreateError;
using platform::IoError;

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

} // namespace korvath::app
