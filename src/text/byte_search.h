// Finding given bytes in a long text: line breaks eight at a time, where a few operations on one
// 64-bit word flag every byte that may match and only flagged bytes are looked at one by one, so
// a file's bytes cost a few instructions a word; a single byte by the C library's memchr, which
// the load's instruction counts show to be cheaper still on the table's short fields.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvath::text {

namespace byte_search {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of every byte of word below limit (limit at most 127), and maybe of a byte right
// above such a byte (a borrow runs into it): never a byte missed, seldom one too many.
constexpr std::uint64_t bytes_below(std::uint64_t word, unsigned limit) noexcept {
    return (word - kOnes * limit) & ~word & kHighBits;
}

// Calls visit(i) for every i where flags_of flagged a byte of text and is_match(byte) holds, in
// order, for as long as visit returns true.
template <typename Flags, typename Match, typename Visit>
void for_each_flagged(std::string_view text, Flags flags_of, Match is_match, Visit visit) {
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        std::uint64_t flags = flags_of(word);
        while (flags != 0) {
            int bit;
            std::size_t byte;
            if constexpr (std::endian::native == std::endian::little) {
                bit = std::countr_zero(flags);
                byte = static_cast<std::size_t>(bit) / 8;
            } else {
                bit = 63 - std::countl_zero(flags);
                byte = 7 - static_cast<std::size_t>(bit) / 8;
            }
            flags ^= std::uint64_t{1} << bit;
            if (is_match(text[at + byte]) && !visit(at + byte)) {
                return;
            }
        }
    }
    for (; at < text.size(); ++at) {
        if (is_match(text[at]) && !visit(at)) {
            return;
        }
    }
}

} // namespace byte_search

// Calls visit(i) for the index i of every CR and LF of text, in order, for as long as visit
// returns true.
template <typename Visit> void for_each_line_break(std::string_view text, Visit visit) {
    using namespace byte_search;
    // CR and LF are below 14, as little else in a text is.
    for_each_flagged(
        text, [](std::uint64_t word) { return bytes_below(word, 14); },
        [](char c) { return c == '\r' || c == '\n'; }, visit);
}

// Calls visit(i) for the index i of every byte c of text, in order, for as long as visit returns
// true.
template <typename Visit> void for_each_byte(std::string_view text, char c, Visit visit) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end; ++at) {
        at = static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
        if (at == nullptr || !visit(static_cast<std::size_t>(at - begin))) {
            return;
        }
    }
}

} // namespace korvath::text
