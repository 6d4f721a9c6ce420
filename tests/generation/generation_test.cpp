#include "generation/generation.h"

#include "locality/baza_mc.h"
#include "platform/errors.h"
#include "platform/path_text.h"
#include "support/crlf_lines.h"
#include "support/full_device.h"
#include "support/generation_run.h"
#include "text/cp1250.h"
#include "text/text_file.h"
#include "text/text_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace korvath {
namespace {

namespace fs = std::filesystem;
using testing::bare_area_file;
using testing::bare_rows;
using testing::crlf_lines;
using testing::kHeaderLine;
using testing::kNetia;
using testing::kOrange;
using testing::plan_text;
using testing::PlanBlock;
using testing::read_bytes;
using testing::write_bytes;

// Shared base for the tests that need one generator with its own window and folders. Tests set
// records and window fields first and call `run` afterwards, since a run reads both while it
// works.
class GenerationTest : public ::testing::Test, public testing::GenerationRun {
protected:
    // A small buffer makes every block cross several write-outs.
    GenerationTest() : GenerationRun(4096) {}

    Generation& gen() { return generation(); }

    // Replaces the plan and scans it in one go. It can be called repeatedly in a test: the output
    // folder and the window's history are kept between calls, which the tests on second runs
    // depend on.
    void run(const std::vector<PlanBlock>& blocks) {
        write_plan(blocks);
        gen().scan_plan();
    }

    // The window stores each switch of the commands as a bool, so the last entry is the current
    // state. With no entry nothing has switched them off yet, which counts as enabled.
    bool commands_enabled() const { return window.commands.empty() || window.commands.back(); }

