// The report's proposed name and writing a whole file so that a failed save leaves the old one.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace korvath::app {

// "raport_" + date_text + ".txt", where every character of date_text that no file name may hold
// (/ \ : * ? " < > | and codes below 32) becomes "-"; the rest of the date text is kept.
QString proposed_report_name(const QString& date_text);

// The report's bytes: the log in the system's ANSI code page (platform/report_encoding.h), or
// Windows-1250 where the system has none.
std::string report_bytes(std::u16string_view log);

// Writes bytes as the whole content of the file at path, replacing any file there, through
// QSaveFile: the bytes go to a temporary file beside the target that takes its place only once
// complete, so a failure leaves the old file whole. A link is followed to what it names and the
// target's permissions are kept. An existing file that may not be written is refused. Where no
// temporary file may be made beside a writable file (a folder without write access), the file
// is written directly. A target that is not a regular file (a device) is written directly. A file
// that another program holds open so that it may not be replaced (Windows) is refused.
// Errors: platform::FileCreateError when the file cannot be created, platform::IoError when
// writing fails; both name the chosen path.
void write_file_replacing(const QString& path, std::string_view bytes);

} // namespace korvath::app
