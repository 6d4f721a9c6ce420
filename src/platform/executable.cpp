/*
 * Finds the running program's folder by asking the system for the executable's path and dropping
 * the file name. The branch is chosen when compiling, and a failed query throws IoError.
 */
#include "platform/executable.h"

#include "platform/errors.h"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace korvath::platform {

std::filesystem::path executable_folder() {
#if defined(_WIN32)
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
        throw IoError(static_cast<int>(GetLastError()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
#elif defined(__APPLE__)
    uint32_t size = 0;
    // The first call only reports the size needed, terminator included.
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        throw IoError(ENAMETOOLONG);
    // c_str() ends the path at the terminator; canonical resolves links and "..".
    return std::filesystem::canonical(buffer.c_str()).parent_path();
#else
    std::error_code error;
    // The link's target is the executable's path.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw IoError(error.value(), "/proc/self/exe");
    return exe.parent_path();
#endif
}

} // namespace korvath::platform
