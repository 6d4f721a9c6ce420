// Opening files with the sharing the program promises, where the system has sharing modes
// (Windows). The result is a C runtime descriptor, so reading, writing and closing stay as on
// POSIX.
#pragma once

#if defined(_WIN32)
#include <filesystem>

namespace korvath::platform {

// An input: others may read it too, nobody may write it while it is open, and it is not opened
// while someone else writes it. Failure: -1 and the system's code in last_system_error().
int open_for_reading(const std::filesystem::path& path);

// An area file, emptied or appended to: others may read it, nobody else may write it.
int open_for_writing(const std::filesystem::path& path, bool append);

// The system's code for the failed call just made (GetLastError()).
int last_system_error();

} // namespace korvath::platform
#endif
