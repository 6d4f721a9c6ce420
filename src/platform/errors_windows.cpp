/*
 * Maps the shared error names to Windows codes and reads, clears and words the calling thread's
 * last error. A code goes from last_system_error to system_message, which returns UTF-8 text.
 */
#include "platform/errors.h"
#include "platform/errors_system.h"
#include "platform/utf8.h"

#include <memory>
#include <windows.h>

namespace korvath::platform {

namespace error_codes {
const int kNotFound = ERROR_FILE_NOT_FOUND;
const int kFolderNotFound = ERROR_PATH_NOT_FOUND;
// Same value as kFolderNotFound, so a comparison cannot tell the two apart here.
const int kNotAFolder = ERROR_PATH_NOT_FOUND;
const int kIsAFolder = 336; // ERROR_DIRECTORY_NOT_SUPPORTED, missing from mingw-w64's headers
const int kBusy = ERROR_BUSY;
const int kBadHandle = ERROR_INVALID_HANDLE;
const int kInvalidArgument = ERROR_INVALID_PARAMETER;
const int kNoSpace = ERROR_DISK_FULL;
const int kAccessDenied = ERROR_ACCESS_DENIED;
const int kIoFailure = ERROR_GEN_FAILURE;
} // namespace error_codes

// In the user's language where Windows has it.
std::string detail::system_message(int error_code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system writes the address of its own buffer into the pointer, hence
    // the cast. IGNORE_INSERTS leaves marks such as %1 as they are, since no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // The system's buffer must go back through LocalFree; a null pointer is not freed.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owner(buffer, &LocalFree);
    if (length == 0) {
        return "kod systemowy " + std::to_string(error_code);
    }
    std::u16string_view text(reinterpret_cast<const char16_t*>(buffer), length);
    // The messages end in ".\r\n"; ours add their own full stop.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' ||
                             text.back() == u'.')) {
        // "Access is denied.\r\n" becomes "Access is denied".
        text.remove_suffix(1);
    }
    return to_utf8(text);
}

int last_system_error() noexcept {
    return static_cast<int>(GetLastError());
}

void clear_system_error() noexcept {
    SetLastError(0);
}

} // namespace korvath::platform
