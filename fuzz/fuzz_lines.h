// The lines of a text as the program's line list gives them, copied out for comparisons.
#pragma once

#include "text/text_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvath::fuzz {

inline std::vector<std::u16string> all_lines(std::u16string text) {
    const text::LineList list(std::move(text));
    std::vector<std::u16string> lines;
    lines.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        lines.emplace_back(list.at(static_cast<std::int64_t>(i)));
    }
    return lines;
}

} // namespace korvath::fuzz
