/*
 * Turns a file's bytes into numbered lines in three steps: the bytes are read whole, decoded to
 * UTF-16 as their leading mark says and cut at the first NUL, then split into stretches. A stretch
 * is an offset and a length, not a pointer, so LineList keeps the text beside its stretches and
 * builds a view on request. The two line_stretches overloads must split alike, though one walks
 * unit by unit and the other uses the word-wise byte search.
 */
#include "text/text_file.h"

#include "platform/file_io.h"
#include "platform/file_open.h"
#include "platform/utf8.h"
#include "text/byte_search.h"
#include "text/cp1250.h"

#include <cstring>
#include <string>

namespace korvath::text {

namespace {

bool starts_with(std::string_view bytes, std::string_view mark) {
    // substr clamps to the bytes there are, so an input shorter than the mark compares unequal.
    return bytes.substr(0, mark.size()) == mark;
}

std::u16string decode_utf16(std::string_view bytes, bool little_endian) {
    // Halving the size drops an odd last byte: 5 bytes give 2 units.
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 41 01 give U+0141 in little-endian order and U+4101 in big-endian.
        text[i] = little_endian ? static_cast<char16_t>(first | (second << 8))
                                : static_cast<char16_t>((first << 8) | second);
    }
    return text;
}

} // namespace

ListIndexError::ListIndexError(std::int64_t index, std::size_t count)
    : Error("Indeks listy poza zakresem (" + std::to_string(index) +
            "), liczba wierszy: " + std::to_string(count) + ".") {}

std::vector<LineStretch> line_stretches(std::u16string_view text) {
    std::vector<LineStretch> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.push_back({start, i - start});
        i += (c == u'\r' && i + 1 < end && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    // Only text behind the last break is still to add: "a\n" leaves start at the end and gives one
    // line, "a\n\n" gives two, the second empty.
    if (start < end) {
        lines.push_back({start, end - start});
    }
    return lines;
}

std::vector<LineStretch> line_stretches(std::string_view text) {
    std::vector<LineStretch> lines;
    // Room for lines of 32 bytes and more on average, so a table's lines are seldom moved.
    lines.reserve(text.size() / 32 + 1);
    std::size_t start = 0;
    for_each_line_break(text, [&](std::size_t at) {
        // The LF of a CR LF, already taken with its CR.
        if (at < start) {
            return true;
        }
        lines.push_back({start, at - start});
        // With CR at 1 and LF at 2, start becomes 3, so the later visit at 2 falls below it and
        // adds no line.
        start = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
        return true;
    });
    if (start < text.size()) {
        lines.push_back({start, text.size() - start});
    }
    return lines;
}

// The stretches are computed from text_, not from the moved-from parameter, so text_ must stay
// declared before lines_.
LineList::LineList(std::u16string text) : text_(std::move(text)), lines_(line_stretches(text_)) {}

// The view points into text_ and must not outlive the list.
std::u16string_view LineList::at(std::int64_t index) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= lines_.size()) {
        throw ListIndexError(index, lines_.size());
    }
    const LineStretch line = lines_[static_cast<std::size_t>(index)];
    return std::u16string_view(text_).substr(line.start, line.length);
}

TextEncoding encoding_of(std::string_view bytes) noexcept {
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        return TextEncoding::kUtf8;
    }
    if (starts_with(bytes, "\xFF\xFE")) {
        return TextEncoding::kUtf16Le;
    }
    if (starts_with(bytes, "\xFE\xFF")) {
        return TextEncoding::kUtf16Be;
    }
    return TextEncoding::kWindows1250;
}

std::string_view up_to_nul(std::string_view bytes) noexcept {
    // An empty view may hold a null pointer, which memchr must not be given.
    if (bytes.empty()) {
        return bytes;
    }
    const void* const nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul == nullptr ? bytes
                          : bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) -
                                                                     bytes.data()));
}

std::u16string decode_text_file(std::string_view bytes) {
    std::u16string text;
    switch (encoding_of(bytes)) {
    case TextEncoding::kUtf8:
        // One ill-formed sequence and the whole text is rejected.
        text = platform::from_utf8_strict(bytes.substr(3)).value_or(std::u16string());
        break;
    case TextEncoding::kUtf16Le:
        text = decode_utf16(bytes.substr(2), true);
        break;
    case TextEncoding::kUtf16Be:
        text = decode_utf16(bytes.substr(2), false);
        break;
    case TextEncoding::kWindows1250:
        return cp1250_decode(up_to_nul(bytes));
    }
    // UTF-16 is cut only after decoding, since its ordinary characters contain zero bytes: A is 41
    // 00 in little-endian order.
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) {
        text.resize(nul);
    }
    return text;
}

FileBytes read_file_bytes(const std::filesystem::path& path) {
    const platform::FileDescriptor fd = platform::open_input(path);

    // Read straight into the result; the size is only a first guess, since the file
    // may change while it is read (and files such as those of /proc say 0).
    FileBytes bytes;
    // The extra byte leaves room for the read that finds the end: a file of 100 bytes gets 101,
    // and the second read returns 0 without growing. It also keeps the capacity above 0, which
    // doubling could never raise.
    std::size_t capacity = platform::size_of(fd, path) + 1;
    bytes.data_ = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        // A full buffer must grow before reading, because a request for 0 bytes would return 0 and
        // pass for the end of the file.
        if (bytes.size_ == capacity) {
            capacity *= 2;
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            std::memcpy(larger.get(), bytes.data_.get(), bytes.size_);
            bytes.data_ = std::move(larger);
        }
        const std::size_t got =
            platform::read_some(fd, bytes.data_.get() + bytes.size_, capacity - bytes.size_, path);
        if (got == 0) {
            break;
        }
        bytes.size_ += got;
    }
    return bytes;
}

LineList read_text_lines(const std::filesystem::path& path) {
    // The temporary FileBytes lives until the whole expression is done, so its view stays valid
    // during decoding.
    return LineList(decode_text_file(read_file_bytes(path).view()));
}

} // namespace korvath::text
