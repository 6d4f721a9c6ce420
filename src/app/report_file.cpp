#include "app/report_file.h"

#include "platform/device.h"
#include "platform/errors.h"
#include "platform/file_io.h"
#include "platform/file_open.h"
#include "platform/path_text.h"
#include "platform/report_encoding.h"
#include "text/cp1250.h"
#include "text/file_name.h"

#include <QFileInfo>
#include <QSaveFile>
#include <filesystem>
#include <optional>
#include <utility>

namespace korvath::app {

using platform::FileCreateError;
using platform::IoError;

std::string report_bytes(std::u16string_view log) {
    if (std::optional<std::string> bytes = platform::encode_in_system_code_page(log)) {
        return *std::move(bytes);
    }
    return text::cp1250_encode(log);
}

QString proposed_report_name(const QString& date_text) {
    QString name = date_text;
    for (QChar& c : name) {
        if (text::forbidden_in_file_name(c.unicode())) {
            c = u'-';
        }
    }
    return QStringLiteral("raport_") + name + QStringLiteral(".txt");
}

void write_file_replacing(const QString& path, std::string_view bytes) {
    const std::filesystem::path named = platform::path_from_text(path.toStdU16String());
    if (platform::is_device(named)) {
        // QSaveFile would put a regular file in the device's place.
        platform::write_to_device(named, bytes);
        return;
    }
    // A file another program holds open is refused before anything is written, with the system's
    // reason; the replacement would otherwise fail only when it takes the file's place.
    if (const int held = platform::held_by_another(named); held != 0) {
        throw FileCreateError(named, held);
    }
    const QFileInfo target(path); // follows links

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    platform::clear_system_error();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // QSaveFile refuses a folder and a file that may not be written before it tries to
        // open anything; otherwise the system's code is that of the open that failed.
        const int code = platform::last_system_error();
        if (target.isDir()) {
            throw FileCreateError(named, platform::error_codes::kIsAFolder);
        }
        if (target.exists() && !target.isWritable()) {
            throw FileCreateError(named, platform::error_codes::kAccessDenied);
        }
        throw FileCreateError(named, code != 0 ? code : platform::error_codes::kIoFailure);
    }
    // Unbuffered, so commit() has nothing left to write. On a failure the temporary file is
    // removed when `file` goes out of scope uncommitted.
    // Through the file's own descriptor, so that a failure carries the system's own error code.
    platform::write_all(static_cast<int>(file.handle()), bytes, named);
    platform::clear_system_error();
    if (!file.commit()) {
        const int code = platform::last_system_error();
        throw IoError(code != 0 ? code : platform::error_codes::kIoFailure, named);
    }
}

} // namespace korvath::app
