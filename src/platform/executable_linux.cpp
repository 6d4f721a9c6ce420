/*
 * Finds the program's folder through the link that Linux keeps to each process's executable;
 * failure becomes an IoError naming that link.
 */
#include "platform/executable.h"

#include "platform/errors.h"

#include <system_error>

namespace korvath::platform {

std::filesystem::path executable_folder() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw IoError(error.value(), "/proc/self/exe");
    }
    return exe.parent_path();
}

} // namespace korvath::platform
