// Text-file reading: code page or byte-order-mark decoding, then splitting into lines.
#include "fuzz_check.h"
#include "fuzz_lines.h"

#include "text/cp1250.h"
#include "text/text_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace korvath::text;

namespace {

bool is_break(char16_t c) {
    return c == u'\r' || c == u'\n';
}

void check_decoding(std::string_view bytes, const std::u16string& text) {
    FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);
    const auto before_nul = [](std::string_view b) { return b.substr(0, b.find('\0')); };
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        // UTF-8 never needs more UTF-16 units than it has bytes.
        FUZZ_CHECK(text.size() <= bytes.size() - 3);
    } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        FUZZ_CHECK(text.size() <= (bytes.size() - 2) / 2);
    } else {
        // One character per byte, and back to the very same bytes.
        const auto kept = before_nul(bytes);
        FUZZ_CHECK(text.size() == kept.size());
        FUZZ_CHECK(cp1250_encode(text) == kept);
    }
}

void check_lines(const std::u16string& text, const std::vector<std::u16string>& lines) {
    std::size_t characters = 0;
    for (const auto& line : lines) {
        for (const char16_t c : line) {
            FUZZ_CHECK(!is_break(c));
        }
        characters += line.size();
    }
    // Count the breaks independently: CR LF is one, any other CR or LF is one.
    std::size_t breaks = 0;
    std::size_t break_chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_break(text[i])) {
            continue;
        }
        ++breaks;
        ++break_chars;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            ++break_chars;
        }
    }
    FUZZ_CHECK(characters + break_chars == text.size());
    const bool ends_in_break = !text.empty() && is_break(text.back());
    FUZZ_CHECK(lines.size() == breaks + (text.empty() || ends_in_break ? 0 : 1));

    // Every line followed by LF reads back as the same list.
    std::u16string rejoined;
    for (const auto& line : lines) {
        rejoined += line + u'\n';
    }
    FUZZ_CHECK(korvath::fuzz::all_lines(rejoined) == lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = decode_text_file(bytes);
    check_decoding(bytes, text);
    check_lines(text, korvath::fuzz::all_lines(text));

    // Any UTF-16 text, lone surrogates included, encodes to at most one byte per unit, and the
    // bytes decode to text of the same length.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const std::string encoded = cp1250_encode(units);
    FUZZ_CHECK(encoded.size() <= units.size());
    FUZZ_CHECK(cp1250_decode(encoded).size() == encoded.size());
    return 0;
}
