// Reading a whole text file into a list of lines.
#pragma once

#include "core/errors.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::text {

// An index outside a line list.
class ListIndexError : public core::Error {
public:
    ListIndexError(std::int64_t index, std::size_t count);
};

// Lines numbered from 0; asking outside the list raises ListIndexError.
// The text is held once; lines are stretches of it, so a large file costs two allocations.
class LineList {
public:
    LineList() = default;
    // Breaks at CR LF, lone CR and lone LF; LF CR is two breaks; a final break adds no line.
    explicit LineList(std::u16string text);

    std::size_t size() const noexcept { return lines_.size(); }
    std::u16string_view at(std::int64_t index) const;

private:
    struct Stretch {
        std::size_t start;
        std::size_t length;
    };
    std::u16string text_;
    std::vector<Stretch> lines_;
};

// Bytes to text: a leading mark selects UTF-8 (EF BB BF), UTF-16 LE (FF FE) or UTF-16 BE (FE FF)
// and is dropped; otherwise Windows-1250. Invalid UTF-8 behind the mark gives the empty text.
// The text ends at its first NUL.
std::u16string decode_text_file(std::string_view bytes);

// Reads the whole file (opened read-only, closed at once). Failure to open:
// platform::FileOpenError.
LineList read_text_lines(const std::filesystem::path& path);

// Whole file as bytes. Failure to open: platform::FileOpenError; failure to read:
// platform::IoError.
std::string read_file_bytes(const std::filesystem::path& path);

} // namespace korvath::text