    // The beginnings that were expanded, in order, as their log lines tell.
    std::vector<std::string> expanded() const {
        std::vector<std::string> p;
        for (const std::string& l : log()) {
            // Only expansion lines start with an arrow; element lines, area summaries and the
            // grand total are passed over.
            if (l.starts_with("-> ")) {
                EXPECT_TRUE(l.ends_with("xxx")) << l;
                // Cuts three characters from each end, the arrow with its blank and the "xxx". "->
                // 121234xxx" has 12 characters, so 12 - 6 = 6 are taken from position 3, giving
                // "121234".
                p.push_back(l.substr(3, l.size() - 6));
            }
        }
        return p;
    }
};

// ---- number elements, number parts and digit lists ----

struct ListCase {
    std::string number_element{};
    std::vector<std::string> beginnings; // handed over with six characters, in order
};

// GoogleTest finds this overload by argument type and uses it to show the parameter, so a failing
// case is named by its number element and not by a dump of the struct's bytes.
void PrintTo(const ListCase& p, std::ostream* os) {
    *os << '"' << p.number_element << '"';
}

class DigitList : public GenerationTest, public ::testing::WithParamInterface<ListCase> {};

// Checks one element three ways: by the arrow lines, by the file's bytes and by the counter. A
// beginning listed twice must therefore also appear twice in the file and be counted twice.
TEST_P(DigitList, ExpandsExactlyTheseBeginningsInOrder) {
    const ListCase& p = GetParam();
    run({{.number_element = p.number_element}});

    EXPECT_EQ(expanded(), p.beginnings);
    // Starts from a file with the header alone, which is also the full expectation for cases
    // without beginnings: the area file is opened even when the element expands to nothing.
    std::string expected = bare_area_file({});
    for (const std::string& b : p.beginnings) {
        expected += bare_rows(b);
    }
    // Comparing inside `EXPECT_TRUE` keeps a mismatch to one short message; `EXPECT_EQ` would
    // print both files with their thousands of rows.
    EXPECT_TRUE(area_file("12") == expected) << "area file differs";
    // Each beginning stands for the 1000 numbers ending in 000 to 999, so "SPQM 123(0-4)" with
    // five beginnings must count 5000.
    EXPECT_EQ(gen().Licznik_ogolny, 1000 * static_cast<std::int64_t>(p.beginnings.size()));
    ASSERT_EQ(log().front(), "12 - " + p.number_element);
}

// The area code is "12" throughout, so a beginning is "12", the digits before the bracket and one
// list entry, and it is used only if that makes six characters. A 0 at the end of a range stands
// after 9: (5-0) runs 5 to 9 and then 0, and (0-0) gives eleven beginnings with "0" both first and
// last. As the start of a range, 0 is plain zero, as in (0-4).
INSTANTIATE_TEST_SUITE_P(
    Table, DigitList,
    ::testing::Values(
        ListCase{"SPQM 1234", {"121234"}},
        ListCase{"SPQM-1234", {"121234"}}, // any separator is dropped
        ListCase{"SPQM 12345", {}},        // seven characters: ignored
        ListCase{"SPQM 123(0-4)", {"121230", "121231", "121232", "121233", "121234"}},
        ListCase{"SPQM 123(1,5-9)", {"121231", "121235", "121236", "121237", "121238", "121239"}},
        ListCase{"SPQM 123(0-3,6)", {"121230", "121231", "121232", "121233", "121236"}},
        ListCase{"SPQM 123(5-0)", {"121235", "121236", "121237", "121238", "121239", "121230"}},
        ListCase{"SPQM 123(0-0)",
                 {"121230", "121231", "121232", "121233", "121234", "121235", "121236", "121237",
                  "121238", "121239", "121230"}},
        ListCase{"SPQM 123(7-3)", {}},                    // descending: nothing
        ListCase{"SPQM 123(4,7,)", {"121234", "121237"}}, // empty last entry ignored
        ListCase{"SPQM 123(1, 2)", {"121231"}},           // " 2" is too long
        ListCase{"SPQM 123(12)", {}},
        ListCase{"SPQM 1234()", {"121234", "121234"}},  // empty list: two passes
        ListCase{"SPQM 1234(", {"121234", "121234"}},   // no ")": empty list
        ListCase{"SPQM 12)3(4)", {"1212)3", "1212)3"}}, // ")" before "(": empty list
        ListCase{"SPQM 123(4)99(5)", {"121234"}},       // text after ")" ignored
        ListCase{"SPQM 12(34)", {"121234"}}));          // entries are taken whole

// The closing tag is 8 characters long and the filler 92, so exactly 100 characters are removed
// and "(5)" joins directly to "SPQM 123". The value becomes "SPQM 123(5)" and expands to 121235.
// If the filler or the tag changes length, this sum has to be kept at 100.
TEST_F(GenerationTest, NumberElementIsCutAtTheTagPlusHundredCharacters) {
    run({
        // No closing tag: the whole rest of the line is the value.
        {.number_line = "<numer>SPQM 1234 reszta"},
        // What lies more than 100 characters behind "</numer>" stays in the value.
        {.number_line = "<numer>SPQM 123</numer>" + std::string(92, 'x') + "(5)"},
        // Without "SPQM" the element is skipped, though its area file is opened.
        {.number_element = "ABCD 1234", .area_code = "13"},
    });
    // The first element is logged but not expanded, because its value with the trailing word is
    // longer than six characters. The skipped element of area 13 leaves no line of its own, yet
    // the change of area still triggers the summary for 12.
    EXPECT_EQ(log(),
              (std::vector<std::string>{"12 - SPQM 1234 reszta", "12 - SPQM 123(5)", "-> 121235xxx",
                                        "Podsumowanie kierunku (12): 1000 numerów "
                                        "telefonów!",
                                        "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 1000"}));
    EXPECT_EQ(area_file("13"), bare_area_file({}));
}

// ---- area files and the log of a run ----

TEST_F(GenerationTest, ThreeAreasGetTheirFilesSummariesAndTotal) {
    // The third block belongs to another operator and leaves no trace: no log line, no rows, no
    // count. A summary is written when the next area begins, so it covers the blocks since the
    // last change, here 2000 for "12" and 2000 for "22". With the 1000 of "58" the total is 5000.
    run({
        {.number_element = "SPQM 1111", .area_code = "12"},
        {.number_element = "SPQM 1222", .area_code = "12"},
        {.number_element = "SPQM 5555", .area_code = "22", .operator_name = kNetia},
        {.number_element = "SPQM 333(1-2)", .area_code = "22"},
        {.number_element = "SPQM 4444", .area_code = "58"},
    });
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "12 - SPQM 1111",
                         "-> 121111xxx",
                         "12 - SPQM 1222",
                         "-> 121222xxx",
                         "Podsumowanie kierunku (12): 2000 numerów telefonów!",
                         "22 - SPQM 333(1-2)",
                         "-> 223331xxx",
                         "-> 223332xxx",
                         "Podsumowanie kierunku (22): 2000 numerów telefonów!",
                         "58 - SPQM 4444",
                         "-> 584444xxx",
                         "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 5000",
                     }));
    EXPECT_EQ(output_files(), (std::vector<std::string>{"kierunkowy_12.csv", "kierunkowy_22.csv",
                                                        "kierunkowy_58.csv"}));
    EXPECT_TRUE(area_file("22") == bare_area_file({"223331", "223332"}));
    EXPECT_EQ(window.notices, std::vector<std::u16string>{u"Plik wygenerowany poprawnie!"});
    // The commands go off once when the run starts and on once when it ends, not once per area.
    EXPECT_EQ(window.commands, (std::vector<bool>{false, true}));
    EXPECT_FALSE(gen().area_file_open());
    EXPECT_EQ(gen().Licznik_kierunku, 1000); // the last area is never summarised
}

