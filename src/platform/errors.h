// The system's failures: its error codes, its wording of them, and the error types raised when a
// file cannot be opened, created, read or written. Messages are Polish, UTF-8, and name what
// failed; system reasons come from the OS as it words them.
#pragma once

#include "core/errors.h"

#include <filesystem>
#include <string>

namespace korvath::platform {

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
class FileOpenError : public core::Error {
public:
    FileOpenError(const std::filesystem::path& path, int error_code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A file cannot be created for writing.
class FileCreateError : public core::Error {
public:
    FileCreateError(const std::filesystem::path& path, int error_code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// A read, write or close failed; carries the system error code.
class IoError : public core::Error {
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

} // namespace korvath::platform
