// Text operations on UTF-16 text: positions count from 1, stretches are clamped to the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvath::platform {

// First position (from 1) of needle in text, or 0 when absent. Exact and case-sensitive.
// An empty needle is never found.
std::size_t find_text(std::u16string_view needle, std::u16string_view text) noexcept;

// Up to count units from position index (from 1), clamped to the text.
std::u16string copy_text(std::u16string_view text, std::int64_t index, std::int64_t count);

// Removes up to count units from position index (from 1); index 0 or below removes nothing.
void delete_text(std::u16string& text, std::int64_t index, std::int64_t count);

// Drops every unit of code 32 or below at both ends, and nothing else.
std::u16string trim_text(std::u16string_view text);

// Value of one character "0".."9"; anything else raises ConversionError naming it.
int digit_value(std::u16string_view one_char);

// Decimal form of an integer.
std::u16string decimal_text(std::int64_t value);

// UTF-16 <-> UTF-8, for messages, the window toolkit and files behind a UTF-8 mark. Texts of any
// length are converted in pieces of at most piece_size units, cut between characters; the piece
// size only matters to tests, which set it small to cross piece boundaries.
inline constexpr std::size_t kUtf8PieceSize = std::size_t{1} << 30;
std::string to_utf8(std::u16string_view text, std::size_t piece_size = kUtf8PieceSize);
// An ill-formed sequence becomes U+FFFD.
std::u16string from_utf8(std::string_view text, std::size_t piece_size = kUtf8PieceSize);
// Nothing when the bytes hold an ill-formed sequence.
std::optional<std::u16string> from_utf8_strict(std::string_view text,
                                               std::size_t piece_size = kUtf8PieceSize);

// A file name from text and back: UTF-8 bytes on POSIX, the wide form on Windows, so that no name
// passes through an 8-bit code page. A name that is not valid UTF-8 gets U+FFFD in its text.
std::filesystem::path path_from_text(std::u16string_view text);
std::u16string text_from_path(const std::filesystem::path& path);
// The name as UTF-8, for messages.
std::string path_utf8(const std::filesystem::path& path);

} // namespace korvath::platform
