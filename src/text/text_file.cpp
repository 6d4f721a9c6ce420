#include "text/text_file.h"

#include "platform/file_io.h"
#include "platform/file_open.h"
#include "platform/utf8.h"
#include "text/cp1250.h"

#include <string>

namespace korvath::text {

namespace {

bool starts_with(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

std::u16string decode_utf16(std::string_view bytes, bool little_endian) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = little_endian ? static_cast<char16_t>(first | (second << 8))
                                : static_cast<char16_t>((first << 8) | second);
    }
    return text;
}

} // namespace

ListIndexError::ListIndexError(std::int64_t index, std::size_t count)
    : Error("Indeks listy poza zakresem (" + std::to_string(index) +
            "), liczba wierszy: " + std::to_string(count) + ".") {}

LineList::LineList(std::u16string text) : text_(std::move(text)) {
    std::size_t start = 0;
    std::size_t i = 0;
    const std::size_t end = text_.size();
    while (i < end) {
        const char16_t c = text_[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines_.push_back({start, i - start});
        i += (c == u'\r' && i + 1 < end && text_[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < end) {
        lines_.push_back({start, end - start});
    }
}

std::u16string_view LineList::at(std::int64_t index) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= lines_.size()) {
        throw ListIndexError(index, lines_.size());
    }
    const Stretch line = lines_[static_cast<std::size_t>(index)];
    return std::u16string_view(text_).substr(line.start, line.length);
}

std::u16string decode_text_file(std::string_view bytes) {
    std::u16string text;
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        // One ill-formed sequence and the whole text is rejected.
        text = platform::from_utf8_strict(bytes.substr(3)).value_or(std::u16string());
    } else if (starts_with(bytes, "\xFF\xFE")) {
        text = decode_utf16(bytes.substr(2), true);
    } else if (starts_with(bytes, "\xFE\xFF")) {
        text = decode_utf16(bytes.substr(2), false);
    } else {
        text = cp1250_decode(bytes);
    }
    if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) {
        text.resize(nul);
    }
    return text;
}

std::string read_file_bytes(const std::filesystem::path& path) {
    const platform::FileDescriptor fd = platform::open_input(path);

    // Read straight into the result; the size is only a first guess, since the file
    // may change while it is read (and files such as those of /proc say 0).
    std::string bytes;
    std::size_t used = 0;
    bytes.resize(platform::size_of(fd, path) + 1);
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        const std::size_t got =
            platform::read_some(fd, bytes.data() + used, bytes.size() - used, path);
        if (got == 0) {
            break;
        }
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

LineList read_text_lines(const std::filesystem::path& path) {
    return LineList(decode_text_file(read_file_bytes(path)));
}

} // namespace korvath::text
