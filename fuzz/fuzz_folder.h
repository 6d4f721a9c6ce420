// One scratch folder per fuzz process, on a memory file system when there is one, removed at exit.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>

namespace korvath::fuzz {

class ScratchFolder : public korvath::testing::TempDir {
public:
    ScratchFolder() : TempDir(base()) {}

private:
    static std::filesystem::path base() {
        std::error_code ignored;
        return std::filesystem::is_directory("/dev/shm", ignored)
                   ? std::filesystem::path("/dev/shm")
                   : std::filesystem::temp_directory_path();
    }
};

} // namespace korvath::fuzz
