// Reading a whole text file into a list of lines.
#pragma once

#include "core/errors.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::text {

// An index outside a line list.
class ListIndexError : public core::Error {
public:
    ListIndexError(std::int64_t index, std::size_t count);
};

// Where one line lies in its text, in units from the text's start; the break is not included.
struct LineStretch {
    std::size_t start;
    std::size_t length;
};

// The lines of a text: breaks at CR LF, lone CR and lone LF; LF CR is two breaks; a final break
// adds no line. A NUL is an ordinary unit here: texts are cut at their first NUL before.
// Windows-1250 bytes split where their decoded text would.
std::vector<LineStretch> line_stretches(std::string_view text);
std::vector<LineStretch> line_stretches(std::u16string_view text);

// Lines numbered from 0; asking outside the list raises ListIndexError.
// The text is held once; lines are stretches of it, so a large file costs two allocations.
class LineList {
public:
    LineList() = default;
    explicit LineList(std::u16string text);

    std::size_t size() const noexcept { return lines_.size(); }
    std::u16string_view at(std::int64_t index) const;

private:
    std::u16string text_;
    std::vector<LineStretch> lines_;
};

// What a text file's leading byte-order mark says it holds; without a mark, Windows-1250.
enum class TextEncoding { kWindows1250, kUtf8, kUtf16Le, kUtf16Be };
TextEncoding encoding_of(std::string_view bytes) noexcept;

// Bytes up to the first NUL, which ends a Windows-1250 text.
std::string_view up_to_nul(std::string_view bytes) noexcept;

// Bytes to text: a leading mark selects UTF-8 (EF BB BF), UTF-16 LE (FF FE) or UTF-16 BE (FE FF)
// and is dropped; otherwise Windows-1250. Invalid UTF-8 behind the mark gives the empty text.
// The text ends at its first NUL.
std::u16string decode_text_file(std::string_view bytes);

// Reads the whole file (opened read-only, closed at once). Failure to open:
// platform::FileOpenError.
LineList read_text_lines(const std::filesystem::path& path);

// A whole file's bytes. The buffer is filled by the reads alone, never zeroed first: for a table
// of megabytes that would cost a pass of its own.
class FileBytes {
public:
    std::string_view view() const noexcept { return {data_.get(), size_}; }

private:
    friend FileBytes read_file_bytes(const std::filesystem::path& path);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

// Whole file as bytes. Failure to open: platform::FileOpenError; failure to read:
// platform::IoError.
FileBytes read_file_bytes(const std::filesystem::path& path);

} // namespace korvath::text
