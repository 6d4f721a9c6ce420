/*
 * Finds the program's folder on Windows from the path of the module that started the process.
 */
#include "platform/executable.h"

#include "platform/errors.h"

#include <windows.h>

namespace korvath::platform {

std::filesystem::path executable_folder() {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
        throw IoError(last_system_error());
    }
    // Drops the unused zeros, which would otherwise stay in the path.
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
}

} // namespace korvath::platform
