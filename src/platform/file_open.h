// Which files are opened, and how: only regular files are read, and no open waits for the other
// end of a pipe.
#pragma once

#include "platform/file_descriptor.h"

#include <filesystem>

namespace korvath::platform {

// What a path names, links followed: nothing that can be reached, a folder, or a file of any
// other kind.
enum class PathKind { kMissing, kFolder, kFile };
PathKind kind_of(const std::filesystem::path& path);

// Makes the folder at path unless a folder is there already: 0 when there is one afterwards,
// else the system's code for why it could not be made.
int make_folder(const std::filesystem::path& path);

// The name by which the system is asked for the file. On Windows a path too long for the plain
// form (MAX_PATH, less the room for a file name in a folder) becomes its "\\?\" form
// ("\\?\UNC\" for a share) of the full path, made whole first (separators, "." and "..") since
// that form is taken literally; so long paths work where the system's long-path switch is off.
// Elsewhere, and for shorter paths, the path as given.
std::filesystem::path system_form(const std::filesystem::path& path);

// Why the existing file at path may not be replaced now because another program holds it open
// (Windows' sharing: opened without letting others write or delete it): the system's code, else
// 0, also when there is no file or it is refused for another reason. Always 0 on POSIX, where an
// open file never stops its replacement.
int held_by_another(const std::filesystem::path& path);

// Opens an input for reading. Only a regular file is read: a folder fails with
// error_codes::kIsAFolder, any other kind (pipe, socket, device) with kNotARegularFile, and the
// open itself never waits for a writer. On Windows others may read the file meanwhile but nobody
// may write it, and a file someone is writing is not opened. Failure: FileOpenError naming the
// path.
FileDescriptor open_input(const std::filesystem::path& path);

// Opens an output for writing at its end, created when missing and never emptied here. The open
// never waits for a reader: a pipe without one fails. On Windows others may read the file
// meanwhile but nobody else may write it. Failure: IoError naming the path.
FileDescriptor open_output(const std::filesystem::path& path);

} // namespace korvath::platform
