/*
 * Writes each case's bytes to a temporary file, reads them back with read_text_lines and compares
 * the resulting lines with the expected ones. Cases classed as Windows-1250 take a second route,
 * in which the raw bytes are split with line_stretches and decoded line by line, and must give the
 * same answer. The remaining tests cover paths that cannot be opened and indexes outside a
 * LineList.
 */
#include "platform/errors.h"
#include "text/cp1250.h"
#include "text/text_file.h"

#include "support/error_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace korvath::text;
using namespace korvath::platform;
using korvath::testing::TempDir;

namespace {

struct LinesCase {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters and digits.
    const char* name;
    std::string bytes;
    // Lines without their breaks. An empty list means no line at all, which differs from {u""},
    // one empty line.
    std::vector<std::u16string> lines;
};

// Takes the length from the compiler, so "a\0b" keeps its three bytes; a conversion from a plain
// pointer would stop at the first NUL.
std::string operator""_b(const char* s, std::size_t n) {
    return std::string(s, n);
}

} // namespace

class ReadLines : public ::testing::TestWithParam<LinesCase> {};

// Windows-1250 bytes, split without decoding, give the same lines.
TEST_P(ReadLines, SplitsDecodedTextAsExpected) {
    TempDir dir;
    const auto file = dir.write("f.txt", GetParam().bytes);
    const LineList list = read_text_lines(file);
    std::vector<std::u16string> got;
    for (std::size_t i = 0; i < list.size(); ++i) {
        got.emplace_back(list.at(static_cast<std::int64_t>(i)));
    }
    EXPECT_EQ(got, GetParam().lines);

    // In Windows-1250 each character is one byte, so breaks can be found before decoding. In
    // UTF-16 the same byte values may be half of another character.
    if (encoding_of(GetParam().bytes) == TextEncoding::kWindows1250) {
        // The cut at the NUL comes before the split: of "a\0b\r\nc" only "a" may remain, or "c"
        // would appear as a line.
        const std::string_view bytes = up_to_nul(GetParam().bytes);
        std::vector<std::u16string> from_bytes;
        for (const LineStretch line : line_stretches(bytes)) {
            from_bytes.push_back(cp1250_decode(bytes.substr(line.start, line.length)));
        }
        EXPECT_EQ(from_bytes, GetParam().lines);
    }
}

// The cases fix these rules: CR, LF and the pair CR LF each end a line, so LF CR is two breaks; a
// break at the very end adds no line; the first NUL ends the text; and after a UTF-8 mark one
// invalid sequence empties the whole list, even when it stands behind a NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLines,
    ::testing::Values(
        LinesCase{"CrLf", "a\r\nb"_b, {u"a", u"b"}},
        LinesCase{"MixedBreaks", "a\rb\nc\r\nd"_b, {u"a", u"b", u"c", u"d"}},
        LinesCase{"LfCrIsTwoBreaks", "a\n\rb"_b, {u"a", u"", u"b"}},
        LinesCase{"FinalBreakAddsNoLine", "a\r\n"_b, {u"a"}},
        LinesCase{"TwoFinalBreaksAddOneEmptyLine", "a\r\n\r\n"_b, {u"a", u""}},
        LinesCase{"EmptyFile", ""_b, {}}, LinesCase{"OnlyABreak", "\r\n"_b, {u""}},
        LinesCase{"BlanksKept", "  a \t\r\n"_b, {u"  a \t"}},
        LinesCase{"BreaksAtEveryPlaceOfAWord",
                  "0123456\r\n89abcdef\n\r0123456789abcdefghi\r\r\n\n0123\x0E\x0D\x0C\x0A\x0B"_b,
                  {u"0123456", u"89abcdef", u"", u"0123456789abcdefghi", u"", u"", u"0123\x0E",
                   u"\x0C", u"\x0B"}},
        LinesCase{"NulEndsTheText", "a\0b\r\nc"_b, {u"a"}}, LinesCase{"LeadingNul", "\0abc"_b, {}},
        LinesCase{"Windows1250",
                  "\xB9\x9C\xBF\r\n\xA3\xF3"
                  "d\xBE"_b,
                  {u"ąśż", u"Łódľ"}},
        LinesCase{"OtherSeparatorsAreCharacters",
                  "a\x0B"
                  "b\x0C"
                  "c"_b,
                  {u"a\vb\fc"}},
        LinesCase{"Utf8Mark", "\xEF\xBB\xBFza\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"_b, {u"zażółć"}},
        LinesCase{"Utf8MarkKeepsNelAndLineSeparator",
                  "\xEF\xBB\xBF"
                  "a\xC2\x85"
                  "b\xE2\x80\xA8"
                  "c"_b,
                  {u"a\u0085b\u2028c"}},
        LinesCase{"Utf8MarkAlone", "\xEF\xBB\xBF"_b, {}},
        LinesCase{"InvalidUtf8GivesNoText", "\xEF\xBB\xBFok\r\nbad\xC3"_b, {}},
        LinesCase{"InvalidUtf8AfterNulStillGivesNoText",
                  "\xEF\xBB\xBF"
                  "a\0b\xFF"_b,
                  {}},
        LinesCase{"EncodedSurrogateIsInvalid",
                  "\xEF\xBB\xBF"
                  "a\xED\xA0\x80"_b,
                  {}},
        LinesCase{"Utf16Le",
                  "\xFF\xFE"
                  "a\0\r\0\n\0\x05\x01"_b,
                  {u"a", u"ą"}},
        LinesCase{"Utf16Be", "\xFE\xFF\0a\0\n\0b"_b, {u"a", u"b"}},
        LinesCase{"Utf16OddByteDropped",
                  "\xFF\xFE"
                  "a\0b"_b,
                  {u"a"}},
        LinesCase{"Utf16Nul",
                  "\xFF\xFE"
                  "a\0\0\0b\0"_b,
                  {u"a"}},
        LinesCase{"PartialMarkIsCodePageText",
                  "\xEF\xBB"
                  "a"_b,
                  {u"ď»a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLinesErrors, MissingFileNamesPathAndReason) {
    TempDir dir;
    const auto file = dir / "brak.xml";
    try {
        read_text_lines(file);
        // Without this a read that does not throw would pass, since the checks stand in the catch
        // block.
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.code(), error_codes::kNotFound);
        EXPECT_EQ(korvath::testing::lacks_file_and_reason(e.what(), file, error_codes::kNotFound),
                  "")
            << e.what();
    }
}

// On Linux a folder can be opened for reading and fails only when read, yet the caller must still
// get the open error.
TEST(ReadLinesErrors, FolderIsAnOpenError) {
    TempDir dir;
    std::filesystem::create_directory(dir / "T1-PSTN.xml");
    EXPECT_THROW(read_text_lines(dir / "T1-PSTN.xml"), FileOpenError);
}

TEST(LineListTest, IndexOutsideTheListIsAnIndexError) {
    // Two lines, so the valid indexes are 0 and 1, and 2 is the first one past the end.
    const LineList list(u"a\r\nb");
    EXPECT_EQ(list.at(1), u"b");
    EXPECT_THROW(list.at(-2), ListIndexError);
    EXPECT_THROW(list.at(2), ListIndexError);
    try {
        list.at(-5);
    } catch (const ListIndexError& e) {
        EXPECT_NE(std::string(e.what()).find("-5"), std::string::npos) << e.what();
    }
}
