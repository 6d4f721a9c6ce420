// Runs the sample-data generator as a user would and reads its files the way the program does:
// the table by ";" columns, the plan by fixed line offsets around each operator line.
#include "support/crlf_lines.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using korvath::testing::read_bytes;

// Compared byte for byte with the holder in the plan, so it must match the generator's own
// constant.
const std::string kOrange = "Orange Polska S.A.";
// The test keeps its own copy of the 49 area codes, so a code lost or added in the generator shows
// up as a difference.
const std::set<std::string> kAreaCodes = {
    "12", "13", "14", "15", "16", "17", "18", "22", "23", "24", "25", "29", "32",
    "33", "34", "41", "42", "43", "44", "46", "48", "52", "54", "55", "56", "58",
    "59", "61", "62", "63", "65", "67", "68", "71", "74", "75", "76", "77", "81",
    "82", "83", "84", "85", "86", "87", "89", "91", "94", "95"};

// Exit status of the generator; its error output goes to `errors`.
int run_generator(const std::string& args, const fs::path& errors) {
    // The command goes through the shell. Paths inside `args` must bring their own quotes, and no
    // path may contain a single quote. Each run overwrites the error file, so it holds the output
    // of the latest run alone.
    const std::string command =
        std::string("'") + KORVATH_GENDATA + "' " + args + " 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. Anything but a normal exit becomes -1,
    // which matches none of the expected codes 0, 1 and 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every line must end in CR LF; a lone CR or LF is a fault.
std::vector<std::string> file_lines(const std::string& bytes) {
    std::vector<std::string> lines = korvath::testing::crlf_lines(bytes);
    if (!lines.empty() && lines.back().ends_with(korvath::testing::kNoLineBreak)) {
        ADD_FAILURE() << "last line without CR LF";
        // The unfinished line carries the kNoLineBreak marker at its end, so it is dropped once
        // reported and later checks see whole lines only.
        lines.pop_back();
    }
    // Pairs were already removed by the split, so a CR or LF still inside a line stood alone.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "lone CR or LF: " << line;
    return lines;
}

std::string trimmed(const std::string& s) {
    // The cast matters where char is signed: Windows-1250 letters above 127 would be negative and
    // count as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    auto first = std::find_if_not(s.begin(), s.end(), blank);
    // base() turns the reverse iterator into one just past the last kept character. For a text of
    // blanks only, first is the end and last the beginning, so the comparison below yields an
    // empty string.
    auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bytes of the Polish letters in Windows-1250; any other byte above 127 means a wrong encoding.
bool polish_or_ascii(unsigned char byte) {
    static const std::string kPolish =
        "\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD1\xF1\xD3\xF3\x8C\x9C\x8F\x9F\xAF\xBF";
    return byte < 0x80 || kPolish.find(static_cast<char>(byte)) != std::string::npos;
}

struct OperatorBlock {
    std::string holder;
    std::string area;
    std::string number; // after "SPQM "
    // Six-digit keys, the area code followed by four digits, in the same form as the table's first
    // column.
    std::vector<std::string> beginnings;
};

// A digit list entry is a digit or "a-b"; an end digit 0 runs through 9 up to the 0 after it.
std::vector<std::string> expand(const std::string& area, const std::string& number) {
    // Area "12" with number "633(0-4,7)" gives 126330, 126331, 126332, 126333, 126334 and 126337.
    // Without a bracket the number is already complete: "4210" gives 124210 alone.
    const auto open = number.find('(');
    if (open == std::string::npos) {
        return {area + number};
    }
    const auto close = number.find(')');
    EXPECT_EQ(close, number.size() - 1) << number;
    const std::string head = number.substr(0, open);
    std::string list = number.substr(open + 1, close - open - 1);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        // The minimum turns "no more commas" into the end of the list; start then becomes size + 1
        // and the loop ends. Because the loop also runs at start == size, an empty list or a
        // trailing comma yields an empty entry and is reported.
        const auto comma = std::min(list.find(',', start), list.size());
        const std::string entry = list.substr(start, comma - start);
        if (entry.size() == 1 && all_digits(entry)) {
            out.push_back(area + head + entry);
        } else if (entry.size() == 3 && entry[1] == '-' && all_digits(entry.substr(0, 1)) &&
                   all_digits(entry.substr(2))) {
            const int from = entry[0] - '0';
            // For "5-0" the loop runs from 5 to 10, and d % 10 below turns the 10 back into 0.
            const int to = entry[2] == '0' ? 10 : entry[2] - '0';
            EXPECT_LT(from, to) << number;
            for (int d = from; d <= to; ++d) {
                out.push_back(area + head + std::to_string(d % 10));
            }
        } else {
            ADD_FAILURE() << "entry '" << entry << "' in " << number;
        }
        start = comma + 1;
    }
    return out;
}

// Collects what both checks learn. check_table fills the keys, then check_plan fills the rest and
// looks the keys up.
struct Summary {
    std::set<std::string> keys;
    std::vector<OperatorBlock> blocks;
    std::set<std::string> holders;
    // An area is appended only when it differs from the last one, so an area that returns after
    // another appears twice.
    std::vector<std::string> orange_areas; // in order of their stretches
    std::size_t orange_beginnings = 0;
    std::size_t orange_without_record = 0;
};

// The ASSERT macros leave the function with a plain return, so it has to be void and hands its
// results back through `summary`.
void check_table(const std::string& bytes, Summary& summary) {
    ASSERT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return polish_or_ascii(static_cast<unsigned char>(c)); }));
    // Pure ASCII would pass the check above, so one Polish letter must actually occur.
    EXPECT_NE(bytes.find('\xB3'), std::string::npos) << "no Polish letter in the table";
    const auto lines = file_lines(bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;rodzaj");
    const std::set<std::string> kinds = {"miasto", "wie\x9C", "kolonia", "osada",
                                         "przysi\xF3\xB3"
                                         "ek"};
    // The empty string sorts before any key, so the first row passes. Since keys have six digits
    // each, comparing them as text gives their numeric order.
    std::string previous;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> columns;
        std::size_t start = 0;
        for (auto semi = lines[i].find(';'); semi != std::string::npos;
             start = semi + 1, semi = lines[i].find(';', start)) {
            columns.push_back(lines[i].substr(start, semi - start));
        }
        // The part after the last semicolon is not reached by the loop; it is the ninth column.
        columns.push_back(lines[i].substr(start));
        ASSERT_EQ(columns.size(), 9U) << lines[i];
        for (const auto& column : columns) {
            EXPECT_EQ(column, trimmed(column)) << lines[i];
            EXPECT_FALSE(column.empty()) << lines[i];
        }
        const std::string& key = columns[0];
        EXPECT_TRUE(key.size() == 6 && all_digits(key) && kAreaCodes.contains(key.substr(0, 2)))
            << lines[i];
        EXPECT_LT(previous, key) << "keys out of order or repeated";
        previous = key;
        const std::string& postal = columns[1];
        EXPECT_TRUE(postal.size() == 6 && postal[2] == '-' && all_digits(postal.substr(0, 2)) &&
                    all_digits(postal.substr(3)))
            << lines[i];
        EXPECT_TRUE(all_digits(columns[7])) << lines[i];
        EXPECT_TRUE(kinds.contains(columns[8])) << lines[i];
        summary.keys.insert(key);
    }
}

