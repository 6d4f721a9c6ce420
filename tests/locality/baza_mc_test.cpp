/*
 * Checks how the locality file MCdb.csv is split into fields, loaded into a Baza_MC table and
 * searched by key. The Load tests write the file's bytes to a temporary folder, call Wczytaj_baze
 * and then inspect slots, lookups and the progress, notices and log of a fake window. Line i after
 * the header belongs in slot i, counted from 1, and a lookup returns that slot number or 0. The
 * Split tests call split_fields directly, without a file or a table.
 */
#include "locality/baza_mc.h"

#include "core/errors.h"
#include "text/cp1250.h"

#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace korvath;
using korvath::testing::FakeWindow;
using korvath::testing::TempDir;

namespace {

using Fields = std::array<std::u16string_view, 9>;

// A table is 66 MB; tests share one per test to keep the suite light.
class Load : public ::testing::Test {
protected:
    // Returns the loader's own result, the number of records in the file, which can be larger than
    // the number stored. Writing again replaces the previous file.
    std::size_t load(std::string_view bytes) {
        dir.write("MCdb.csv", bytes);
        return Wczytaj_baze(table, dir.path(), window);
    }
    // The index follows the column order of the file, 0 for the key up to 8 for rodzaj, with
    // mieszkancow before it. It isn't checked, so keep it within 0 to 8.
    std::string_view field(int slot, int which) const {
        const auto& r = table.record(slot);
        const std::string_view all[] = {
            r.mc.bytes(),          r.kod_pocztowy.bytes(), r.poczta.bytes(),
            r.miasto.bytes(),      r.gmina.bytes(),        r.powiat.bytes(),
            r.wojewodztwo.bytes(), r.mieszkancow.bytes(),  r.rodzaj.bytes()};
        return all[which];
    }
    bool slot_empty(int slot) const {
        for (int i = 0; i < 9; ++i) {
            if (!field(slot, i).empty()) {
                return false;
            }
        }
        return true;
    }

    TempDir dir;
    FakeWindow window;
    Baza_MC table;
};

// Row n, counted from 1, has the key first_key + n - 1, so by default slot 250 holds 100249. The
// byte B6 is a Windows-1250 letter, which makes the text invalid as UTF-8.
std::string data_lines(int count, int first_key = 100000) {
    std::string text = "mc;kod;poczta;miasto;gmina;powiat;woj;mieszk;rodzaj\r\n";
    for (int i = 0; i < count; ++i) {
        text += std::to_string(first_key + i) + ";00-001;P;M;G;Pw;W;10;wie\xB6\r\n";
    }
    return text;
}

} // namespace

struct SplitCase {
    const char* name;
    std::u16string line;
    // The expected fields are views into string literals, which live as long as the program, so
    // the cases can be copied freely.
    Fields fields;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

// The same line as text and as Windows-1250 bytes gives the same fields.
TEST_P(Split, GivesTheNineFields) {
    EXPECT_EQ(split_fields(GetParam().line), GetParam().fields);
    // The bytes need a named variable because the fields returned below are views into them.
    const std::string bytes = text::cp1250_encode(GetParam().line);
    const std::array<std::string_view, 9> fields = split_fields(bytes);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fields[i], text::cp1250_encode(GetParam().fields[i])) << i;
    }
}

