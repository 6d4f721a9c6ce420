/*
 * Opens files through CreateFileW, which can set a sharing mode, and wraps each handle in a C
 * runtime descriptor. Closing that descriptor also closes the handle. Failures return -1 with the
 * reason in the thread's last error, so last_system_error() must be called before another system
 * call replaces it.
 */
#include "platform/system_file.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace korvath::platform {

namespace {

int descriptor(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    // The handle still belongs to this function when wrapping fails, and the runtime reports
    // through errno, so a system code is set for last_system_error().
    if (fd < 0) {
        CloseHandle(handle);
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

} // namespace

int open_for_reading(const std::filesystem::path& path) {
    return descriptor(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
                      _O_RDONLY);
}

int open_for_writing(const std::filesystem::path& path, bool append) {
    HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE && append &&
        !SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
        // Saved first because CloseHandle may change the last error.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        return -1;
    }
    return descriptor(handle, _O_WRONLY | (append ? _O_APPEND : 0));
}

int last_system_error() {
    return static_cast<int>(GetLastError());
}

} // namespace korvath::platform
#endif
