/*
 * Pins down the edge behaviour of the text helpers by calling each with literal text. Positions
 * count from one, which leaves zero free to mean "not found". Copying and deleting treat positions
 * outside the text differently, and digit conversion throws instead of returning a fallback. The
 * tests share no state.
 */
#include "text/text_ops.h"

#include "platform/utf8.h"

#include <gtest/gtest.h>

using namespace korvath::text;

TEST(Text, FindGivesFirstPositionFromOneOrZero) {
    EXPECT_EQ(find_text(u"b", u"abcb"), 2u);
    EXPECT_EQ(find_text(u"abc", u"abc"), 1u);
    EXPECT_EQ(find_text(u"B", u"abc"), 0u); // case-sensitive
    EXPECT_EQ(find_text(u"abcd", u"abc"), 0u);
    // An empty search text counts as not found, not as a match at position 1.
    EXPECT_EQ(find_text(u"", u"abc"), 0u);
    EXPECT_EQ(find_text(u"</numer>", u"1234</numer></numer>"), 5u);
}

TEST(Text, CopyIsClampedToTheText) {
    EXPECT_EQ(copy_text(u"abcdef", 5, 2), u"ef");
    EXPECT_EQ(copy_text(u"abcdef", 5, 100), u"ef");
    EXPECT_EQ(copy_text(u"abcdef", 7, 1), u"");
    EXPECT_EQ(copy_text(u"abcdef", 0, 2), u"ab");
    // A start below 1 moves to 1 and the count is kept whole, so two characters come back.
    EXPECT_EQ(copy_text(u"abcdef", -3, 2), u"ab");
    EXPECT_EQ(copy_text(u"abcdef", 2, 0), u"");
    EXPECT_EQ(copy_text(u"abcdef", 2, -1), u"");
    EXPECT_EQ(copy_text(u"abc", 3, 1), u"c");
}

// Unlike copy_text, an index below 1 is not moved to 1: the text stays as it was.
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
        std::u16string text = c.text;
        delete_text(text, c.index, c.count);
        EXPECT_EQ(text, c.expected) << c.index << "," << c.count;
    }
}

TEST(Text, TrimRemovesOnlyCodesUpTo32) {
    // The literal is split because a hex escape takes every hex digit that follows, so the "a"
    // would join \x1F.
    EXPECT_EQ(trim_text(u" \t\r\n\x1F"
                        u"a b\x01 "),
              u"a b");
    EXPECT_EQ(trim_text(u"\u00A0a\u00A0"), u"\u00A0a\u00A0"); // no-break space stays
    EXPECT_EQ(trim_text(u"\u2003a"), u"\u2003a");
    EXPECT_EQ(trim_text(u" \t "), u"");
    EXPECT_EQ(trim_text(u""), u"");
}

TEST(Text, DigitValueAcceptsOnlyOneAsciiDigit) {
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        EXPECT_EQ(digit_value(std::u16string(1, c)), c - u'0');
    }
    for (const std::u16string bad : {u"", u" ", u"a", u"-", u"+", u"12", u"\u0663", u"\uFF11"}) {
        EXPECT_THROW(digit_value(bad), ConversionError) << korvath::platform::to_utf8(bad);
    }
}

TEST(Text, ConversionErrorNamesTheCharacter) {
    try {
        digit_value(u"x");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("\u201Ex\u201D"), std::string::npos) << e.what();
    }
}

TEST(Text, DecimalText) {
    EXPECT_EQ(decimal_text(0), u"0");
    EXPECT_EQ(decimal_text(-12), u"-12");
    // Larger than 32 bits can hold, so a narrower parameter would fail here.
    EXPECT_EQ(decimal_text(30000000000), u"30000000000");
}