// Old contents are dropped only the first time a run opens a file. Area 12 comes back after 22 and
// must keep its first 1000 rows, while the file for 99, which the plan never names, stays
// untouched.
TEST_F(GenerationTest, ReturningAreaIsAppendedToAndEarlierRunsAreReplaced) {
    fs::create_directory(output_folder());
    write_bytes(output_folder() / "kierunkowy_12.csv", "from an earlier run\r\n");
    write_bytes(output_folder() / "kierunkowy_99.csv", "not in this plan\r\n");

    run({
        {.number_element = "SPQM 1111", .area_code = "12"},
        {.number_element = "SPQM 2222", .area_code = "22"},
        {.number_element = "SPQM 1333", .area_code = "12"},
    });
    EXPECT_TRUE(area_file("12") == bare_area_file({"121111", "121333"}));
    EXPECT_EQ(area_file("99"), "not in this plan\r\n");
    // Each summary counts just the current stay in an area. Three log lines per stay (element,
    // expansion, summary) put the first two summaries at indexes 2 and 5.
    EXPECT_EQ(log()[2], "Podsumowanie kierunku (12): 1000 numerów telefonów!");
    EXPECT_EQ(log()[5], "Podsumowanie kierunku (22): 1000 numerów telefonów!");
    EXPECT_EQ(log().back(), "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 3000");

    // A second run starts every file anew.
    run({{.number_element = "SPQM 1444", .area_code = "12"}});
    EXPECT_TRUE(area_file("12") == bare_area_file({"121444"}));
}

