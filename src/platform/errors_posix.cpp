/*
 * Supplies the error numbers and the last-error access of the POSIX side from errno. Callers
 * compare against the named constants; system_message turns a code into text.
 */
#include "platform/errors.h"
#include "platform/errors_system.h"

#include <cerrno>
#include <system_error>

namespace korvath::platform {

namespace error_codes {
const int kNotFound = ENOENT;
const int kFolderNotFound = ENOENT;
const int kNotAFolder = ENOTDIR;
const int kIsAFolder = EISDIR;
const int kBusy = EBUSY;
const int kBadHandle = EBADF;
const int kInvalidArgument = EINVAL;
const int kNoSpace = ENOSPC;
const int kAccessDenied = EACCES;
const int kIoFailure = EIO;
} // namespace error_codes

std::string detail::system_message(int error_code) {
    return std::generic_category().message(error_code);
}

int last_system_error() noexcept {
    return errno;
}

// Successful calls need not reset errno, hence an explicit reset.
void clear_system_error() noexcept {
    errno = 0;
}

} // namespace korvath::platform
