/*
 * Finds the program's folder on macOS: one call learns the size, a second fetches the path, then
 * links are resolved and the name dropped.
 */
#include "platform/executable.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstdint>
#include <mach-o/dyld.h>
#include <string>

namespace korvath::platform {

std::filesystem::path executable_folder() {
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        throw IoError(ENAMETOOLONG);
    return std::filesystem::canonical(buffer.c_str()).parent_path();
}

} // namespace korvath::platform