// Where letter case is ignored (Windows), "1a" and "1A" name one file; elsewhere a link does the
// same. The second code must append to what the first wrote, not start the file anew.
TEST_F(GenerationTest, TwoCodesNamingOneFileShareIt) {
    fs::create_directory(output_folder());
    write_bytes(output_folder() / "kierunkowy_1a.csv", "from an earlier run\r\n");
#if !defined(_WIN32)
    // The link target is relative, so it resolves within the output folder, where the link itself
    // lies.
    fs::create_symlink("kierunkowy_1a.csv", output_folder() / "kierunkowy_1A.csv");
#endif

    run({
        {.number_element = "SPQM 1111", .area_code = "1a"},
        {.number_element = "SPQM 2222", .area_code = "1A"},
        {.number_element = "SPQM 3333", .area_code = "1a"},
    });
    EXPECT_TRUE(area_file("1a") == bare_area_file({"1a1111", "1A2222", "1a3333"}));
#if !defined(_WIN32)
    // Rows have to be written through the link. Deleting and recreating the file would replace the
    // link with a separate file and split the rows between two files.
    EXPECT_TRUE(fs::is_symlink(output_folder() / "kierunkowy_1A.csv"));
#endif
    // The log, the summaries and the counters still go by code.
    EXPECT_EQ(
        log(),
        (std::vector<std::string>{
            "1a - SPQM 1111", "-> 1a1111xxx", "Podsumowanie kierunku (1a): 1000 numerów telefonów!",
            "1A - SPQM 2222", "-> 1A2222xxx", "Podsumowanie kierunku (1A): 1000 numerów telefonów!",
            "1a - SPQM 3333", "-> 1a3333xxx", "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 3000"}));

    // The next run starts the shared file anew, once.
    run({{.number_element = "SPQM 4444", .area_code = "1A"},
         {.number_element = "SPQM 5555", .area_code = "1a"}});
    EXPECT_TRUE(area_file("1a") == bare_area_file({"1A4444", "1a5555"}));
}

// A bare "<sn>" yields an empty area code. The file name then ends right after the underscore, and
// the six characters of a beginning come from the number element alone. Both blocks share the
// empty code, so there is no change of area and no summary.
TEST_F(GenerationTest, ShortAreaCodeOpensItsFileOnce) {
    run({
        {.number_element = "SPQM 123456", .area_line = "<sn>"},
        {.number_element = "SPQM 654321", .area_line = "<sn>"},
    });
    EXPECT_EQ(output_files(), std::vector<std::string>{"kierunkowy_.csv"});
    EXPECT_TRUE(area_file("") == bare_area_file({"123456", "654321"}));
    for (const std::string& l : log()) {
        EXPECT_FALSE(l.starts_with("Podsumowanie")) << l;
    }
}

// Four blocks cover a full record, a record with empty fields, a field containing the separator,
// and no record at all. The last two record fields change places in the file: the record holds
// 769498 before "miasto", the row has "miasto" before 769498.
TEST_F(GenerationTest, RowsCarryTheStoredBytesInFileColumnOrder) {
    put_record(1, {u"121111", u"31-042", u"Kraków", u"Kraków-Śródmieście", u"Kraków", u"krakowski",
                   u"małopolskie", u"769498", u"miasto"});
    put_record(2, {u"121222", u"", u"", u"", u"", u"", u"", u"", u""});
    put_record(3, {u"121333", u"34-100", u"Wadowice", u"Wadowice", u"Wadowice", u"wadowicki",
                   u"małopolskie", u"18000", u"miasto;gmina"});
    run({{.number_element = "SPQM 1111"},
         {.number_element = "SPQM 1222"},
         {.number_element = "SPQM 1333"},
         {.number_element = "SPQM 1444"}});

    const std::string bytes = area_file("12");
    const auto lines = crlf_lines(bytes);
    ASSERT_EQ(lines.size(), 4001u);
    EXPECT_EQ(lines[0], kHeaderLine);
    EXPECT_EQ(kHeaderLine.size(), 78u);
    // Checks single bytes at fixed places: in CP1250 the Polish letters take one byte each,
    // whereas UTF-8 would need two and shift everything behind them.
    EXPECT_EQ(kHeaderLine.substr(53, 1), "\xF3");
    EXPECT_EQ(kHeaderLine.substr(74, 1), "\xF1");
    const auto cp = [](std::u16string_view t) { return text::cp1250_encode(t); };
    EXPECT_EQ(lines[1], cp(u"121111000;31-042;Kraków;Kraków-Śródmieście;Kraków;krakowski;"
                           u"małopolskie;miasto;769498"));
    EXPECT_EQ(lines[8].substr(0, 10), "121111007;");
    EXPECT_EQ(lines[43].substr(0, 10), "121111042;");
    EXPECT_EQ(lines[1000].substr(0, 10), "121111999;");
    EXPECT_EQ(lines[1001], "121222000;;;;;;;;");
    // The semicolon inside "miasto;gmina" is written as it stands, without quoting, so this row
    // splits into one column more than the others.
    EXPECT_EQ(lines[2001], cp(u"121333000;34-100;Wadowice;Wadowice;Wadowice;wadowicki;"
                              u"małopolskie;miasto;gmina;18000"));
    EXPECT_EQ(lines[3001], "121444000");
    EXPECT_EQ(lines[4000], "121444999");
    EXPECT_TRUE(bytes.ends_with("\r\n"));
}

