#include "app/report_file.h"

#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace korvath::app {

namespace fs = std::filesystem;
using platform::FileCreateError;
using platform::IoError;

namespace {

bool forbidden_in_file_name(QChar c) {
    return c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c);
}

// The system's code for the call that just failed.
int system_error() {
#if defined(_WIN32)
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

#if !defined(_WIN32)
// A device, FIFO or socket has nothing to replace: it is written directly, opened without
// waiting (a FIFO without a reader is refused instead of blocking the window).
void write_to_device(const fs::path& path, std::string_view bytes) {
    platform::FileDescriptor file;
    try {
        file = platform::open_output(path);
    } catch (const IoError& error) {
        throw FileCreateError(path, error.code());
    }
    platform::write_all(file.get(), bytes, path);
    if (const int error = file.close(); error != 0) {
        throw IoError(error, path);
    }
}
#endif

} // namespace

QString proposed_report_name(const QString& date_text) {
    QString name = date_text;
    for (QChar& c : name) {
        if (forbidden_in_file_name(c)) {
            c = u'-';
        }
    }
    return QStringLiteral("raport_") + name + QStringLiteral(".txt");
}

void write_file_replacing(const QString& path, std::string_view bytes) {
#if defined(_WIN32)
    const fs::path named = platform::path_from_text(path.toStdU16String());
    const QFileInfo target(path);
    SetLastError(0);
#else
    const fs::path named = QFile::encodeName(path).toStdString();
    const QFileInfo target(path); // follows links
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // QSaveFile would put a regular file in the device's place.
        write_to_device(named, bytes);
        return;
    }
#endif

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
#if !defined(_WIN32)
    errno = 0;
#endif
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // QSaveFile refuses a folder and a file that may not be written before it tries to
        // open anything; otherwise errno still holds the reason of the open that failed.
        const int code = system_error();
        if (target.isDir()) {
            throw FileCreateError(named, platform::error_codes::is_a_folder);
        }
        if (target.exists() && !target.isWritable()) {
            throw FileCreateError(named, platform::error_codes::access_denied);
        }
        throw FileCreateError(named, code != 0 ? code : platform::error_codes::io_failure);
    }
    // Unbuffered, so commit() has nothing left to write. On a failure the temporary file is
    // removed when `file` goes out of scope uncommitted.
    // Through the file's own descriptor, so that a failure carries the system's own error code.
    platform::write_all(static_cast<int>(file.handle()), bytes, named);
#if defined(_WIN32)
    SetLastError(0);
#else
    errno = 0;
#endif
    if (!file.commit()) {
        const int code = system_error();
        throw IoError(code != 0 ? code : platform::error_codes::io_failure, named);
    }
}

} // namespace korvath::app
