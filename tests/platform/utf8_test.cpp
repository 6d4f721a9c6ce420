#include "platform/utf8.h"

#include <gtest/gtest.h>

using namespace korvath::platform;

TEST(Utf8, RoundTrip) {
    const std::u16string polish = u"Zażółć gęślą jaźń \U0001F600";
    EXPECT_EQ(from_utf8(to_utf8(polish)), polish);
}

// Long texts are converted in pieces; a small piece size puts the cuts everywhere, also inside
// sequences, and the result must be the whole text's, valid or not.
TEST(Utf8, InPiecesGivesTheWholeTextsResult) {
    const std::string inputs[] = {
        "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85", // two-byte
        "\xE2\x80\x9E\xE2\x80\x9D\xE2\x82\xAC\xE2\x80\x9E",              // three-byte
        "a\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
        "b\xF4\x8F\xBF\xBF", // four-byte
        "ab\x80\x80\x80\x80\x80\x80"
        "cd",      // stray run
        "abc\xC5", // cut short
        "a\xE2\x82"
        "b\xF0\x9F\x98"
        "c",                                                            // incomplete
        "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF8\x88\x80\x80\x80\xFF\xFE", // ill-formed
        "\xF0\x9F\x98\x80\x80\x80\x80\xC5\xBC",                         // extra trail
    };
    for (const std::string& input : inputs) {
        const auto whole_strict = from_utf8_strict(input);
        const std::u16string whole = from_utf8(input);
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            EXPECT_EQ(from_utf8_strict(input, piece), whole_strict) << input << " / " << piece;
            EXPECT_EQ(from_utf8(input, piece), whole) << input << " / " << piece;
        }
    }
    EXPECT_EQ(from_utf8_strict("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", 4), u"zażółć");
    EXPECT_EQ(from_utf8_strict("ab\xF0\x9F\x98\x80", 4), u"ab\U0001F600");
    EXPECT_FALSE(from_utf8_strict("abc\xC5", 4).has_value());

    const std::u16string text = u"a\U0001F600\U0001F600b\xD800x\xDC00\U0001F600";
    for (std::size_t piece = 1; piece <= 5; ++piece) {
        EXPECT_EQ(to_utf8(text, piece), to_utf8(text)) << piece;
    }
    EXPECT_EQ(from_utf8(to_utf8(u"ż\U0001F600ż", 2)), u"ż\U0001F600ż");
}