// The text after the last separator goes to the ninth field, however few there are: with two
// separators, fields three to eight stay empty. After eight separators the splitting stops, so
// "i;j" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(SplitCase{"EightSeparators",
                                u"A;B;C;D;E;F;G;H;I",
                                {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"}},
                      SplitCase{"MoreSeparatorsStayInTheLastField",
                                u"a;b;c;d;e;f;g;h;i;j",
                                {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i;j"}},
                      SplitCase{"TwoSeparators",
                                u"123456;31-042;Kraków",
                                {u"123456", u"31-042", u"", u"", u"", u"", u"", u"", u"Kraków"}},
                      SplitCase{"NoSeparator",
                                u"  tylko tekst ",
                                {u"", u"", u"", u"", u"", u"", u"", u"", u"tylko tekst"}},
                      SplitCase{"EmptyLine", u"", {}},
                      SplitCase{"TrimsControlsButNotNoBreakSpace",
                                u" 123456\t;\u00A0x\u00A0 ;;;;;;;\x01z\x1F",
                                {u"123456", u"\u00A0x\u00A0", u"", u"", u"", u"", u"", u"", u"z"}},
                      SplitCase{"QuotesAreOrdinary",
                                u"\"1\";\"a;b\"",
                                {u"\"1\"", u"\"a", u"", u"", u"", u"", u"", u"", u"b\""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Load, OneLineOfNineFieldsFillsSlotOne) {
    load("naglowek\r\nA;B;C;D;E;F;G;H;I\r\n");
    const char* expected[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(field(1, i), expected[i]) << i;
    }
    EXPECT_TRUE(slot_empty(2));
    EXPECT_EQ(window.progress_max, 1);
    EXPECT_EQ(window.progress_position, 1);
    EXPECT_EQ(table.Szukaj_rekordu(u"A"), 1);
}

TEST_F(Load, FieldsAreStoredAsWindows1250AndCutToCapacity) {
    const std::string poczta(250, 'x');
    // The file isn't valid UTF-8, so its bytes are taken as Windows-1250. The first two fields
    // hold 10 bytes and the third 200, so the eleven-digit key loses its last digit and can then
    // be found only in its shortened form.
    load("h\r\n12345678901;31-042;" + poczta + ";Krak\xF3w;Gmina Za\xBF\xF3\xB3\xE6\r\n" +
         "123456;" + std::string(15, '9') + ";\r\n");
    EXPECT_EQ(field(1, 0), "1234567890");
    EXPECT_EQ(field(1, 2), std::string(200, 'x'));
    EXPECT_EQ(field(1, 3), "Krak\xF3w");
    EXPECT_EQ(field(1, 8), "Gmina Za\xBF\xF3\xB3\xE6"); // the rest after the last ';'
    EXPECT_EQ(field(2, 1), std::string(10, '9'));
    EXPECT_EQ(table.Szukaj_rekordu(u"123456"), 2);
    EXPECT_EQ(table.Szukaj_rekordu(u"12345678901"), 0);
    EXPECT_EQ(table.Szukaj_rekordu(u"1234567890"), 1);
}

TEST_F(Load, FirstOfDuplicateKeysWinsAndLookupIsExact) {
    std::string text = "h\r\n";
    for (int line = 1; line <= 10; ++line) {
        text += (line == 5 || line == 9 ? "222222" : std::to_string(300000 + line)) + ";x\r\n";
    }
    load(text);
    EXPECT_EQ(table.Szukaj_rekordu(u"222222"), 5);
    EXPECT_EQ(table.Szukaj_rekordu(u"300003"), 3);
    // The searched key isn't trimmed, and a shorter key doesn't match as a prefix.
    EXPECT_EQ(table.Szukaj_rekordu(u" 222222"), 0);
    EXPECT_EQ(table.Szukaj_rekordu(u"22222"), 0);
    EXPECT_EQ(table.Szukaj_rekordu(u"999999"), 0);
    // Ten lines fill slots 1 to 10, which leaves 11 as the first unused one.
    EXPECT_EQ(table.Szukaj_rekordu(u""), 11); // lowest slot with an empty key
}

TEST_F(Load, LineIFillsSlotIWhateverTheBreaks) {
    // Empty line 2 keeps line 3 in slot 3; LF CR makes an empty line 5; the final double break
    // fills one more slot with empty fields.
    load("h\r\n111111;a\r\n\r\n333333;c\r444444;d\n\r555555;e\r\n\r\n");
    EXPECT_EQ(table.Szukaj_rekordu(u"111111"), 1);
    EXPECT_TRUE(slot_empty(2));
    EXPECT_EQ(table.Szukaj_rekordu(u"333333"), 3);
    EXPECT_EQ(table.Szukaj_rekordu(u"444444"), 4);
    EXPECT_TRUE(slot_empty(5));
    EXPECT_EQ(table.Szukaj_rekordu(u"555555"), 6);
    // Seven lines follow the header: four with a key and three empty ones, at 2, 5 and 7.
    EXPECT_EQ(window.progress_max, 7);
}

TEST_F(Load, NulEndsTheFile) {
    // The length has to be given because a plain C string would end at the embedded NUL. The 27
    // bytes include a second record, which must not be loaded.
    load(std::string("h\r\n111111;ab\0cd\r\n222222;x\r\n", 27));
    EXPECT_EQ(field(1, 8), "ab");
    EXPECT_EQ(table.Szukaj_rekordu(u"222222"), 0);
    EXPECT_EQ(window.progress_max, 1);
}

TEST_F(Load, Utf8FileWithMark) {
    load("\xEF\xBB\xBFh\r\n123456;31-042;Łódź\r\n");
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(field(1, 8), "\xA3\xF3"
                           "d\x9F");
}

TEST_F(Load, ProgressMovesEveryHundredRecordsWithEventsProcessed) {
    load(data_lines(250));
    // The start, each full hundred and the final count. Events are processed at 100 and 200 but
    // not at the closing step, hence two.
    EXPECT_EQ(window.positions, (std::vector<int>{0, 100, 200, 250}));
    EXPECT_EQ(window.progress_max, 250);
    EXPECT_EQ(window.events_processed, 2);
    EXPECT_EQ(table.Szukaj_rekordu(u"100249"), 250);
}

TEST_F(Load, HeaderOnlyFileLoadsNothing) {
    // A header alone is a valid file with zero records: no error, no notice, and a progress
    // maximum of 0.
    EXPECT_EQ(load("mc;kod\r\n"), 0u);
    EXPECT_TRUE(window.notices.empty());
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(window.progress_max, 0);
    EXPECT_EQ(window.progress_position, 0);
    EXPECT_TRUE(slot_empty(1));
}

TEST_F(Load, FileWithoutLinesIsARangeErrorAfterPositionZero) {
    // Each of these inputs comes to no lines: nothing at all, a bare byte order mark, a mark
    // followed by invalid UTF-8, and a NUL as the first byte.
    for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF"),
                                     std::string("\xEF\xBB\xBF"
                                                 "a\xFF"),
                                     std::string("\0h\r\nx;y", 7)}) {
        FakeWindow fresh;
        dir.write("MCdb.csv", bytes);
        EXPECT_THROW(Wczytaj_baze(table, dir.path(), fresh), core::ProgressRangeError);
        EXPECT_EQ(fresh.positions, std::vector<int>{0});
        EXPECT_EQ(fresh.progress_max, 100);
    }
    EXPECT_TRUE(slot_empty(1));
    EXPECT_EQ(table.Szukaj_rekordu(u""), 1);
}

TEST_F(Load, MissingFileOrFolderShowsTheNoticeAndLeavesTheTableEmpty) {
    // The second pass puts a folder where the file should be and expects the same answer: a notice
    // and a result of 0 instead of an exception, before any progress is shown.
    for (const bool folder : {false, true}) {
        FakeWindow fresh;
        if (folder) {
            std::filesystem::create_directory(dir / "MCdb.csv");
        }
        EXPECT_EQ(Wczytaj_baze(table, dir.path(), fresh), 0u);
        EXPECT_EQ(fresh.notices, std::vector<std::u16string>{
                                     u"Brak pliku MCdb.csv!\rProgram nie może działać poprawnie!"});
        EXPECT_TRUE(fresh.positions.empty());
        EXPECT_EQ(table.Szukaj_rekordu(u"123456"), 0);
    }
}

TEST_F(Load, MoreThanTheTableHoldsStoresTheFirst70000AndSaysSo) {
    // The result counts the 70005 lines of the file, not the 70000 stored. Keys start at 100000,
    // so 169999 falls in the last slot and 170000 is the first one left out.
    EXPECT_EQ(load(data_lines(kTableSize + 5)), static_cast<std::size_t>(kTableSize + 5));
    EXPECT_EQ(window.log, std::vector<std::u16string>{std::u16string(kTruncationWarning)});
    EXPECT_EQ(table.Szukaj_rekordu(u"100000"), 1);
    EXPECT_EQ(table.Szukaj_rekordu(u"169999"), kTableSize);
    EXPECT_EQ(table.Szukaj_rekordu(u"170000"), 0);
    EXPECT_EQ(window.progress_position, window.progress_max);
    EXPECT_EQ(kTruncationWarning,
              u"Uwaga: MCdb.csv zawiera więcej niż 70000 rekordów - wczytano pierwsze 70000.");
}

TEST_F(Load, ExactlyFullTableIsNotCut) {
    // The boundary case: the last slot is used and no warning may appear.
    EXPECT_EQ(load(data_lines(kTableSize)), static_cast<std::size_t>(kTableSize));
    EXPECT_TRUE(window.log.empty());
    EXPECT_EQ(table.Szukaj_rekordu(u"169999"), kTableSize);
}

TEST(Lookup, EmptyTableFindsOnlyTheEmptyKey) {
    const Baza_MC table;
    // Slots are numbered from 1, which leaves 0 free to mean not found. An unused slot has an
    // empty key, so searching for one finds the first slot.
    EXPECT_EQ(table.Szukaj_rekordu(u""), 1);
    EXPECT_EQ(table.Szukaj_rekordu(u"123456"), 0);
}