// Rows go into the buffer as many at a time as it has room for. Whatever its size (one longest
// row, a byte more, a byte short of two rows, a size that is no whole number of rows, the
// program's own), the file holds every row whole and in order.
TEST(GenerationBuffer, EveryBufferSizeGivesTheSameFile) {
    const std::string tail = text::cp1250_encode(
        u";31-042;Kraków;Kraków-Śródmieście;Kraków;krakowski;małopolskie;miasto;769498\r\n");
    std::string expected = kHeaderLine + "\r\n";
    for (int i = 0; i < 1000; ++i) {
        expected += "121111";
        // Writes i with three digits: 42 gives '0', '4', '2'.
        expected += static_cast<char>('0' + i / 100);
        expected += static_cast<char>('0' + i / 10 % 10);
        expected += static_cast<char>('0' + i % 10);
        expected += tail;
    }
    expected += bare_rows("121444");
    // Nine digits plus the 78-byte tail, line end included, make 87 bytes. The sizes tried are
    // thus 87, 88, 173, 4099 and 1048576; at 173 a second long row misses its place by one byte.
    const std::size_t longest = 9 + tail.size();
    for (const std::size_t size :
         {longest, longest + 1, 2 * longest - 1, std::size_t{4099}, std::size_t{1} << 20}) {
        SCOPED_TRACE(size);
        testing::GenerationRun run(size);
        run.put_record(1, {u"121111", u"31-042", u"Kraków", u"Kraków-Śródmieście", u"Kraków",
                           u"krakowski", u"małopolskie", u"769498", u"miasto"});
        run.write_plan({{.number_element = "SPQM 1111"}, {.number_element = "SPQM 1444"}});
        run.generation().scan_plan();
        EXPECT_TRUE(run.area_file("12") == expected) << "area file differs";
        EXPECT_EQ(run.generation().Licznik_ogolny, 2000);
    }
}

// The filter and the operator are changed from inside the run, through the callback that fires
// while events are processed. A generator that copied these settings at the start would expand
// 121555 and miss 121777.
TEST_F(GenerationTest, SwitchAndOperatorAreReadAgainForEveryLine) {
    put_record(1, {u"121111", u"31-042", u"A", u"B", u"C", u"D", u"E", u"1", u"wieś"});
    window.only_matched_flag = true;
    // Once the second Orange block is done, the user switches the filter off and picks Netia.
    window.on_events = [this] {
        if (!window.log.empty() && window.log.back() == u"-> 121333xxx") {
            window.only_matched_flag = false;
            window.operator_name = u"Netia S.A.";
        }
    };
    run({
        {.number_element = "SPQM 1111"}, // record: written
        {.number_element = "SPQM 1333"}, // no record, filter on: counted only
        {.number_element = "SPQM 1555"}, // Orange, no longer chosen
        {.number_element = "SPQM 1777",
         .operator_name = kNetia}, // no record, filter off: written bare
    });
    const auto lines = crlf_lines(area_file("12"));
    // Three blocks are counted but only two reach the file: 1 + 2 x 1000 lines, against a counter
    // of 3000. The counter follows expanded numbers, not written rows.
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_TRUE(lines[1].starts_with("121111000;31-042;"));
    EXPECT_EQ(lines[1001], "121777000");
    EXPECT_EQ(expanded(), (std::vector<std::string>{"121111", "121333", "121777"}));
    EXPECT_EQ(gen().Licznik_ogolny, 3000);
}

