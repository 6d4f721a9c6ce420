/*
 * Appends a name and a time to a file chosen by an environment variable, and does nothing without
 * it. The first mark opens the file, which then stays open for the later ones.
 */
#include "app/startup_marks.h"

#include <QFile>
#include <QtGlobal>
#include <chrono>
#include <memory>

namespace korvath::app {

namespace {

constexpr char kVariable[] = "KORVATH_STARTUP_MARKS";

QFile* marks_file() {
    // Initialised once, so a missing variable or a failed open holds for the whole run.
    static const std::unique_ptr<QFile> kFile = []() -> std::unique_ptr<QFile> {
        if (!qEnvironmentVariableIsSet(kVariable)) {
            return nullptr;
        }
        auto file = std::make_unique<QFile>(qEnvironmentVariable(kVariable));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            return nullptr;
        }
        return file;
    }();
    return kFile.get();
}

} // namespace

bool startup_marks_wanted() {
    return qEnvironmentVariableIsSet(kVariable);
}

void startup_mark(const char* name) {
    QFile* file = marks_file();
    if (file == nullptr) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    file->write(QByteArray(name) + ' ' + QByteArray::number(static_cast<qint64>(now)) + '\n');
    // Flushed at each mark, so lines already written do not depend on an orderly exit.
    file->flush();
}

} // namespace korvath::app
