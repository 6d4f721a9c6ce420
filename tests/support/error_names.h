// The rule every file error keeps: its message names the file and the system's reason for the
// failure. One check for the GoogleTest and the QtTest suites alike.
#pragma once

#include "platform/errors.h"
#include "platform/path_text.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace korvath::testing {

// What the message lacks of the file's name and the system's reason for code; empty when it
// names both.
inline std::string lacks_file_and_reason(std::string_view message,
                                         const std::filesystem::path& file, int code) {
    std::string missing;
    const std::string name = platform::path_utf8(file);
    if (message.find(name) == std::string_view::npos) {
        missing += "the file " + name + "; ";
    }
    const std::string reason = platform::system_reason(code);
    if (message.find(reason) == std::string_view::npos) {
        missing += "the reason " + reason;
    }
    return missing;
}

} // namespace korvath::testing
