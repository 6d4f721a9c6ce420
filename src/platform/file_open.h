// Which files are opened, and how: only regular files are read, and no open waits for the other
// end of a pipe.
#pragma once

#include "platform/file_descriptor.h"

#include <filesystem>

namespace korvath::platform {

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
