/*
 * Builds the complete message of each error in its constructor and keeps the numeric code beside
 * it for callers that branch on the cause. The reason in each message comes from system_reason,
 * and paths go through quoted.
 */
#include "platform/errors.h"

#include "platform/errors_system.h"
#include "platform/path_text.h"

namespace korvath::platform {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\u201E" + path_utf8(path) + "\u201D";
}

} // namespace

std::string system_reason(int error_code) {
    // Tested first because this code is the program's own, so the system has no wording for it.
    if (error_code == kNotARegularFile) {
        return "to nie jest zwykły plik";
    }
    return detail::system_message(error_code);
}

// The base class is built before code_, so the message must use the parameter error_code.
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

IoError::IoError(const std::string& message, int error_code) : Error(message), code_(error_code) {}

// Hands IoError a finished message, so its usual prefix and code number are absent from the text;
// code() still returns the number, and handlers for IoError catch this too.
FolderCreateError::FolderCreateError(const std::filesystem::path& path, int error_code)
    : IoError("Nie można utworzyć folderu " + quoted(path) + ": " + system_reason(error_code) + ".",
              error_code) {}

} // namespace korvath::platform