TEST_F(GenerationTest, AreaWhoseBlocksAllLackRecordsHoldsOnlyTheHeader) {
    window.only_matched_flag = true;
    run({{.number_element = "SPQM 1111"}, {.number_element = "SPQM 2222", .area_code = "22"}});
    EXPECT_EQ(area_file("12"), bare_area_file({}));
    EXPECT_EQ(area_file("22"), bare_area_file({}));
    EXPECT_EQ(log().back(), "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 2000");
}

// Runs with an operator name that differs from the plan's by letter case, an outer blank or a
// missing ending. The comparison is exact, so none of them may match.
class NoMatch : public GenerationTest, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(NoMatch, TouchesNoFileAndEndsNormally) {
    window.operator_name = GetParam();
    fs::create_directory(output_folder());
    // The earlier file must survive: files are replaced when a matching block opens them, not when
    // a run starts.
    write_bytes(output_folder() / "kierunkowy_12.csv", "earlier\r\n");
    const std::vector<PlanBlock> blocks = {
        {.number_element = "SPQM 1111"}, {.number_element = "SPQM 2222", .operator_name = kNetia}};
    for (int round = 0; round < 2; ++round) {
        run(blocks);
    }
    EXPECT_EQ(area_file("12"), "earlier\r\n");
    EXPECT_EQ(output_files(), std::vector<std::string>{"kierunkowy_12.csv"});
    EXPECT_EQ(log(), (std::vector<std::string>{"WSZYSTKICH WYGENEROWANYCH NUMERÓW: 0",
                                               "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 0"}));
    EXPECT_EQ(window.notices.size(), 2u);
    EXPECT_EQ(window.commands, (std::vector<bool>{false, true, false, true}));
    // Two blocks of eight lines and three further lines make 19. Progress counts from 0 and so
    // ends at 18, and the two rounds process events 2 x (19 + 2) = 42 times.
    const int plan_lines = 2 + 8 * 2 + 1;
    EXPECT_EQ(window.progress_max, plan_lines - 1);
    EXPECT_EQ(window.progress_position, plan_lines - 1);
    EXPECT_EQ(window.events_processed,
              2 * (plan_lines + 2)); // after every line, and around the run
}

INSTANTIATE_TEST_SUITE_P(Operator, NoMatch,
                         ::testing::Values(u"Plus", u"orange polska s.a.", u" Orange Polska S.A.",
                                           u"Orange Polska S.A. ", u"Orange"));

// ---- failures: the run stops where it stood, keeps what it wrote, commands stay off ----

class Failure : public GenerationTest {
protected:
    // Runs a plan given as raw bytes, so that malformed ones can be used, and returns a copy of
    // the caught error for further checks. An exception of another type passes through and fails
    // the test. It expects a window without notices or a grand total, so it can't follow a
    // successful run in the same test.
    template <class E> E run_failing(const std::string& plan_bytes) {
        write_plan(plan_bytes);
        try {
            gen().scan_plan();
        } catch (const E& e) {
            EXPECT_FALSE(commands_enabled());
            EXPECT_TRUE(window.notices.empty());
            EXPECT_FALSE(gen().area_file_open());
            for (const std::string& l : log()) {
                EXPECT_FALSE(l.starts_with("WSZYSTKICH")) << l;
            }
            return e;
        }
        ADD_FAILURE() << "no error of the expected type";
        // There is no error object to return here, so throwing is the way out of a function that
        // must return an E.
        throw std::logic_error("no error");
    }
};

