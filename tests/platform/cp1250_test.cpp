#include "platform/cp1250.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <string>

using namespace korvath::platform;

namespace {

bool unassigned(unsigned byte) {
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

} // namespace

// The hand-written table must agree with ICU's own Windows-1250 converter on every assigned byte.
TEST(Cp1250, DecodingAgreesWithIcuOnEveryAssignedByte) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> icu(ucnv_open("windows-1250", &status),
                                                           &ucnv_close);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    for (unsigned byte = 0; byte < 256; ++byte) {
        if (unassigned(byte)) {
            EXPECT_EQ(cp1250_decode_byte(static_cast<unsigned char>(byte)), char16_t(byte));
            continue;
        }
        const char in = static_cast<char>(byte);
        UChar out[4] = {};
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(icu.get(), out, 4, &in, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << byte;
        ASSERT_EQ(n, 1) << byte;
        EXPECT_EQ(cp1250_decode_byte(static_cast<unsigned char>(byte)), char16_t(out[0]))
            << "byte " << byte;
    }
}

TEST(Cp1250, EveryByteSurvivesDecodeThenEncode) {
    std::string all;
    for (unsigned byte = 0; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    const std::u16string text = cp1250_decode(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(cp1250_encode(text), all);
}

struct EncodeCase {
    std::u16string text;
    std::string bytes;
};

class Cp1250Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Cp1250Encode, GivesTheExpectedBytes) {
    EXPECT_EQ(cp1250_encode(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp1250Encode,
    ::testing::Values(
        EncodeCase{u"Zażółć gęślą jaźń", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
        EncodeCase{u"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1"},
        EncodeCase{u"\u20AC\u201E\u201D\u2013", "\x80\x84\x94\x96"},
        // Look-alikes: the base letter of a canonical decomposition.
        EncodeCase{u"\u0101", "a"}, // a with macron
        EncodeCase{u"\u00F1", "n"}, // n with tilde
        EncodeCase{u"\u00C5", "A"}, // A with ring
        EncodeCase{u"\u212A", "K"}, // Kelvin sign, one code point
        EncodeCase{u"\u037E", ";"}, // Greek question mark, one code point
        EncodeCase{u"x\u0101y\u00F1z", "xayn"
                                       "z"},
        // No canonical look-alike: the default character.
        EncodeCase{u"\uFB01", "?"}, // ligature fi: compatibility only
        EncodeCase{u"\u0301", "?"}, // a combining mark alone
        EncodeCase{u"\u4E2D", "?"},
        EncodeCase{u"\U0001F600", "?"},     // a surrogate pair is one character
        EncodeCase{u"a\U0001D400b", "a?b"}, // mathematical bold A: compatibility only
        EncodeCase{std::u16string(1, char16_t(0xD800)) + u"a", "?a"}, // lone lead surrogate
        EncodeCase{u"a" + std::u16string(1, char16_t(0xDC00)), "a?"}, // lone trail surrogate
        EncodeCase{std::u16string(u"a\0b", 3), std::string("a\0b", 3)}));
