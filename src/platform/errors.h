// Error types raised by the program's own file, text and list operations.
// Messages are Polish, UTF-8, and name what failed; system reasons come from the OS as it words
// them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvath::platform {

// Base of every error that the error display shows.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// System error codes are the system's own: errno values on POSIX, GetLastError() values on
// Windows. The codes the program raises itself, under one name on every system:
namespace error_codes {
extern const int kNotFound;
extern const int kFolderNotFound; // a file named in a folder that is not there
extern const int kNotAFolder;     // a file named in a "folder" that is a file
extern const int kIsAFolder;
extern const int kBusy;
extern const int kBadHandle;
extern const int kInvalidArgument;
extern const int kNoSpace;
extern const int kAccessDenied;
extern const int kIoFailure;
} // namespace error_codes

// The code of a file that exists but is not a regular file (a pipe, socket or device) where only
// a regular file will do; no system error has this value.
inline constexpr int kNotARegularFile = -1;

// The system's own description of a system error code, or ours for kNotARegularFile.
std::string system_reason(int error_code);

// The code that the system's last failed call in this thread left (errno on POSIX, GetLastError()
// on Windows), and clearing it, for calls through other libraries that report failure only as
// false: clear, call, then read the code (0 when the call failed without setting one).
int last_system_error() noexcept;
void clear_system_error() noexcept;

// A file exists (or should) but cannot be opened for reading.
class FileOpenError : public Error {
public:
    FileOpenError(const std::filesystem::path& path, int error_code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A file cannot be created for writing.
class FileCreateError : public Error {
public:
    FileCreateError(const std::filesystem::path& path, int error_code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A read, write or close failed; carries the system error code.
class IoError : public Error {
public:
    explicit IoError(int error_code);
    IoError(int error_code, const std::filesystem::path& path);
    int code() const noexcept { return code_; }

protected:
    IoError(const std::string& message, int error_code);

private:
    int code_;
};

// A folder the program writes into could not be made; an input/output error that names the
// folder and the system's reason for not making it.
class FolderCreateError : public IoError {
public:
    FolderCreateError(const std::filesystem::path& path, int error_code);
};

// An index outside a line list.
class ListIndexError : public Error {
public:
    ListIndexError(std::int64_t index, std::size_t count);
};

// A text that is not a decimal digit.
class ConversionError : public Error {
public:
    explicit ConversionError(std::u16string_view text);
};

// A progress maximum below the minimum 0.
class ProgressRangeError : public Error {
public:
    explicit ProgressRangeError(std::int64_t value);
};

} // namespace korvath::platform
