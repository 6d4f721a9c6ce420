// UTF-16 <-> UTF-8, for messages, the window toolkit and files behind a UTF-8 mark, through the
// system's own conversion (utf8_posix.cpp: ICU; utf8_windows.cpp: the Windows API). Texts of any
// length are converted in pieces of at most piece_size units, cut between characters; the piece
// size only matters to tests, which set it small to cross piece boundaries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvath::platform {

inline constexpr std::size_t kUtf8PieceSize = std::size_t{1} << 30;
// A lone surrogate becomes U+FFFD.
std::string to_utf8(std::u16string_view text, std::size_t piece_size = kUtf8PieceSize);
// An ill-formed sequence becomes U+FFFD.
std::u16string from_utf8(std::string_view text, std::size_t piece_size = kUtf8PieceSize);
// Nothing when the bytes hold an ill-formed sequence.
std::optional<std::u16string> from_utf8_strict(std::string_view text,
                                               std::size_t piece_size = kUtf8PieceSize);

} // namespace korvath::platform
