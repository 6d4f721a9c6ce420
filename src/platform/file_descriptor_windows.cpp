// The system's side of the file services: file_descriptor.h, file_open.h, file_identity.h,
// file_io.h and device.h.
#include "platform/device.h"
#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/file_io.h"
#include "platform/file_open.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace korvath::platform {

namespace {

// The handle is only borrowed: the descriptor still owns it, so it must not be passed to
// CloseHandle.
HANDLE handle_of(const FileDescriptor& fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
}

// A C runtime descriptor that owns the handle from now on; -1 (handle closed) on failure.
int descriptor_for(HANDLE handle, int flags) {
    // _O_BINARY stops the runtime from translating line ends, so bytes pass unchanged.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        // _open_osfhandle reports through errno, while the callers read the last system error. It
        // is set after CloseHandle, which could overwrite it.
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return fd;
}

// Past this length a folder's name leaves no room for an 8.3 file name in it (CreateDirectoryW's
// own limit), so the long form is used from here on.
constexpr std::size_t kLongFrom = MAX_PATH - 12;

// The runtime reads and writes at most INT_MAX bytes at a time.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

} // namespace

int FileDescriptor::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    // _close also closes the Windows handle beneath the descriptor.
    return ::_close(release()) != 0 ? last_system_error() : 0;
}

std::filesystem::path system_form(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    // MAX_PATH is 260, so names of up to 247 characters pass unchanged. Names already in the
    // "\\?\" or "\\.\" form do too, since a second prefix would spoil them.
    if (name.size() < kLongFrom || name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\")) {
        return path;
    }
    // With no buffer the call returns the size needed, terminator included; the second call
    // returns the length without it. A result of needed or more therefore means that the path did
    // not fit. On each failure the given path is returned, and the caller's own system call
    // reports what is wrong with it.
    const DWORD needed = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) {
        return path;
    }
    full.resize(length);
    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) {
        return std::filesystem::path(full);
    }
    if (full.starts_with(L"\\\\")) {
        // substr(2) drops the share's two leading backslashes: "\\server\share\a" becomes
        // "\\?\UNC\server\share\a".
        return std::filesystem::path(L"\\\\?\\UNC\\" + full.substr(2));
    }
    return std::filesystem::path(L"\\\\?\\" + full);
}

PathKind kind_of(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(system_form(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::kMissing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
}

int make_folder(const std::filesystem::path& path) {
    if (CreateDirectoryW(system_form(path).c_str(), nullptr)) {
        return 0;
    }
    // Read before kind_of, whose system call may replace the last error. A file of the same name
    // keeps ERROR_ALREADY_EXISTS.
    const int error = last_system_error();
    return error == ERROR_ALREADY_EXISTS && kind_of(path) == PathKind::kFolder ? 0 : error;
}

FileDescriptor open_input(const std::filesystem::path& path) {
    // Others may read along, nobody may write while the file is read; CreateFileW does not wait.
    const std::filesystem::path name = system_form(path);
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // The error is saved before the attributes are asked for, which may replace it.
        // CreateFileW refuses a folder with plain "access denied" here, so the attributes decide
        // whether to report kIsAFolder instead.
        const int error = last_system_error();
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw FileOpenError(path, error_codes::kIsAFolder);
        }
        throw FileOpenError(path, error);
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // No FileDescriptor owns the handle yet, so it is closed by hand before the throw.
        CloseHandle(handle);
        throw FileOpenError(path, kNotARegularFile);
    }
    // From here the descriptor owns the handle; on failure descriptor_for has already closed it
    // and set the last error.
    FileDescriptor fd(descriptor_for(handle, _O_RDONLY));
    if (!fd.is_open()) {
        throw FileOpenError(path, last_system_error());
    }
    return fd;
}

FileDescriptor open_output(const std::filesystem::path& path) {
    // OPEN_ALWAYS creates a missing file and opens an existing one with its content kept. Sharing
    // only reading makes a second open for writing fail.
    const HANDLE handle = CreateFileW(system_form(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw IoError(last_system_error(), path);
    }
    // _O_APPEND makes the runtime move to the end before each write.
    FileDescriptor fd(descriptor_for(handle, _O_WRONLY | _O_APPEND));
    if (!fd.is_open()) {
        throw IoError(last_system_error(), path);
    }
    return fd;
}

FileIdentity identity_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_of(fd), &info)) {
        throw IoError(last_system_error(), path);
    }
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. The high half is widened
    // first, as a 32-bit value cannot be shifted by 32.
    return {info.dwVolumeSerialNumber,
            (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::size_t size_of(const FileDescriptor& fd, const std::filesystem::path& path) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_of(fd), &size)) {
        throw IoError(last_system_error(), path);
    }
    return static_cast<std::size_t>(size.QuadPart);
}

void truncate_file(const FileDescriptor& fd, const std::filesystem::path& path) {
    const HANDLE handle = handle_of(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return;
    }
    // SetEndOfFile cuts at the current position, so that has to be moved to the start first.
    if (!SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        throw IoError(last_system_error(), path);
    }
}

std::size_t read_some(const FileDescriptor& fd, char* data, std::size_t size,
                      const std::filesystem::path& path) {
    // The limit is applied before the cast, which would otherwise drop the upper bits: a request
    // for 4 GiB plus 1 byte would become 1 byte. Larger requests simply come back short, and the
    // caller asks again.
    const int got = ::_read(fd.get(), data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
    if (got < 0) {
        throw IoError(last_system_error(), path);
    }
    return static_cast<std::size_t>(got);
}

int held_by_another(const std::filesystem::path& path) {
    // What replacing it takes: writing it, or deleting it for the new file to take its name.
    const HANDLE handle = CreateFileW(system_form(path).c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The probe shares everything and OPEN_EXISTING creates nothing, so a sharing error comes from
    // the way someone else holds the file. The handle is closed at once, so the answer holds only
    // for that moment.
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 0;
    }
    const int error = last_system_error();
    // A missing file or denied access also fails the open but gives 0, as no other holder is the
    // cause.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? error : 0;
}

bool is_device(const std::filesystem::path&) {
    return false;
}

std::size_t write_some(int fd, const char* data, std::size_t size,
                       const std::filesystem::path& path) {
    // Limited like read_some: of 3 GiB at most 1 GiB is taken per call, and write_all sends the
    // rest.
    const int n = ::_write(fd, data, static_cast<unsigned>(std::min(size, kMostAtOnce)));
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
    if (n == 0) {
        // Returning 0 instead would keep write_all looping without progress.
        throw IoError(error_codes::kNoSpace, path);
    }
    throw IoError(last_system_error(), path);
}

} // namespace korvath::platform
