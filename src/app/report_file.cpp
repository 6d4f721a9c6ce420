#include "app/report_file.h"

#include "platform/errors.h"
#include "platform/file_descriptor.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>

#if defined(_WIN32)
#include <algorithm>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace korvath::app {

namespace fs = std::filesystem;
using platform::FileCreateError;
using platform::IoError;

namespace {

bool forbidden_in_file_name(QChar c) {
    return c.unicode() < 32 || QStringView(u"/\\:*?\"<>|").contains(c);
}

#if defined(_WIN32)
// The system's code for the call that just failed.
int system_error() {
    return static_cast<int>(GetLastError());
}

// Writes through the file's own handle, so that a failure carries the system's own error code.
void write_all(const QSaveFile& file, std::string_view bytes, const fs::path& path) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(file.handle())));
    while (!bytes.empty()) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            throw IoError(system_error(), path);
        }
        bytes.remove_prefix(written);
    }
}
#else
int system_error() {
    return errno;
}

// Writes through the descriptor, so that a failure carries the system's own error code.
void write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// A device, FIFO or socket has nothing to replace. It is opened without waiting (a FIFO without
// a reader is refused instead of blocking the window) and written in blocking mode.
void write_to_device(const fs::path& path, std::string_view bytes) {
    platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.is_open()) {
        throw FileCreateError(path, errno);
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        throw IoError(errno, path);
    }
    write_all(file.get(), bytes, path);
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
#if defined(_WIN32)
    write_all(file, bytes, named);
    SetLastError(0);
#else
    write_all(static_cast<int>(file.handle()), bytes, named);
    errno = 0;
#endif
    if (!file.commit()) {
        const int code = system_error();
        throw IoError(code != 0 ? code : platform::error_codes::io_failure, named);
    }
}

} // namespace korvath::app
