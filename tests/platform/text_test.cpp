/*
 * Pins down text helpers whose positions count from 1 and whose lengths are in 16-bit units:
 * finding, copying, deleting, trimming, reading a digit, and converting to and from UTF-8.
 * Out-of-range positions and counts are clamped or ignored, not reported, while a bad digit throws
 * ConversionError. The UTF-8 conversions take an optional piece size, which may change how the
 * work is cut up but not the result.
 */
#include "platform/errors.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace korvath::platform;

// 0 means not found, and the empty text is not found anywhere. In the last case the first of two
// matches wins: four digits stand before it, so its position is 5.
TEST(Text, FindGivesFirstPositionFromOneOrZero) {
    EXPECT_EQ(find_text(u"b", u"abcb"), 2u);
    EXPECT_EQ(find_text(u"abc", u"abc"), 1u);
    EXPECT_EQ(find_text(u"B", u"abc"), 0u); // case-sensitive
    EXPECT_EQ(find_text(u"abcd", u"abc"), 0u);
    EXPECT_EQ(find_text(u"", u"abc"), 0u);
    EXPECT_EQ(find_text(u"</numer>", u"1234</numer></numer>"), 5u);
}

// A position below 1 is taken as 1 and the count stays whole, so -3 with 2 still gives "ab". A
// count past the end gives what is left.
TEST(Text, CopyIsClampedToTheText) {
    EXPECT_EQ(copy_text(u"abcdef", 5, 2), u"ef");
    EXPECT_EQ(copy_text(u"abcdef", 5, 100), u"ef");
    EXPECT_EQ(copy_text(u"abcdef", 7, 1), u"");
    EXPECT_EQ(copy_text(u"abcdef", 0, 2), u"ab");
    EXPECT_EQ(copy_text(u"abcdef", -3, 2), u"ab");
    EXPECT_EQ(copy_text(u"abcdef", 2, 0), u"");
    EXPECT_EQ(copy_text(u"abcdef", 2, -1), u"");
    EXPECT_EQ(copy_text(u"abc", 3, 1), u"c");
}

// Differs from copying: a position below 1 is not moved to the start, but leaves the text as it
// was.
TEST(Text, DeleteIsClampedAndPositionZeroRemovesNothing) {
    struct Case {
        std::u16string text;
        std::int64_t index, count;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"abcdef", 1, 7, u""},       {u"abcdef", 1, 5, u"f"},       {u"abcdef", 3, 100, u"ab"},
        {u"abcdef", 0, 3, u"abcdef"}, {u"abcdef", -1, 3, u"abcdef"}, {u"abcdef", 7, 1, u"abcdef"},
        {u"abcdef", 2, 0, u"abcdef"}, {u"abcdef", 6, 1, u"abcde"},
    };
    for (const auto& c : cases) {
        // Deleting changes the text in place, so each case works on a copy.
        std::u16string text = c.text;
        delete_text(text, c.index, c.count);
        EXPECT_EQ(text, c.expected) << c.index << "," << c.count;
    }
}

TEST(Text, TrimRemovesOnlyCodesUpTo32) {
    // The literal is split because the hex escape would otherwise take the letter a as one more
    // digit. The blank between a and b is inside the text and stays.
    EXPECT_EQ(trim_text(u" \t\r\n\x1F"
                        u"a b\x01 "),
              u"a b");
    EXPECT_EQ(trim_text(u"\u00A0a\u00A0"), u"\u00A0a\u00A0"); // no-break space stays
    EXPECT_EQ(trim_text(u"\u2003a"), u"\u2003a");
    EXPECT_EQ(trim_text(u" \t "), u"");
    EXPECT_EQ(trim_text(u""), u"");
}

TEST(Text, DigitValueAcceptsOnlyOneAsciiDigit) {
    for (char16_t c = u'0'; c <= u'9'; ++c)
        EXPECT_EQ(digit_value(std::u16string(1, c)), c - u'0');
    // The last two are digits in Unicode, Arabic-Indic and full-width, but not ASCII, so they are
    // refused like letters. "12" is refused for its length.
    for (const std::u16string bad : {u"", u" ", u"a", u"-", u"+", u"12", u"\u0663", u"\uFF11"}) {
        EXPECT_THROW(digit_value(bad), ConversionError) << to_utf8(bad);
    }
}

TEST(Text, ConversionErrorNamesTheCharacter) {
    try {
        digit_value(u"x");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        // The message must show the refused text itself, between the quotation marks U+201E and
        // U+201D.
        EXPECT_NE(std::string(e.what()).find("\u201Ex\u201D"), std::string::npos) << e.what();
    }
}

TEST(Text, Utf8RoundTripAndDecimal) {
    const std::u16string polish = u"Zażółć gęślą jaźń \U0001F600";
    EXPECT_EQ(from_utf8(to_utf8(polish)), polish);
    EXPECT_EQ(decimal_text(0), u"0");
    EXPECT_EQ(decimal_text(-12), u"-12");
    // Too large for 32 bits, so the number must be carried in 64.
    EXPECT_EQ(decimal_text(30000000000), u"30000000000");
}

// Long texts are converted in pieces; a small piece size puts the cuts everywhere, also inside
// sequences, and the result must be the whole text's, valid or not.
TEST(Text, Utf8InPiecesGivesTheWholeTextsResult) {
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
        // The strict form gives no value for ill-formed input, and that outcome too must be the
        // same for every piece size.
        const auto whole_strict = from_utf8_strict(input);
        const std::u16string whole = from_utf8(input);
        // Sizes 1 to 3 are shorter than a four-byte sequence, so there a sequence can span several
        // pieces.
        for (std::size_t piece = 1; piece <= 9; ++piece) {
            EXPECT_EQ(from_utf8_strict(input, piece), whole_strict) << input << " / " << piece;
            EXPECT_EQ(from_utf8(input, piece), whole) << input << " / " << piece;
        }
    }
    EXPECT_EQ(from_utf8_strict("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", 4), u"zażółć");
    // The cut after 4 bytes falls in the middle of the emoji, two of its bytes on each side.
    EXPECT_EQ(from_utf8_strict("ab\xF0\x9F\x98\x80", 4), u"ab\U0001F600");
    // The input ends exactly with a piece, in an unfinished sequence: no more bytes come, so it
    // must be refused.
    EXPECT_FALSE(from_utf8_strict("abc\xC5", 4).has_value());

    // Whole pairs stand beside lone halves, so a pair cut in two must be joined again without
    // joining halves that do not belong together.
    const std::u16string text = u"a\U0001F600\U0001F600b\xD800x\xDC00\U0001F600";
    for (std::size_t piece = 1; piece <= 5; ++piece)
        EXPECT_EQ(to_utf8(text, piece), to_utf8(text)) << piece;
    // Pieces of 2 units cut the pair after its first half, since one letter stands before it.
    EXPECT_EQ(from_utf8(to_utf8(u"ż\U0001F600ż", 2)), u"ż\U0001F600ż");
}
