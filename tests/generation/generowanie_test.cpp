/*
 * Runs Skanuj_plan over small plans written to a temporary folder and compares the resulting CSV
 * files, log lines, counters and window state with exact expectations. A test first fills records
 * with rekord if it needs them, then calls uruchom, which writes the plan file and scans it
 * through the object that gen creates once and keeps for the whole test. A second uruchom
 * therefore also shows what carries over between runs. The fake window supplies the operator and
 * the filter switch and records what the run reports. Failure tests go through uruchom_z_bledem,
 * which adds the checks shared by aborted runs.
 */
#include "generation/generowanie.h"

#include "locality/baza_mc.h"
#include "platform/cp1250.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace korvath {
namespace {

namespace fs = std::filesystem;
using testing::FakeWindow;
using testing::TempDir;

// A file that can't be opened gives an empty string, the same as an empty file. Binary mode
// matters because the tests compare CR LF pairs byte for byte.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file but makes no folder, so tests create Gotowe before they plant a file
// in it. The stream closes on return, so the bytes are on disk before a run opens the file.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::string ORANGE = "Orange Polska S.A.";
const std::string NETIA = "Netia S.A.";
// Encoded once to Windows-1250 and kept without a line end; the expectations append the CR LF
// themselves.
const std::string HEADER = platform::cp1250_encode(
    u"telefon;kod pocztowy;poczta;miasto;gmina;powiat;województwo;rodzaj;mieszkańców");

// One block of the plan in the export's layout: the number element five lines and the area-code
// line two lines above the operator line.
struct Blok {
    std::string wartosc{};
    std::string kod = "12";
    std::string op = ORANGE;
    std::optional<std::string> linia_numeru = std::nullopt; // replaces <numer>wartosc</numer>
    std::optional<std::string> linia_kodu = std::nullopt;   // replaces <sn>kod</sn>
};

std::string plan(const std::vector<Blok>& bloki) {
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<plan>\r\n";
    for (const Blok& b : bloki) {
        s += "  <blok>\r\n";
        s += "    " + b.linia_numeru.value_or("<numer>" + b.wartosc + "</numer>") + "\r\n";
        s += "    <typ>PSTN</typ>\r\n";
        s += "    <obszar>\r\n";
        s += "      " + b.linia_kodu.value_or("<sn>" + b.kod + "</sn>") + "\r\n";
        s += "    </obszar>\r\n";
        s += "    <operator>" + b.op + "</operator>\r\n";
        s += "  </blok>\r\n";
    }
    return s + "</plan>\r\n";
}

// Rows of one block without a locality record: the nine digits alone.
std::string wiersze_bez_rekordu(const std::string& poczatek) {
    std::string s;
    for (int i = 0; i < 1000; ++i) {
        // Builds three digits with leading zeros: for i = 42 the characters are 0, 4 and 2. The
        // closing NUL is needed because the array is appended as a C string.
        const char suf[] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                            static_cast<char>('0' + i % 10), '\0'};
        s += poczatek + suf + "\r\n";
    }
    return s;
}

// Splits at CR LF without yielding an empty entry after the last one. A remainder with no line end
// gets a visible marker, so a file cut off in mid-row can't pass for a complete one.
std::vector<std::string> linie_pliku(const std::string& bajty) {
    std::vector<std::string> linie;
    std::size_t od = 0;
    while (od < bajty.size()) {
        const std::size_t k = bajty.find("\r\n", od);
        if (k == std::string::npos) {
            linie.push_back(bajty.substr(od) + "<no CR LF>");
            break;
        }
        linie.push_back(bajty.substr(od, k - od));
        od = k + 2;
    }
    return linie;
}

class GenerowanieTest : public ::testing::Test {
protected:
    // With the filter off, numbers without a record are still written as bare digits, which lets
    // most tests do without a table. Tests of the filter switch it on themselves.
    GenerowanieTest() { okno.only_matched_flag = false; }

    // Fills slot nr from nine fields in the table file's order (mieszkancow before rodzaj).
    // Call before the first run.
    void rekord(int nr, const std::array<std::u16string, 9>& pola) {
        if (!baza) {
            baza = std::make_unique<Baza_MC>();
        }
        Zapisz_rekord(baza->rekord(nr), pola);
        // The index is rebuilt after each record, so lookups work no matter which rekord call
        // comes last.
        baza->zbuduj_indeks();
    }