// Must run after check_table: with summary.keys still empty, every Orange beginning would count as
// lacking a record.
void check_plan(const std::string& bytes, Summary& summary) {
    ASSERT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return polish_or_ascii(static_cast<unsigned char>(c)); }));
    const auto lines = file_lines(bytes);
    const std::string open_tag = "<operator>";
    const std::string close_tag = "</operator>";
    // Shared by the blocks of all holders, so a beginning held by two different operators is
    // caught as well.
    std::set<std::string> beginnings;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto open = lines[i].find(open_tag);
        if (open == std::string::npos) {
            continue;
        }
        // The block is read backwards from its operator line: the area two lines above, the number
        // five lines above. A smaller index would wrap around in the subtraction.
        ASSERT_GE(i, 5U);
        const auto close = lines[i].find(close_tag, open);
        ASSERT_NE(close, std::string::npos) << lines[i];
        OperatorBlock block;
        block.holder = lines[i].substr(open + open_tag.size(), close - open - open_tag.size());
        const std::string area_line = trimmed(lines[i - 2]);
        // Skips the four characters of "<sn>"; the comparison below then rebuilds the whole line,
        // so any extra text in it fails.
        block.area = area_line.substr(4, 2);
        EXPECT_EQ(area_line, "<sn>" + block.area + "</sn>");
        EXPECT_TRUE(kAreaCodes.contains(block.area)) << area_line;
        std::string value = trimmed(lines[i - 5]);
        EXPECT_TRUE(value.starts_with("<numer>SPQM ")) << value;
        // Drops "<numer>" but keeps "SPQM ", which the substr(5, ...) below removes. For "SPQM
        // 633(0-4,7)</numer>" end is 15, so ten characters remain: "633(0-4,7)".
        value = value.substr(7);
        const auto end = value.find("</numer>");
        ASSERT_NE(end, std::string::npos) << value;
        // The closing tag is eight characters long and must be the last thing on the line.
        EXPECT_EQ(end + 8, value.size()) << value;
        block.number = value.substr(5, end - 5);
        block.beginnings = expand(block.area, block.number);
        for (const auto& b : block.beginnings) {
            EXPECT_TRUE(b.size() == 6 && all_digits(b)) << block.number;
            EXPECT_TRUE(beginnings.insert(b).second) << "beginning " << b << " held twice";
        }
        summary.holders.insert(block.holder);
        if (block.holder == kOrange) {
            if (summary.orange_areas.empty() || summary.orange_areas.back() != block.area) {
                summary.orange_areas.push_back(block.area);
            }
            summary.orange_beginnings += block.beginnings.size();
            summary.orange_without_record +=
                std::count_if(block.beginnings.begin(), block.beginnings.end(),
                              [&](const std::string& b) { return !summary.keys.contains(b); });
        }
        summary.blocks.push_back(std::move(block));
    }
}

