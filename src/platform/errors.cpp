#include "platform/errors.h"

#include "platform/text.h"

#include <cerrno>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace korvath::platform {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\u201E" + path_utf8(path) + "\u201D";
}

} // namespace

#if defined(_WIN32)
namespace error_codes {
const int not_found = ERROR_FILE_NOT_FOUND;
const int folder_not_found = ERROR_PATH_NOT_FOUND;
const int not_a_folder = ERROR_PATH_NOT_FOUND;
const int is_a_folder = 336; // ERROR_DIRECTORY_NOT_SUPPORTED, missing from mingw-w64's headers
const int busy = ERROR_BUSY;
const int bad_handle = ERROR_INVALID_HANDLE;
const int invalid_argument = ERROR_INVALID_PARAMETER;
const int no_space = ERROR_DISK_FULL;
const int access_denied = ERROR_ACCESS_DENIED;
const int io_failure = ERROR_GEN_FAILURE;
} // namespace error_codes

// The system's own wording, in the user's language where Windows has it.
std::string system_reason(int error_code) {
    if (error_code == not_a_regular_file)
        return "to nie jest zwykły plik";
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error_code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owner(buffer, &LocalFree);
    if (length == 0)
        return "kod systemowy " + std::to_string(error_code);
    std::u16string_view text(reinterpret_cast<const char16_t*>(buffer), length);
    // The messages end in ".\r\n"; ours add their own full stop.
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' ||
                             text.back() == u'.'))
        text.remove_suffix(1);
    return to_utf8(text);
}
#else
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

std::string system_reason(int error_code) {
    if (error_code == not_a_regular_file)
        return "to nie jest zwykły plik";
    return std::generic_category().message(error_code);
}
#endif

FileOpenError::FileOpenError(const std::filesystem::path& path, int error_code)
    : Error("Nie można otworzyć pliku " + quoted(path) + ": " + system_reason(error_code) + "."),
      code_(error_code) {}

FileCreateError::FileCreateError(const std::filesystem::path& path, int error_code)
    : Error("Nie można utworzyć pliku " + quoted(path) + ": " + system_reason(error_code) + "."),
      code_(error_code) {}

IoError::IoError(int error_code)
    : Error("Błąd wejścia/wyjścia (kod " + std::to_string(error_code) +
            "): " + system_reason(error_code) + "."),
      code_(error_code) {}

IoError::IoError(int error_code, const std::filesystem::path& path)
    : Error("Błąd wejścia/wyjścia (kod " + std::to_string(error_code) + ") w pliku " +
            quoted(path) + ": " + system_reason(error_code) + "."),
      code_(error_code) {}

ListIndexError::ListIndexError(std::int64_t index, std::size_t count)
    : Error("Indeks listy poza zakresem (" + std::to_string(index) +
            "), liczba wierszy: " + std::to_string(count) + ".") {}

ConversionError::ConversionError(std::u16string_view text)
    : Error("\u201E" + to_utf8(text) + "\u201D nie jest prawidłową wartością całkowitą.") {}

ProgressRangeError::ProgressRangeError(std::int64_t value)
    : Error("Wartość " + std::to_string(value) +
            " jest poza zakresem paska postępu (najmniejsza dozwolona: 0).") {}

} // namespace korvath::platform
