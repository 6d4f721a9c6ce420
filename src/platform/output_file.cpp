#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/system_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvath::platform {

OutputFile::~OutputFile() {
    if (!is_open()) {
        return;
    }
    try {
        close();
    } catch (...) {
        abandon();
    }
}

void OutputFile::open(const std::filesystem::path& path, Mode mode) {
    if (is_open()) {
        throw IoError(error_codes::busy, path_);
    }
    if (!buffer_) {
        buffer_.reset(new char[capacity_]);
    }
#if defined(_WIN32)
    const int fd = open_for_writing(path, mode == Mode::append);
    if (fd < 0) {
        throw IoError(last_system_error(), path);
    }
#else
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::append ? O_APPEND : O_TRUNC);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw IoError(errno, path);
    }
#endif
    fd_ = fd;
    path_ = path;
    begin_ = end_ = 0;
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = capacity_ - end_;
        if (room == 0 || fd_ < 0) {
            make_room(1);
            continue;
        }
        const std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(buffer_.get() + end_, bytes.data(), n);
        end_ += n;
        bytes.remove_prefix(n);
    }
}

void OutputFile::make_room(std::size_t n) {
    if (fd_ < 0) {
        throw IoError(error_codes::bad_handle, path_);
    }
    if (n > capacity_) {
        throw IoError(error_codes::invalid_argument, path_);
    }
    flush();
}

void OutputFile::flush() {
    if (fd_ < 0) {
        throw IoError(error_codes::bad_handle, path_);
    }
    while (begin_ < end_) {
        const ssize_t n = ::write(fd_, buffer_.get() + begin_, end_ - begin_);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path_);
        }
        if (n == 0) {
            // A regular file that takes nothing without an error has no room left.
            throw IoError(error_codes::no_space, path_);
        }
        begin_ += static_cast<std::size_t>(n);
    }
    begin_ = end_ = 0;
}

void OutputFile::close() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    // close() is not retried after EINTR: on Linux the descriptor is already gone.
    if (::close(fd) != 0 && errno != EINTR) {
        throw IoError(errno, path_);
    }
}

void OutputFile::abandon() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    begin_ = end_ = 0;
}

} // namespace korvath::platform