Summary check_files(const fs::path& folder) {
    Summary summary;
    check_table(read_bytes(folder / "MCdb.csv"), summary);
    check_plan(read_bytes(folder / "T1-PSTN.xml"), summary);
    // The scan starts an area's file anew whenever the area code changes.
    const std::set<std::string> distinct(summary.orange_areas.begin(), summary.orange_areas.end());
    // The sizes differ only if some area was appended more than once, that is, if its blocks are
    // not all together.
    EXPECT_EQ(distinct.size(), summary.orange_areas.size())
        << "an area code's Orange blocks are split";
    for (const char* holder : {"Telefonia Dialog Sp. z o.o.", "Netia S.A."}) {
        EXPECT_TRUE(summary.holders.contains(holder)) << holder;
    }
    return summary;
}

TEST(Gendata, SmallScaleIsReproducibleAndMatchesExamples) {
    korvath::testing::TempDir temp;
    // The second folder has a parent that does not exist yet, so the run also shows that the
    // generator creates nested folders.
    for (const char* run : {"first", "second/nested"}) {
        const fs::path out = temp.path() / run;
        ASSERT_EQ(run_generator("--scale small --out '" + out.string() + "'", temp.path() / "err"),
                  0)
            << read_bytes(temp.path() / "err");
        for (const char* name : {"MCdb.csv", "T1-PSTN.xml"}) {
            // Compared inside EXPECT_TRUE so that a difference does not print two whole files.
            EXPECT_TRUE(read_bytes(out / name) == read_bytes(fs::path(KORVATH_EXAMPLES) / name))
                << name << " of the " << run << " run differs from examples/";
        }
    }
}

TEST(Gendata, SmallScaleHasTheCasesAnEndToEndRunNeeds) {
    const Summary s = check_files(KORVATH_EXAMPLES);
    EXPECT_GE(s.keys.size(), 100U);
    EXPECT_GE(s.orange_areas.size(), 3U);
    EXPECT_LE(s.orange_areas.size(), 4U);
    EXPECT_GE(s.orange_beginnings, 10U);
    EXPECT_LE(s.orange_beginnings, 15U);
    // The single beginning left out of the table on purpose, 225502.
    EXPECT_EQ(s.orange_without_record, 1U);
    auto orange_has = [&](auto predicate) {
        return std::any_of(s.blocks.begin(), s.blocks.end(), [&](const OperatorBlock& b) {
            return b.holder == kOrange && predicate(b.number);
        });
    };
    EXPECT_TRUE(orange_has([](const std::string& n) { return n.size() == 4 && all_digits(n); }));
    // One number must combine a bracket, a range and a comma, as "633(0-4,7)" does, so that
    // expansion of mixed lists is exercised.
    EXPECT_TRUE(orange_has([](const std::string& n) {
        return n.find('(') != std::string::npos && n.find('-') != std::string::npos &&
               n.find(',') != std::string::npos;
    }));
    EXPECT_GT(s.holders.size(), 3U);
}

