#include "text/cp1250.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unicode/ucnv.h>
#endif

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

using namespace korvath::text;

namespace {

bool unassigned(unsigned byte) {
    return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98;
}

// The system's own Windows-1250 decoder for one byte: ICU's converter, or Windows itself.
#if defined(_WIN32)
char16_t reference_decode(unsigned char byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[4] = {};
    const int n = MultiByteToWideChar(1250, MB_ERR_INVALID_CHARS, &in, 1, out, 4);
    EXPECT_EQ(n, 1) << unsigned(byte);
    return static_cast<char16_t>(out[0]);
}
#else
char16_t reference_decode(unsigned char byte) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> icu(ucnv_open("windows-1250", &status),
                                                           &ucnv_close);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    const char in = static_cast<char>(byte);
    UChar out[4] = {};
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(icu.get(), out, 4, &in, 1, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << unsigned(byte);
    EXPECT_EQ(n, 1) << unsigned(byte);
    return out[0];
}
#endif

} // namespace

// The hand-written table must agree with the system's own Windows-1250 decoder on every assigned
// byte.
TEST(Cp1250, DecodingAgreesWithTheSystemOnEveryAssignedByte) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<unsigned char>(byte);
        if (unassigned(byte)) {
            EXPECT_EQ(cp1250_decode_byte(b), char16_t(byte));
        } else {
            EXPECT_EQ(cp1250_decode_byte(b), reference_decode(b)) << "byte " << byte;
        }
    }
}

TEST(Cp1250, EveryByteSurvivesDecodeThenEncode) {
    std::string all;
    for (unsigned byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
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

// Every character outside the code page, against the reviewed list of those with a look-alike:
// the decomposition data differs between ICU and the system's own, and must not change the bytes.
TEST(Cp1250, LookAlikesOfEveryCharacterMatchTheList) {
    std::ifstream list(KORVATH_TEXT_TEST_DATA "/cp1250_look_alikes.txt");
    ASSERT_TRUE(list) << "no look-alike list";
    std::map<char32_t, unsigned> expected;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        unsigned code = 0;
        unsigned byte = 0;
        fields >> std::hex >> code >> byte;
        expected[code] = byte;
    }

    std::map<char32_t, unsigned> actual;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::u16string text;
        if (c > 0xFFFF) {
            text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
        const std::string bytes = cp1250_encode(text);
        ASSERT_EQ(bytes.size(), 1u) << std::hex << unsigned(c);
        const auto byte = static_cast<unsigned char>(bytes[0]);
        if (byte != '?' && cp1250_decode_byte(byte) != c) {
            actual[c] = byte;
        }
    }
    for (const auto& [c, byte] : expected) {
        const auto found = actual.find(c);
        EXPECT_TRUE(found != actual.end() && found->second == byte)
            << std::hex << "U+" << unsigned(c) << ": expected " << byte << ", got "
            << (found == actual.end() ? unsigned('?') : found->second);
    }
    for (const auto& [c, byte] : actual) {
        EXPECT_TRUE(expected.count(c))
            << std::hex << "U+" << unsigned(c) << " -> " << byte << " is not in the list";
    }
}
