// A file written through one large buffer, so that millions of short lines cost few system calls.
// Used for the area files; the buffer is handed out directly so rows can be assembled in place.
#pragma once

#include "platform/file_identity.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace korvath::platform {

// Where an OutputFile's bytes go when its buffer is written out: the system's files, or another
// place that whoever makes the OutputFile chooses (the fuzz targets keep the files in memory).
class OutputTarget {
public:
    virtual ~OutputTarget() = default;
    // The system's reason why the folder could not be made, or 0 (as make_folder).
    virtual int make_folder(const std::filesystem::path& path) = 0;
    // Opens the file to append, creating it when missing. Failure: IoError naming the file.
    virtual void open(const std::filesystem::path& path) = 0;
    virtual void truncate(const std::filesystem::path& path) = 0;
    virtual FileIdentity identity(const std::filesystem::path& path) const = 0;
    // Writes at least one of the bytes and says how many. Failure: IoError naming the file.
    virtual std::size_t write_some(const char* data, std::size_t size,
                                   const std::filesystem::path& path) = 0;
    // Closes the open file, whatever happens: the system's reason why it failed, or 0.
    virtual int close() noexcept = 0;
    virtual bool is_open() const noexcept = 0;
};

// The system's files, opened so that others may read them while they are written.
class SystemFiles final : public OutputTarget {
public:
    int make_folder(const std::filesystem::path& path) override;
    void open(const std::filesystem::path& path) override;
    void truncate(const std::filesystem::path& path) override;
    FileIdentity identity(const std::filesystem::path& path) const override;
    std::size_t write_some(const char* data, std::size_t size,
                           const std::filesystem::path& path) override;
    int close() noexcept override { return fd_.close(); }
    bool is_open() const noexcept override { return fd_.is_open(); }

private:
    FileDescriptor fd_;
};

class OutputFile {
public:
    // The area files' buffer, 1 MiB: millions of short rows go out in few system calls.
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

    // The buffer is allocated at the first open and kept for later files.
    explicit OutputFile(std::size_t capacity = kDefaultCapacity,
                        std::unique_ptr<OutputTarget> target = std::make_unique<SystemFiles>())
        : capacity_(capacity), target_(std::move(target)) {}
    // Writes out and closes an open file, ignoring failures; call close() to see them.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes a folder where the target keeps its files: the system's reason why not, or 0.
    int make_folder(const std::filesystem::path& path) { return target_->make_folder(path); }
    // Opens the file, creating it when missing; what it holds is kept and writes go to its end.
    // Others may read it. Failure: IoError naming the file. Must not be called while a file is
    // open.
    void open(const std::filesystem::path& path);
    // Empties the file just opened (a regular file; other kinds have nothing to empty).
    void truncate();
    // Which file is open, whatever its name: two names of one file give the same identity.
    FileIdentity identity() const;
    bool is_open() const noexcept { return target_->is_open(); }

    void write(std::string_view bytes);

    // Room for n bytes (n <= capacity) at the end of the buffer, written out first when it lacks
    // the room. Fill at most n bytes, then commit what was filled.
    char* reserve(std::size_t n) {
        if (capacity_ - end_ < n || !is_open()) {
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
    std::unique_ptr<OutputTarget> target_;
    std::filesystem::path path_;
};

} // namespace korvath::platform