// The full scale, and the medium one that the instruction-count benchmark runs on: the whole
// table, every area code, and Orange's blocks and rows in proportion to the heads kept.
TEST(Gendata, FullAndMediumScalesCoverEveryAreaCode) {
    struct Case {
        std::string scale;
        // Both pairs of bounds are exclusive, as the comparisons below are strict.
        long blocks_from, blocks_to;
        std::size_t rows_from, rows_to;
        std::size_t heads; // every number part starts with a head below this
    };
    const Case cases[] = {
        {"full", 28000, 32000, 28000000U, 34000000U, 1000},
        {"medium", 2800, 3200, 2800000U, 3400000U, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        korvath::testing::TempDir temp;
        const fs::path out = temp.path() / "out";
        ASSERT_EQ(run_generator("--scale " + c.scale + " --out '" + out.string() + "'",
                                temp.path() / "err"),
                  0)
            << read_bytes(temp.path() / "err");
        const Summary s = check_files(out);
        // The table has the same size at both scales; only the plan shrinks.
        EXPECT_EQ(s.keys.size(), 65000U);
        EXPECT_EQ(std::set<std::string>(s.orange_areas.begin(), s.orange_areas.end()), kAreaCodes);
        const auto orange_blocks =
            std::count_if(s.blocks.begin(), s.blocks.end(),
                          [](const OperatorBlock& b) { return b.holder == kOrange; });
        EXPECT_GT(orange_blocks, c.blocks_from);
        EXPECT_LT(orange_blocks, c.blocks_to);
        // Each Orange beginning that has a record counts as 1000 rows; those without a record add
        // none.
        const std::size_t rows = (s.orange_beginnings - s.orange_without_record) * 1000;
        EXPECT_GT(rows, c.rows_from);
        EXPECT_LT(rows, c.rows_to);
        EXPECT_GT(s.orange_without_record, 0U);
        // Fewer than one beginning in twenty may lack a record. The generator leaves out about 3
        // percent, which stays under that 5 percent limit.
        EXPECT_LT(s.orange_without_record * 20, s.orange_beginnings);
        for (const OperatorBlock& b : s.blocks) {
            ASSERT_GE(b.number.size(), 3U) << b.number;
            // std::stoul reads base ten despite leading zeros, so "099" is 99 and passes the
            // medium limit of 100.
            EXPECT_LT(std::stoul(b.number.substr(0, 3)), c.heads) << b.area << " " << b.number;
        }
    }
}

TEST(Gendata, RefusesBadArgumentsAndUnwritableFolders) {
    korvath::testing::TempDir temp;
    const fs::path blocker = temp.path() / "plik";
    // The temporary stream is destroyed at the end of the statement, so the file exists on disk
    // before the generator runs. A folder cannot be created below a regular file, which provokes
    // the last case.
    std::ofstream(blocker) << "x";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Status 2 stands for arguments that were refused, status 1 for a failure while producing the
    // files.
    const Case cases[] = {
        {"--scale huge --out '" + temp.path().string() + "'", 2, "Nieznany lub niepełny argument"},
        {"--out", 2, "Nieznany lub niepełny argument"},
        {"--bogus", 2, "Użycie:"},
        {"--out '" + (blocker / "sub").string() + "'", 1, "Nie można utworzyć folderu"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_generator(c.args, temp.path() / "err"), c.status) << c.args;
        EXPECT_NE(read_bytes(temp.path() / "err").find(c.message), std::string::npos) << c.args;
    }
    // The first case names this very folder, so a table here would mean that files were written
    // despite the refused scale.
    EXPECT_FALSE(fs::exists(temp.path() / "MCdb.csv"));
}

} // namespace
