// Where the running program lives.
#pragma once

#include <filesystem>

namespace korvath::platform {

// Folder of the running executable (not the working folder).
std::filesystem::path executable_folder();

} // namespace korvath::platform
