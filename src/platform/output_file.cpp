/*
 * Buffers output and passes it to a target when the buffer is full, flushed or closed. Bytes from
 * begin_ to end_ are waiting to be written. SystemFiles carries out the target's steps on one
 * descriptor.
 */
#include "platform/output_file.h"

#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/file_open.h"

#include <cstring>

namespace korvath::platform {

int SystemFiles::make_folder(const std::filesystem::path& path) {
    // Unqualified, the name would find this method and call itself without end.
    return platform::make_folder(path);
}

void SystemFiles::open(const std::filesystem::path& path) {
    fd_ = open_output(path);
}

void SystemFiles::truncate(const std::filesystem::path& path) {
    truncate_file(fd_, path);
}

FileIdentity SystemFiles::identity(const std::filesystem::path& path) const {
    return identity_of(fd_, path);
}

std::size_t SystemFiles::write_some(const char* data, std::size_t size,
                                    const std::filesystem::path& path) {
    return platform::write_some(fd_.get(), data, size, path);
}

OutputFile::~OutputFile() {
    if (!is_open()) {
        return;
    }
    // A destructor must not throw, so a failure here is lost; callers who need to know it call
    // close themselves.
    try {
        close();
    } catch (...) {
        abandon();
    }
}

void OutputFile::open(const std::filesystem::path& path) {
    if (is_open()) {
        throw IoError(error_codes::kBusy, path_);
    }
    if (!buffer_) {
        buffer_.reset(new char[capacity_]);
    }
    // Opened before the state changes, so a failed open keeps the old path.
    target_->open(path);
    path_ = path;
    begin_ = end_ = 0;
}

void OutputFile::truncate() {
    target_->truncate(path_);
}

FileIdentity OutputFile::identity() const {
    return target_->identity(path_);
}

void OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = capacity_ - end_;
        if (room == 0 || !is_open()) {
            // Empties the full buffer or throws, also when nothing is open. With capacity 8 and 6
            // bytes waiting, writing 5 copies 2, flushes, then copies 3.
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
    if (!is_open()) {
        throw IoError(error_codes::kBadHandle, path_);
    }
    if (n > capacity_) {
        throw IoError(error_codes::kInvalidArgument, path_);
    }
    flush();
}

void OutputFile::flush() {
    if (!is_open()) {
        throw IoError(error_codes::kBadHandle, path_);
    }
    while (begin_ < end_) {
        // begin_ advances after each write, so a flush repeated after a failure does not send
        // accepted bytes twice.
        begin_ += target_->write_some(buffer_.get() + begin_, end_ - begin_, path_);
    }
    begin_ = end_ = 0;
}

void OutputFile::close() {
    // If this throws, the target is not closed and the unwritten bytes stay in the buffer.
    flush();
    if (const int error = target_->close(); error != 0) {
        throw IoError(error, path_);
    }
}

// Drops the waiting bytes and ignores a failed close.
void OutputFile::abandon() noexcept {
    target_->close();
    begin_ = end_ = 0;
}

} // namespace korvath::platform
