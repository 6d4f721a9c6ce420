// CR LF text split into its lines, for tests that compare files line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvath::testing {

// Marks a last line that has no CR LF after it, so that a comparison shows the fault.
inline constexpr std::string_view kNoLineBreak = "<no CR LF>";

// The lines without their CR LF. A lone CR or LF stays inside its line.
inline std::vector<std::string> crlf_lines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", from);
        if (end == std::string_view::npos) {
            lines.push_back(std::string(bytes.substr(from)) + std::string(kNoLineBreak));
            break;
        }
        lines.emplace_back(bytes.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

} // namespace korvath::testing
