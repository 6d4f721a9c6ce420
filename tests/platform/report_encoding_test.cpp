// The saved report's bytes: the system's ANSI code page on Windows, Windows-1250 elsewhere.
#include "platform/report_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

using namespace korvath::platform;

namespace {

// Two lines of a run log with Polish letters, one letter of no Latin code page and a CJK one.
const std::u16string kLog = u"Wczytuję bazę pomocniczą. Może to potrwać kilka minut...\r\n"
                            u"NUMERÓW: Łódź Ж 中\r\n";

#if !defined(_WIN32)

// POSIX systems have no ANSI code page: the report's encoding is chosen above the platform.
TEST(ReportEncoding, NoSystemCodePage) {
    EXPECT_EQ(encode_in_system_code_page(kLog), std::nullopt);
}

#else

const std::string kIn1250 = "Wczytuj\xEA baz\xEA pomocnicz\xB9. Mo\xBF"
                            "e to potrwa\xE6 kilka minut...\r\n"
                            "NUMER\xD3W: \xA3\xF3"
                            "d\x9F ? ?\r\n";

struct CodePageCase {
    const char* name;
    unsigned code_page;
    std::string bytes;
};

// The system's best fit: Polish letters that Windows-1252 lacks become their base letters, the
// rest its default character; UTF-8 alone begins with its mark.
const CodePageCase kCases[] = {
    {"cp1250", 1250, kIn1250},
    {"cp1252", 1252,
     "Wczytuje baze pomocnicza. Moze to potrwac kilka minut...\r\n"
     "NUMER\xD3W: L\xF3"
     "dz ? ?\r\n"},
    {"utf8", 65001,
     "\xEF\xBB\xBF"
     "Wczytuj\xC4\x99 baz\xC4\x99 pomocnicz\xC4\x85. Mo\xC5\xBC"
     "e to potrwa\xC4\x87 kilka minut...\r\n"
     "NUMER\xC3\x93W: \xC5\x81\xC3\xB3"
     "d\xC5\xBA \xD0\x96 \xE4\xB8\xAD\r\n"},
};

class ReportInCodePage : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(ReportInCodePage, GivesTheCodePagesBytes) {
    EXPECT_EQ(encode_in_code_page(kLog, GetParam().code_page), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(CodePages, ReportInCodePage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The report follows the system's ANSI code page. KORVATH_EXPECTED_ACP, where the test is run in
// a locale of a known code page, says which one that must be.
TEST(ReportEncoding, FollowsTheSystemCodePage) {
    const unsigned code_page = GetACP();
    if (const char* expected = std::getenv("KORVATH_EXPECTED_ACP")) {
        EXPECT_EQ(code_page, static_cast<unsigned>(std::atoi(expected)));
    }
    EXPECT_EQ(encode_in_system_code_page(kLog), encode_in_code_page(kLog, code_page));
    for (const CodePageCase& c : kCases) {
        if (c.code_page == code_page) {
            EXPECT_EQ(encode_in_system_code_page(kLog), c.bytes);
        }
    }
}

#endif

} // namespace
