// A file written through one large buffer, so that millions of short lines cost few system calls.
// Used for the area files; the buffer is handed out directly so rows can be assembled in place.
#pragma once

#include "platform/file_descriptor.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace korvath::platform {

class OutputFile {
public:
    // The area files' buffer, 1 MiB: millions of short rows go out in few system calls.
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

    // The buffer is allocated at the first open and kept for later files.
    explicit OutputFile(std::size_t capacity = kDefaultCapacity) noexcept : capacity_(capacity) {}
    // Writes out and closes an open file, ignoring failures; call close() to see them.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file, creating it when missing; what it holds is kept and writes go to its end.
    // Others may read it. Failure: IoError naming the file. Must not be called while a file is
    // open.
    void open(const std::filesystem::path& path);
    // Empties the file just opened (a regular file; other kinds have nothing to empty).
    void truncate();
    // Which file is open, whatever its name: two names of one file give the same identity.
    FileIdentity identity() const;
    bool is_open() const noexcept { return fd_.is_open(); }

    void write(std::string_view bytes);

    // Room for n bytes (n <= capacity) at the end of the buffer, written out first when it lacks
    // the room. Fill at most n bytes, then commit what was filled.
    char* reserve(std::size_t n) {
        if (capacity_ - end_ < n || !fd_.is_open()) {
            make_room(n);
        }
        return buffer_.get() + end_;
    }
    void commit(std::size_t n) noexcept { end_ += n; }
    // Bytes the buffer takes before it must be written out; after reserve(n), at least n.
    std::size_t room() const noexcept { return capacity_ - end_; }

    // Writes the buffer out. On failure (IoError) what was not written stays buffered.
    void flush();
    // Writes out, then closes. A failed write-out leaves the file open; a failed close does not.
    void close();
    // Closes without writing out what the buffer still holds; for giving up after a failure.
    void abandon() noexcept;

private:
    void make_room(std::size_t n);

    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0; // first byte not yet written out
    std::size_t end_ = 0;   // end of the buffered bytes
    FileDescriptor fd_;
    std::filesystem::path path_;
};

} // namespace korvath::platform
