// Text operations and single-digit values, as the plan scan and the table load use them.
#include "fuzz_check.h"

#include "text/text_ops.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace korvath::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 16) {
        return 0;
    }
    std::int64_t index = 0;
    std::int64_t count = 0;
    std::memcpy(&index, data, 8);
    std::memcpy(&count, data + 8, 8);
    // Small positions are the interesting ones; keep most of them near the text.
    if ((index & 0x100) == 0) {
        index %= 64;
    }
    if ((count & 0x100) == 0) {
        count %= 64;
    }
    std::u16string text((size - 16) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[16 + 2 * i] | (data[17 + 2 * i] << 8));
    }
    const auto length = static_cast<std::int64_t>(text.size());

    const std::u16string copied = copy_text(text, index, count);
    FUZZ_CHECK(static_cast<std::int64_t>(copied.size()) <= std::max<std::int64_t>(count, 0));
    FUZZ_CHECK(text.find(copied) != std::u16string::npos);
    if (index >= 1 && index <= length && count > 0) {
        FUZZ_CHECK(copied == text.substr(static_cast<std::size_t>(index - 1),
                                         static_cast<std::size_t>(std::min(count, length))));
    }

    std::u16string shortened = text;
    delete_text(shortened, index, count);
    if (index < 1 || index > length || count <= 0) {
        FUZZ_CHECK(shortened == text);
    } else {
        // What is left is the part before the position and the part after the deleted stretch.
        const auto kept_front = static_cast<std::size_t>(index - 1);
        FUZZ_CHECK(shortened.size() <= text.size());
        FUZZ_CHECK(shortened.compare(0, kept_front, text, 0, kept_front) == 0);
        const std::size_t removed = text.size() - shortened.size();
        FUZZ_CHECK(shortened.substr(kept_front) == text.substr(kept_front + removed));
    }

    const std::u16string trimmed = trim_text(text);
    FUZZ_CHECK(trimmed.empty() || (trimmed.front() > u' ' && trimmed.back() > u' '));
    FUZZ_CHECK(text.find(trimmed) != std::u16string::npos);
    FUZZ_CHECK(trim_text(trimmed) == trimmed);

    const std::size_t at = find_text(copied, text);
    if (copied.empty()) {
        FUZZ_CHECK(at == 0);
    } else {
        FUZZ_CHECK(at >= 1 && text.compare(at - 1, copied.size(), copied) == 0 &&
                   text.find(copied) == at - 1);
    }

    // A one-character text converts exactly when it is a decimal digit.
    const std::u16string one = copy_text(text, index, 1);
    const bool digit = one.size() == 1 && one[0] >= u'0' && one[0] <= u'9';
    try {
        const int value = digit_value(one);
        FUZZ_CHECK(digit && value == one[0] - u'0');
    } catch (const ConversionError& error) {
        FUZZ_CHECK(!digit);
        FUZZ_CHECK(std::strlen(error.what()) > 0);
    }
    return 0;
}
