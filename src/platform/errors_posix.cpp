#include "platform/errors.h"
#include "platform/errors_system.h"

#include <cerrno>
#include <system_error>

namespace korvath::platform {

namespace error_codes {
const int not_found = ENOENT;
const int folder_not_found = ENOENT;
const int not_a_folder = ENOTDIR;
const int is_a_folder = EISDIR;
const int busy = EBUSY;
const int bad_handle = EBADF;
const int invalid_argument = EINVAL;
const int no_space = ENOSPC;
const int access_denied = EACCES;
const int io_failure = EIO;
} // namespace error_codes

std::string detail::system_message(int error_code) {
    return std::generic_category().message(error_code);
}

int last_system_error() noexcept {
    return errno;
}

void clear_system_error() noexcept {
    errno = 0;
}

} // namespace korvath::platform