// Calls `scan_plan` directly because `run_failing` would write the plan first. The output folder
// exists afterwards, so it is created before the plan is opened.
TEST_F(Failure, MissingPlan) {
    try {
        gen().scan_plan();
        FAIL() << "no error";
    } catch (const platform::FileOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("T1-PSTN.xml"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(commands_enabled());
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(fs::is_directory(output_folder()));
}

TEST_F(Failure, PlanWithoutLines) {
    // A UTF-8 byte order mark with nothing behind it counts as a plan without lines, just like an
    // empty file.
    for (const std::string& text : {std::string(), std::string("\xEF\xBB\xBF")}) {
        run_failing<core::ProgressRangeError>(text);
    }
    EXPECT_TRUE(window.log.empty());
}

TEST_F(Failure, OperatorOnLineZeroOrOneOpensNoFile) {
    run_failing<text::ListIndexError>("<operator>Orange Polska S.A.</operator>\r\n");
    run_failing<text::ListIndexError>("x\r\n<operator>Orange Polska S.A.</operator>\r\n");
    EXPECT_TRUE(output_files().empty());
}

TEST_F(Failure, OperatorOnLinesTwoToFourLeavesTheOpenedFileWithItsHeader) {
    for (const std::string lead : {"", "a\r\n", "a\r\nb\r\n"}) {
        fs::remove_all(output_folder());
        run_failing<text::ListIndexError>(
            lead + "<sn>12</sn>\r\nx\r\n<operator>Orange Polska S.A.</operator>\r\n");
        EXPECT_EQ(area_file("12"), bare_area_file({}));
    }
}

// Ends of a range are converted to numbers, and even a blank before a digit is refused there. An
// entry without a hyphen is merely appended, which is why ", 2" in the table above is ignored
// while ", 5-7" here ends the run. Rows already in the buffer must still reach the file: 121111
// and 121231, 2000 in all.
TEST_F(Failure, BadRangeStopsAfterEarlierEntriesWereWritten) {
    for (const std::string list : {"1,x-3", "1, 5-7", "1,5-", "1,5-a"}) {
        window.log.clear();
        const auto e = run_failing<text::ConversionError>(plan_text(
            {{.number_element = "SPQM 1111"}, {.number_element = "SPQM 123(" + list + ")"}}));
        EXPECT_TRUE(area_file("12") == bare_area_file({"121111", "121231"})) << list;
        EXPECT_EQ(log().back(), "-> 121231xxx");
        EXPECT_EQ(gen().Licznik_ogolny, 2000);
    }
}

TEST_F(Failure, OutputFolderThatCannotBeMade) {
    write_bytes(output_folder(), "a file where the folder belongs");
    // The error names the folder and why it could not be made, not the area file's missing folder.
    const auto e =
        run_failing<platform::FolderCreateError>(plan_text({{.number_element = "SPQM 1111"}}));
    EXPECT_NE(e.code(), 0);
    // This code would come from going on to open an area file below something that isn't a folder,
    // and would hide the real cause.
    EXPECT_NE(e.code(), platform::error_codes::kNotAFolder);
    const std::string message = e.what();
    EXPECT_TRUE(message.starts_with("Nie można utworzyć folderu \u201E" +
                                    platform::path_utf8(output_folder()) +
                                    "\u201D: " + platform::system_reason(e.code())))
        << message;
    EXPECT_EQ(read_bytes(output_folder()), "a file where the folder belongs");
    EXPECT_TRUE(window.log.empty());
}

#if !defined(_WIN32) // a full-disk device
// The area file is a link to a device that accepts opening but refuses data. The header with its
// line end takes 80 of the 4096 bytes, leaving 4016 for at most 365 bare rows before the first
// write-out fails.
TEST_F(Failure, FailedWriteCountsOnlyRowsThatReachedTheBuffer) {
    fs::create_directory(output_folder());
    const korvath::testing::FullDevice device(dir.path());
    if (!device.available()) {
        GTEST_SKIP() << device.why_not();
    }
    fs::create_symlink(device.path(), output_folder() / "kierunkowy_12.csv");
    const auto e = run_failing<platform::IoError>(plan_text({{.number_element = "SPQM 1111"}}));
    EXPECT_EQ(e.code(), ENOSPC);
    // A 4096-byte buffer holds the header and some rows of 11 bytes, never the whole block.
    EXPECT_GT(gen().Licznik_ogolny, 0);
    EXPECT_LT(gen().Licznik_ogolny, 1000);
    EXPECT_EQ(gen().Licznik_kierunku, gen().Licznik_ogolny);
}
#endif

// Each code holds a character that would change the path or is not allowed in Windows file names,
// placed before or after the digit in turn. What the first block wrote has to stay complete.
TEST_F(Failure, UnsafeAreaCodeStopsBeforeItsFileIsOpened) {
    for (const std::string code : {"1/", "\\1", "<1", "1>", "1:", "\"1", "1|", "?1", "1*", "1\t"}) {
        fs::remove_all(output_folder());
        window.log.clear();
        const std::string text = plan_text({{.number_element = "SPQM 1111", .area_code = "12"},
                                            {.number_element = "SPQM 2222", .area_code = code}});
        const auto e = run_failing<UnsafeAreaCodeError>(text);
        // The second block's operator line is line 16 counted from 0.
        EXPECT_EQ(std::string(e.what()),
                  "Niedozwolony numer kierunkowy „" + code + "” w wierszu 17 pliku T1-PSTN.xml");
        EXPECT_EQ(output_files(), std::vector<std::string>{"kierunkowy_12.csv"}) << code;
        EXPECT_TRUE(area_file("12") == bare_area_file({"121111"}));
        EXPECT_EQ(log(), (std::vector<std::string>{"12 - SPQM 1111", "-> 121111xxx"}));
    }
}

// A plan in UTF-16 can give an area code with half a surrogate pair, which no file name can
// hold; a whole pair is an ordinary character.
TEST_F(Failure, HalfSurrogateInAreaCodeStopsTheRun) {
    // Builds little-endian UTF-16: the byte order mark FF FE, then the low byte of each unit
    // before the high one, so 0xD800 becomes 00 D8.
    const auto utf16 = [](const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (const char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    };
    const auto plan16 = [](const std::u16string& code) {
        return u"<plan>\r\n<numer>SPQM 1111</numer>\r\n\r\n<sn>" + code +
               u"</sn>\r\n\r\n<operator>Orange Polska S.A.</operator>\r\n";
    };
    // One code ends in a lone high half, the other begins with a lone low half, so both directions
    // of a broken pair are tried.
    for (const std::u16string& code :
         {std::u16string{u'1', char16_t(0xD800)}, std::u16string{char16_t(0xDC00), u'1'}}) {
        fs::remove_all(output_folder());
        run_failing<UnsafeAreaCodeError>(utf16(plan16(code)));
        EXPECT_FALSE(fs::exists(output_folder()) && !fs::is_empty(output_folder()));
    }
    fs::remove_all(output_folder());
    // The valid pair comes last because a completed run leaves a notice and a grand total, which
    // `run_failing` would report as failures.
    write_plan(utf16(plan16(u"\U0001F600")));
    gen().scan_plan();
    EXPECT_EQ(output_files(), std::vector<std::string>{"kierunkowy_\U0001F600.csv"});
}

// The blank counts as a character of the beginning: "1 " and "1111" together make the six that are
// needed, and the blank is kept in both the file name and the rows.
TEST_F(GenerationTest, BlanksInAreaCodeAreAllowed) {
    run({{.number_element = "SPQM 1111", .area_code = "1 "}});
    EXPECT_EQ(output_files(), std::vector<std::string>{"kierunkowy_1 .csv"});
    EXPECT_TRUE(area_file("1 ") == bare_area_file({"1 1111"}));
}

} // namespace
} // namespace korvath