    void zapisz_plan(const std::string& tekst) { write_bytes(dir.path() / "T1-PSTN.xml", tekst); }

    Generowanie& gen() {
        if (!generowanie) {
            // A small buffer makes every block cross several write-outs.
            // Tests without records share one empty table: a table is 80 MB.
            static const Baza_MC pusta;
            // The table is chosen here, at the first call. If baza is still null, the object gets
            // the shared empty table, and a record added afterwards would go into a table this
            // object doesn't use. Both operands are lvalues, so the conditional yields a reference
            // and copies no table.
            generowanie =
                std::make_unique<Generowanie>(baza ? *baza : pusta, okno, dir.path(), 4096);
        }
        return *generowanie;
    }

    // Overwrites the plan but clears neither the log nor the other things the window has recorded,
    // so after a second run the log holds the lines of both.
    void uruchom(const std::vector<Blok>& bloki) {
        zapisz_plan(plan(bloki));
        gen().Skanuj_plan();
    }

    fs::path gotowe() const { return dir.path() / "Gotowe"; }
    std::string plik(const std::string& kod) const {
        return read_bytes(gotowe() / ("kierunkowy_" + kod + ".csv"));
    }
    std::vector<std::string> pliki_w_gotowe() const {
        std::vector<std::string> nazwy;
        for (const auto& e : fs::directory_iterator(gotowe())) {
            nazwy.push_back(e.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(nazwy.begin(), nazwy.end());
        return nazwy;
    }
    std::vector<std::string> log() const {
        std::vector<std::string> linie;
        for (const std::u16string& l : okno.log) {
            linie.push_back(platform::to_utf8(l));
        }
        return linie;
    }
    // The last recorded switch decides. If nothing was recorded, the commands count as enabled, so
    // a run that fails before switching them off is noticed.
    bool polecenia_wlaczone() const { return okno.commands.empty() || okno.commands.back(); }

    // The beginnings that were expanded, in order, as their log lines tell.
    std::vector<std::string> rozwiniete() const {
        std::vector<std::string> p;
        for (const std::string& l : log()) {
            if (l.starts_with("-> ")) {
                EXPECT_TRUE(l.ends_with("xxx")) << l;
                // Drops three characters at each end: "-> 121234xxx" has twelve, and the six from
                // position 3 are the beginning.
                p.push_back(l.substr(3, l.size() - 6));
            }
        }
        return p;
    }

    // Members are destroyed in reverse order, so generowanie goes first, before the table, the
    // window and the folder it was built with. Keep it declared last.
    TempDir dir;
    FakeWindow okno;
    std::unique_ptr<Baza_MC> baza;
    std::unique_ptr<Generowanie> generowanie;
};

// ---- number elements, number parts and digit lists ----

struct PrzypadekListy {
    std::string wartosc{};
    std::vector<std::string> poczatki; // handed over with six characters, in order
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. It makes failure messages show the tested value.
void PrintTo(const PrzypadekListy& p, std::ostream* os) {
    *os << '"' << p.wartosc << '"';
}

class ListaCyfr : public GenerowanieTest, public ::testing::WithParamInterface<PrzypadekListy> {};

// The expected file is built from the same list as the expected log, so a beginning that is listed
// twice must also appear twice in the rows and count 2000 numbers.
TEST_P(ListaCyfr, ExpandsExactlyTheseBeginningsInOrder) {
    const PrzypadekListy& p = GetParam();
    uruchom({{.wartosc = p.wartosc}});

    EXPECT_EQ(rozwiniete(), p.poczatki);
    std::string oczekiwany = HEADER + "\r\n";
    for (const std::string& b : p.poczatki) {
        oczekiwany += wiersze_bez_rekordu(b);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of rows.
    EXPECT_TRUE(plik("12") == oczekiwany) << "area file differs";
    EXPECT_EQ(gen().Licznik_ogolny, 1000 * static_cast<std::int64_t>(p.poczatki.size()));
    // The element is logged before its list is expanded, so this line is there even when no
    // beginning results.
    ASSERT_EQ(log().front(), "12 - " + p.wartosc);
}

// A beginning is the area code, the digits after "SPQM" and one list entry, and it is used only if
// it has six characters: 12 + 123 + 4 gives 121234, while 12 + 12345 has seven and is dropped. A
// range ending in 0 runs up to ten, whose last digit is 0, so 5-0 gives 5 to 9 and then 0, and 0-0
// gives eleven beginnings with 121230 both first and last.
INSTANTIATE_TEST_SUITE_P(
    Tabela, ListaCyfr,
    ::testing::Values(
        PrzypadekListy{"SPQM 1234", {"121234"}},
        PrzypadekListy{"SPQM-1234", {"121234"}}, // any separator is dropped
        PrzypadekListy{"SPQM 12345", {}},        // seven characters: ignored
        PrzypadekListy{"SPQM 123(0-4)", {"121230", "121231", "121232", "121233", "121234"}},
        PrzypadekListy{"SPQM 123(1,5-9)",
                       {"121231", "121235", "121236", "121237", "121238", "121239"}},
        PrzypadekListy{"SPQM 123(0-3,6)", {"121230", "121231", "121232", "121233", "121236"}},
        PrzypadekListy{"SPQM 123(5-0)",
                       {"121235", "121236", "121237", "121238", "121239", "121230"}},
        PrzypadekListy{"SPQM 123(0-0)",
                       {"121230", "121231", "121232", "121233", "121234", "121235", "121236",
                        "121237", "121238", "121239", "121230"}},
        PrzypadekListy{"SPQM 123(7-3)", {}},                    // descending: nothing
        PrzypadekListy{"SPQM 123(4,7,)", {"121234", "121237"}}, // empty last entry ignored
        PrzypadekListy{"SPQM 123(1, 2)", {"121231"}},           // " 2" is too long
        PrzypadekListy{"SPQM 123(12)", {}},
        PrzypadekListy{"SPQM 1234()", {"121234", "121234"}},  // empty list: two passes
        PrzypadekListy{"SPQM 1234(", {"121234", "121234"}},   // no ")": empty list
        PrzypadekListy{"SPQM 12)3(4)", {"1212)3", "1212)3"}}, // ")" before "(": empty list
        PrzypadekListy{"SPQM 123(4)99(5)", {"121234"}},       // text after ")" ignored
        PrzypadekListy{"SPQM 12(34)", {"121234"}}));          // entries are taken whole

TEST_F(GenerowanieTest, NumberElementIsCutAtTheTagPlusHundredCharacters) {
    uruchom({
        // No closing tag: the whole rest of the line is the value.
        {.linia_numeru = "<numer>SPQM 1234 reszta"},
        // What lies more than 100 characters behind "</numer>" stays in the value.
        {.linia_numeru = "<numer>SPQM 123</numer>" + std::string(92, 'x') + "(5)"},
        // Without "SPQM" the element is skipped, though its area file is opened.
        {.wartosc = "ABCD 1234", .kod = "13"},
    });
    // The cut removes 100 characters starting at the closing tag, and the tag's own eight count: 8
    // + 92 x's make exactly 100, so "(5)" survives and joins "SPQM 123". The first value is logged
    // but is too long to expand. Opening area 13 is what triggers the summary of area 12.
    EXPECT_EQ(log(),
              (std::vector<std::string>{"12 - SPQM 1234 reszta", "12 - SPQM 123(5)", "-> 121235xxx",
                                        "Podsumowanie kierunku (12): 1000 numerów "
                                        "telefonów!",
                                        "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 1000"}));
    EXPECT_EQ(plik("13"), HEADER + "\r\n");
}

// ---- area files and the log of a run ----

TEST_F(GenerowanieTest, ThreeAreasGetTheirFilesSummariesAndTotal) {
    uruchom({
        {.wartosc = "SPQM 1111", .kod = "12"},
        {.wartosc = "SPQM 1222", .kod = "12"},
        {.wartosc = "SPQM 5555", .kod = "22", .op = NETIA},
        {.wartosc = "SPQM 333(1-2)", .kod = "22"},
        {.wartosc = "SPQM 4444", .kod = "58"},
    });
    // The block of the other operator leaves no trace, not even its element line. A summary
    // appears when the next area begins, so the last area goes straight to the total: 2000 + 2000
    // + 1000.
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
    EXPECT_EQ(pliki_w_gotowe(), (std::vector<std::string>{"kierunkowy_12.csv", "kierunkowy_22.csv",
                                                          "kierunkowy_58.csv"}));
    EXPECT_TRUE(plik("22") ==
                HEADER + "\r\n" + wiersze_bez_rekordu("223331") + wiersze_bez_rekordu("223332"));
    EXPECT_EQ(okno.notices, std::vector<std::u16string>{u"Plik wygenerowany poprawnie!"});
    // The commands are switched off for the run and back on once, at its end.
    EXPECT_EQ(okno.commands, (std::vector<bool>{false, true}));
    EXPECT_FALSE(gen().Plik_kierunku_otwarty());
    EXPECT_EQ(gen().Licznik_kierunku, 1000); // the last area is never summarised
}

TEST_F(GenerowanieTest, ReturningAreaIsAppendedToAndEarlierRunsAreReplaced) {
    fs::create_directory(gotowe());
    write_bytes(gotowe() / "kierunkowy_12.csv", "from an earlier run\r\n");
    write_bytes(gotowe() / "kierunkowy_99.csv", "not in this plan\r\n");

    uruchom({
        {.wartosc = "SPQM 1111", .kod = "12"},
        {.wartosc = "SPQM 2222", .kod = "22"},
        {.wartosc = "SPQM 1333", .kod = "12"},
    });
    // The first opening in a run replaces the old content and writes the header; coming back to
    // the area after another one appends rows without a second header.
    EXPECT_TRUE(plik("12") ==
                HEADER + "\r\n" + wiersze_bez_rekordu("121111") + wiersze_bez_rekordu("121333"));
    EXPECT_EQ(plik("99"), "not in this plan\r\n");
    EXPECT_EQ(log()[2], "Podsumowanie kierunku (12): 1000 numerów telefonów!");
    // A count of 1000 here, not 2000, shows that the area counter restarts when the area changes,
    // while the total keeps growing.
    EXPECT_EQ(log()[5], "Podsumowanie kierunku (22): 1000 numerów telefonów!");
    EXPECT_EQ(log().back(), "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 3000");

    // A second run starts every file anew.
    uruchom({{.wartosc = "SPQM 1444", .kod = "12"}});
    EXPECT_TRUE(plik("12") == HEADER + "\r\n" + wiersze_bez_rekordu("121444"));
}

// Where letter case is ignored, "1a" and "1A" name one file; a link does the same here. The
// second code must append to what the first wrote, not start the file anew.
TEST_F(GenerowanieTest, TwoCodesNamingOneFileShareIt) {
    fs::create_directory(gotowe());
    write_bytes(gotowe() / "kierunkowy_1a.csv", "from an earlier run\r\n");
    // The target is a bare name, resolved from the folder of the link, so both names lead to the
    // same file inside Gotowe.
    fs::create_symlink("kierunkowy_1a.csv", gotowe() / "kierunkowy_1A.csv");

    uruchom({
        {.wartosc = "SPQM 1111", .kod = "1a"},
        {.wartosc = "SPQM 2222", .kod = "1A"},
        {.wartosc = "SPQM 3333", .kod = "1a"},
    });
    EXPECT_TRUE(plik("1a") == HEADER + "\r\n" + wiersze_bez_rekordu("1a1111") +
                                  wiersze_bez_rekordu("1A2222") + wiersze_bez_rekordu("1a3333"));
    // The link has to survive: the run writes through it instead of deleting the name and creating
    // a separate file.
    EXPECT_TRUE(fs::is_symlink(gotowe() / "kierunkowy_1A.csv"));
    // The log, the summaries and the counters still go by code.
    EXPECT_EQ(
        log(),
        (std::vector<std::string>{
            "1a - SPQM 1111", "-> 1a1111xxx", "Podsumowanie kierunku (1a): 1000 numerów telefonów!",
            "1A - SPQM 2222", "-> 1A2222xxx", "Podsumowanie kierunku (1A): 1000 numerów telefonów!",
            "1a - SPQM 3333", "-> 1a3333xxx", "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 3000"}));

    // The next run starts the shared file anew, once.
    uruchom({{.wartosc = "SPQM 4444", .kod = "1A"}, {.wartosc = "SPQM 5555", .kod = "1a"}});
    // This time the run begins with the other name, so the single fresh start must not depend on
    // which code comes first.
    EXPECT_TRUE(plik("1a") ==
                HEADER + "\r\n" + wiersze_bez_rekordu("1A4444") + wiersze_bez_rekordu("1a5555"));
}

TEST_F(GenerowanieTest, ShortAreaCodeOpensItsFileOnce) {
    // Nothing follows the tag, so the area code is empty and adds nothing to the beginning. The
    // element must supply all six digits itself.
    uruchom({
        {.wartosc = "SPQM 123456", .linia_kodu = "<sn>"},
        {.wartosc = "SPQM 654321", .linia_kodu = "<sn>"},
    });
    EXPECT_EQ(pliki_w_gotowe(), std::vector<std::string>{"kierunkowy_.csv"});
    EXPECT_TRUE(plik("") ==
                HEADER + "\r\n" + wiersze_bez_rekordu("123456") + wiersze_bez_rekordu("654321"));
    // Both blocks have the same empty code, so the area never changes and no summary is due.
    for (const std::string& l : log()) {
        EXPECT_FALSE(l.starts_with("Podsumowanie")) << l;
    }
}

TEST_F(GenerowanieTest, RowsCarryTheStoredBytesInFileColumnOrder) {
    rekord(1, {u"121111", u"31-042", u"Kraków", u"Kraków-Śródmieście", u"Kraków", u"krakowski",
               u"małopolskie", u"769498", u"miasto"});
    rekord(2, {u"121222", u"", u"", u"", u"", u"", u"", u"", u""});
    rekord(3, {u"121333", u"34-100", u"Wadowice", u"Wadowice", u"Wadowice", u"wadowicki",
               u"małopolskie", u"18000", u"miasto;gmina"});
    uruchom({{.wartosc = "SPQM 1111"},
             {.wartosc = "SPQM 1222"},
             {.wartosc = "SPQM 1333"},
             {.wartosc = "SPQM 1444"}});

    const std::string bajty = plik("12");
    const auto linie = linie_pliku(bajty);
    // One header and 4 × 1000 rows. Number n of block b, both counted from 0, is entry 1 + 1000b +
    // n, so entry 43 ends in 042 and entry 1001 opens the second block.
    ASSERT_EQ(linie.size(), 4001u);
    EXPECT_EQ(linie[0], HEADER);
    // One byte per character proves the Windows-1250 encoding: in UTF-8 the three Polish letters
    // would take two bytes each and the size would be 81.
    EXPECT_EQ(HEADER.size(), 78u);
    EXPECT_EQ(HEADER.substr(53, 1), "\xF3");
    EXPECT_EQ(HEADER.substr(74, 1), "\xF1");
    const auto cp = [](std::u16string_view t) { return platform::cp1250_encode(t); };
    // The last two columns trade places: the table holds the population before the kind, but the
    // row gives the kind first.
    EXPECT_EQ(linie[1], cp(u"121111000;31-042;Kraków;Kraków-Śródmieście;Kraków;krakowski;"
                           u"małopolskie;miasto;769498"));
    EXPECT_EQ(linie[8].substr(0, 10), "121111007;");
    EXPECT_EQ(linie[43].substr(0, 10), "121111042;");
    EXPECT_EQ(linie[1000].substr(0, 10), "121111999;");
    // A record with nothing but its key still yields the eight separators. This tells it apart
    // from a number without a record, which is written as nine digits alone, as in the fourth
    // block.
    EXPECT_EQ(linie[1001], "121222000;;;;;;;;");
    // A semicolon stored inside a field goes out as it is, without quoting, so this row shows one
    // more column than the header.
    EXPECT_EQ(linie[2001], cp(u"121333000;34-100;Wadowice;Wadowice;Wadowice;wadowicki;"
                              u"małopolskie;miasto;gmina;18000"));
    EXPECT_EQ(linie[3001], "121444000");
    EXPECT_EQ(linie[4000], "121444999");
    EXPECT_TRUE(bajty.ends_with("\r\n"));
}

TEST_F(GenerowanieTest, SwitchAndOperatorAreReadAgainForEveryLine) {
    rekord(1, {u"121111", u"31-042", u"A", u"B", u"C", u"D", u"E", u"1", u"wieś"});
    okno.only_matched_flag = true;
    // Once the second Orange block is done, the user switches the filter off and picks Netia.
    okno.on_events = [this] {
        // The callback runs at many points of the scan, so the newest log line picks the moment.
        // The condition may hold several times before the log grows, which is harmless because the
        // assignments give the same result each time.
        if (!okno.log.empty() && okno.log.back() == u"-> 121333xxx") {
            okno.only_matched_flag = false;
            okno.operator_name = u"Netia S.A.";
        }
    };
    uruchom({
        {.wartosc = "SPQM 1111"},              // record: written
        {.wartosc = "SPQM 1333"},              // no record, filter on: counted only
        {.wartosc = "SPQM 1555"},              // Orange, no longer chosen
        {.wartosc = "SPQM 1777", .op = NETIA}, // no record, filter off: written bare
    });
    const auto linie = linie_pliku(plik("12"));
    // The header, 1000 rows with a record and 1000 bare ones. The second block adds no rows.
    ASSERT_EQ(linie.size(), 2001u);
    EXPECT_TRUE(linie[1].starts_with("121111000;31-042;"));
    EXPECT_EQ(linie[1001], "121777000");
    EXPECT_EQ(rozwiniete(), (std::vector<std::string>{"121111", "121333", "121777"}));
    // Three blocks were expanded. Numbers held back by the filter count as well, so the counter
    // exceeds the 2000 rows written.
    EXPECT_EQ(gen().Licznik_ogolny, 3000);
}

TEST_F(GenerowanieTest, AreaWhoseBlocksAllLackRecordsHoldsOnlyTheHeader) {
    okno.only_matched_flag = true;
    uruchom({{.wartosc = "SPQM 1111"}, {.wartosc = "SPQM 2222", .kod = "22"}});
    EXPECT_EQ(plik("12"), HEADER + "\r\n");
    EXPECT_EQ(plik("22"), HEADER + "\r\n");
    // The total counts generated numbers and not written rows, so it reaches 2000 although both
    // files hold just their header.
    EXPECT_EQ(log().back(), "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 2000");
}

class BezDopasowania : public GenerowanieTest,
                       public ::testing::WithParamInterface<std::u16string> {};

TEST_P(BezDopasowania, TouchesNoFileAndEndsNormally) {
    okno.operator_name = GetParam();
    fs::create_directory(gotowe());
    write_bytes(gotowe() / "kierunkowy_12.csv", "earlier\r\n");
    const std::vector<Blok> bloki = {{.wartosc = "SPQM 1111"},
                                     {.wartosc = "SPQM 2222", .op = NETIA}};
    // The second pass reuses the same object, to show that a run without a match leaves it ready
    // for another.
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
        uruchom(bloki);
    }
    EXPECT_EQ(plik("12"), "earlier\r\n");
    EXPECT_EQ(pliki_w_gotowe(), std::vector<std::string>{"kierunkowy_12.csv"});
    EXPECT_EQ(log(), (std::vector<std::string>{"WSZYSTKICH WYGENEROWANYCH NUMERÓW: 0",
                                               "WSZYSTKICH WYGENEROWANYCH NUMERÓW: 0"}));
    EXPECT_EQ(okno.notices.size(), 2u);
    EXPECT_EQ(okno.commands, (std::vector<bool>{false, true, false, true}));
    // Two opening lines, two blocks of eight and the closing tag make 19. Progress counts from 0
    // and so ends at 18, and the two runs process events 2 × 21 = 42 times.
    const int linii = 2 + 8 * 2 + 1;
    EXPECT_EQ(okno.progress_max, linii - 1);
    EXPECT_EQ(okno.progress_position, linii - 1);
    EXPECT_EQ(okno.events_processed, 2 * (linii + 2)); // after every line, and around the run
}

// The operator must match exactly. The values differ from the plan's names by letter case, a
// leading or trailing blank, or by being just the start of a name; the first doesn't occur in the
// plan at all.
INSTANTIATE_TEST_SUITE_P(Operator, BezDopasowania,
                         ::testing::Values(u"Plus", u"orange polska s.a.", u" Orange Polska S.A.",
                                           u"Orange Polska S.A. ", u"Orange"));

// ---- failures: the run stops where it stood, keeps what it wrote, commands stay off ----

class Porazka : public GenerowanieTest {
protected:
    // Runs the plan, expects an error of type E and returns it for further checks. An error of
    // another type passes through and fails the test. The checks look at the whole log and all
    // notices, so no run in the same test may have finished normally before this call.
    template <class E> E uruchom_z_bledem(const std::string& tekst_planu) {
        zapisz_plan(tekst_planu);
        try {
            gen().Skanuj_plan();
        } catch (const E& e) {
            EXPECT_FALSE(polecenia_wlaczone());
            EXPECT_TRUE(okno.notices.empty());
            EXPECT_FALSE(gen().Plik_kierunku_otwarty());
            for (const std::string& l : log()) {
                EXPECT_FALSE(l.starts_with("WSZYSTKICH")) << l;
            }
            return e;
        }
        ADD_FAILURE() << "no error of the expected type";
        // There is no E to return here, so throwing ends the test after the recorded failure.
        throw std::logic_error("no error");
    }
};

TEST_F(Porazka, MissingPlan) {
    try {
        // Called directly because the helper would write the very plan that has to be absent.
        gen().Skanuj_plan();
        FAIL() << "no error";
    } catch (const platform::FileOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("T1-PSTN.xml"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(polecenia_wlaczone());
    EXPECT_TRUE(okno.log.empty());
    // The output folder is made before the plan is opened, so it exists even after this failure.
    EXPECT_TRUE(fs::is_directory(gotowe()));
}

TEST_F(Porazka, PlanWithoutLines) {
    // A file holding just a UTF-8 byte order mark has no lines either. The progress maximum is the
    // line count less one, which would be -1 here.
    for (const std::string& tekst : {std::string(), std::string("\xEF\xBB\xBF")}) {
        uruchom_z_bledem<platform::ProgressRangeError>(tekst);
    }
    EXPECT_TRUE(okno.log.empty());
}

TEST_F(Porazka, OperatorOnLineZeroOrOneOpensNoFile) {
    // The area code is looked up two lines above the operator, at index -2 or -1 here, so the run
    // fails before it knows which file to open.
    uruchom_z_bledem<platform::ListIndexError>("<operator>Orange Polska S.A.</operator>\r\n");
    uruchom_z_bledem<platform::ListIndexError>("x\r\n<operator>Orange Polska S.A.</operator>\r\n");
    EXPECT_TRUE(pliki_w_gotowe().empty());
}

TEST_F(Porazka, OperatorOnLinesTwoToFourLeavesTheOpenedFileWithItsHeader) {
    for (const std::string wstep : {"", "a\r\n", "a\r\nb\r\n"}) {
        fs::remove_all(gotowe());
        uruchom_z_bledem<platform::ListIndexError>(
            wstep + "<sn>12</sn>\r\nx\r\n<operator>Orange Polska S.A.</operator>\r\n");
        EXPECT_EQ(plik("12"), HEADER + "\r\n");
    }
}

TEST_F(Porazka, BadRangeStopsAfterEarlierEntriesWereWritten) {
    // Each list starts with a usable entry, followed by a range with a letter, a blank or nothing
    // where a digit is needed. Entries are handled one at a time, so the rows of the first are
    // already written when the second fails.
    for (const std::string lista : {"1,x-3", "1, 5-7", "1,5-", "1,5-a"}) {
        okno.log.clear();
        const auto e = uruchom_z_bledem<platform::ConversionError>(
            plan({{.wartosc = "SPQM 1111"}, {.wartosc = "SPQM 123(" + lista + ")"}}));
        EXPECT_TRUE(plik("12") ==
                    HEADER + "\r\n" + wiersze_bez_rekordu("121111") + wiersze_bez_rekordu("121231"))
            << lista;
        EXPECT_EQ(log().back(), "-> 121231xxx");
        // One beginning from each block. The value is the same in all four passes because the
        // counter starts again with each run.
        EXPECT_EQ(gen().Licznik_ogolny, 2000);
    }
}

TEST_F(Porazka, OutputFolderThatCannotBeMade) {
    write_bytes(gotowe(), "a file where the folder belongs");
    const auto e = uruchom_z_bledem<platform::IoError>(plan({{.wartosc = "SPQM 1111"}}));
    EXPECT_EQ(e.code(), ENOTDIR);
    EXPECT_EQ(read_bytes(gotowe()), "a file where the folder belongs");
    EXPECT_TRUE(okno.log.empty());
}

TEST_F(Porazka, FailedWriteCountsOnlyRowsThatReachedTheBuffer) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    fs::create_directory(gotowe());
    // This device can be opened, but writing to it reports a full disk. The link makes the area
    // file lead there, so the error comes when the buffer is written out and not at opening.
    fs::create_symlink("/dev/full", gotowe() / "kierunkowy_12.csv");
    const auto e = uruchom_z_bledem<platform::IoError>(plan({{.wartosc = "SPQM 1111"}}));
    EXPECT_EQ(e.code(), ENOSPC);
    // A 4096-byte buffer holds the header and some rows of 11 bytes, never the whole block.
    EXPECT_GT(gen().Licznik_ogolny, 0);
    EXPECT_LT(gen().Licznik_ogolny, 1000);
    EXPECT_EQ(gen().Licznik_kierunku, gen().Licznik_ogolny);
}

TEST_F(Porazka, UnsafeAreaCodeStopsBeforeItsFileIsOpened) {
    // The codes contain path separators, characters that Windows reserves in file names, and a
    // control character. Each stands in the second block, so the output of the first can be seen
    // to survive.
    for (const std::string kod : {"1/", "\\1", "<1", "1>", "1:", "\"1", "1|", "?1", "1*", "1\t"}) {
        fs::remove_all(gotowe());
        okno.log.clear();
        const std::string tekst =
            plan({{.wartosc = "SPQM 1111", .kod = "12"}, {.wartosc = "SPQM 2222", .kod = kod}});
        const auto e = uruchom_z_bledem<platform::Error>(tekst);
        // The second block's operator line is line 16 counted from 0.
        EXPECT_EQ(std::string(e.what()),
                  "Niedozwolony numer kierunkowy „" + kod + "” w wierszu 17 pliku T1-PSTN.xml");
        EXPECT_EQ(pliki_w_gotowe(), std::vector<std::string>{"kierunkowy_12.csv"}) << kod;
        EXPECT_TRUE(plik("12") == HEADER + "\r\n" + wiersze_bez_rekordu("121111"));
        // No summary of area 12 appears, so the code is rejected before the change of area is
        // carried out.
        EXPECT_EQ(log(), (std::vector<std::string>{"12 - SPQM 1111", "-> 121111xxx"}));
    }
}

// A plan in UTF-16 can give an area code with half a surrogate pair, which no file name can
// hold; a whole pair is an ordinary character.
TEST_F(Porazka, HalfSurrogateInAreaCodeStopsTheRun) {
    const auto utf16 = [](const std::u16string& text) {
        // The byte order mark announces little-endian UTF-16, so the low byte of each unit goes
        // first. Shifting the values gives the same bytes on any host.
        std::string bytes = "\xFF\xFE";
        for (const char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    };
    const auto plan16 = [](const std::u16string& kod) {
        return u"<plan>\r\n<numer>SPQM 1111</numer>\r\n\r\n<sn>" + kod +
               u"</sn>\r\n\r\n<operator>Orange Polska S.A.</operator>\r\n";
    };
    // One code ends in a high surrogate without its partner, the other begins with a lone low one.
    for (const std::u16string& kod :
         {std::u16string{u'1', char16_t(0xD800)}, std::u16string{char16_t(0xDC00), u'1'}}) {
        fs::remove_all(gotowe());
        uruchom_z_bledem<platform::Error>(utf16(plan16(kod)));
        EXPECT_FALSE(fs::exists(gotowe()) && !fs::is_empty(gotowe()));
    }
    fs::remove_all(gotowe());
    // The whole pair fills two UTF-16 units, as many as a two-digit code, and the file name on
    // disk carries it as UTF-8.
    zapisz_plan(utf16(plan16(u"\U0001F600")));
    gen().Skanuj_plan();
    EXPECT_EQ(pliki_w_gotowe(), std::vector<std::string>{"kierunkowy_\U0001F600.csv"});
}

TEST_F(GenerowanieTest, BlanksInAreaCodeAreAllowed) {
    // The blank is kept, not trimmed: it appears in the file name and counts as one of the six
    // characters of the beginning "1 1111".
    uruchom({{.wartosc = "SPQM 1111", .kod = "1 "}});
    EXPECT_EQ(pliki_w_gotowe(), std::vector<std::string>{"kierunkowy_1 .csv"});
    EXPECT_TRUE(plik("1 ") == HEADER + "\r\n" + wiersze_bez_rekordu("1 1111"));
}

} // namespace
} // namespace korvath
