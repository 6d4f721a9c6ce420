// The load against the reference load on generated tables made of odd pieces, in Windows-1250
// and behind each byte-order mark: the same window calls and the same table, byte for byte.
#include "locality/baza_mc.h"

#include "core/errors.h"
#include "platform/utf8.h"
#include "text/cp1250.h"

#include "locality/reference_load.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using namespace korvath;
using korvath::testing::FakeWindow;
using korvath::testing::TempDir;

namespace {

// The number of the form stands in the failure trace, so the order here tells which one failed: 0
// is Windows-1250, 1 UTF-8, 2 UTF-16 little-endian, 3 big-endian.
enum class Form { kWindows1250, kUtf8, kUtf16Le, kUtf16Be };

// A field's text; what it is named for is what it tries.
struct Piece {
    const char* what;
    std::u16string text;
};

std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

std::u16string all_high_bytes() {
    std::string bytes;
    // The counter is an int: an unsigned char could never exceed 0xFF, and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        bytes += static_cast<char>(b);
    }
    return text::cp1250_decode(bytes);
}

// What a field may hold. Keys repeat, so that duplicate keys are common.
const std::vector<Piece>& pieces() {
    // Built once, so the references generate takes stay valid. Pieces are picked by index modulo
    // the size, so adding, removing or moving one changes the tables that the existing seeds give.
    static const std::vector<Piece> kPieces = {
        {"key", u"123456"},
        {"other key", u"654321"},
        {"key in blanks", u" \t123456 \x1F"},
        {"key in quotes", u"\"123456\""},
        {"eleven digits", u"12345678901"},
        {"ten digits", u"1234567890"},
        {"empty", u""},
        {"blanks", u" \t \v\f "},
        {"controls inside", u"a\x01\x1F"
                            u"b\x7F"},
        {"quotes with a separator", u"\"Kraków; Nowa Huta\""},
        {"no-break spaces", u"\u00A0x\u00A0"},
        {"Polish letters", u"Zażółć gęślą jaźń ZAŻÓŁĆ"},
        {"every high byte", all_high_bytes()},
        {"250 letters", std::u16string(250, u'x')},
        {"300 Polish letters", std::u16string(300, u'ł')},
        {"254 letters and one outside the code page", std::u16string(254, u'y') + u"\u03A9z"},
        {"look-alikes", u"\u0101\u0112\u00C5"},
        {"outside the code page", u"\u03A9\uFB01\u4E2D"},
        {"combining mark", u"e\u0301"},
        {"surrogate pair", u"\U0001F600\U0001D400"},
        {"lone lead half", units({u'a', 0xD800, u'b'})},
        {"lone trail half", units({0xDC00})},
        {"pair halves reversed", units({0xDC00, 0xD800})},
        {"key after a lone half", units({0xD83D, u'1', u'2', u'3', u'4', u'5', u'6'})},
    };
    return kPieces;
}

// Only "\r\n" counts as one break in the reference. "\n\r" is two and leaves an empty line between
// them, so a table may have more lines than were asked for.
const char16_t* const kBreaks[] = {u"\r\n", u"\r", u"\n", u"\n\r"};

// A header and `lines` data lines of 0 to 11 ";"-separated pieces, blanks around some, with every
// kind of line break; the end has no break, one, or two. With `nul`, a NUL in a late line.
// Every form is written from this text: what Windows-1250 lacks becomes its look-alike or "?", a
// lone half of a surrogate pair becomes U+FFFD in UTF-8.
std::u16string generate(unsigned seed, int lines, bool nul) {
    // The standard fixes the sequence of mt19937 for a seed, so a failing seed gives the same
    // table everywhere. Plain modulo keeps it so; the library distributions may differ between
    // implementations.
    std::mt19937 random(seed);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::u16string text =
        u"mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;rodzaj";
    for (int line = 0; line < lines; ++line) {
        text += kBreaks[below(4)];
        // The line is counted from 0: for 301 lines it is 301 * 3 / 4 = 225, for 180 it is 135.
        if (nul && line == lines * 3 / 4) {
            text += u"999999;x";
            // Added as a single unit, since a literal with the NUL inside would be cut off at it.
            text += u'\0';
            text += u"y";
            continue;
        }
        // Gives 0 to 11 separators where a record needs 8. With fewer, the reference puts the last
        // piece in the ninth field: "a;b" fills the first with a, the ninth with b and leaves the
        // rest empty. With more, the ninth keeps everything after the eighth separator, semicolons
        // included.
        const std::size_t separators = below(12);
        for (std::size_t field = 0; field <= separators; ++field) {
            if (field > 0) {
                text += u';';
            }
            const Piece& piece = pieces()[below(pieces().size())];
            text += below(4) == 0 ? u" " : u"";
            text += piece.text;
            text += below(4) == 0 ? u"\t" : u"";
        }
    }
    // A single break at the end adds no line, while a second one can add an empty line that counts
    // as data.
    const std::size_t end = below(3);
    for (std::size_t i = 0; i < end; ++i) {
        text += kBreaks[below(4)];
    }
    return text;
}

std::string file_bytes(const std::u16string& text, Form form) {
    switch (form) {
    case Form::kWindows1250:
        return text::cp1250_encode(text);
    case Form::kUtf8:
        return "\xEF\xBB\xBF" + platform::to_utf8(text);
    case Form::kUtf16Le:
    case Form::kUtf16Be: {
        const bool little = form == Form::kUtf16Le;
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        // Goes unit by unit without looking at pairs, so lone halves reach the file unchanged.
        // U+0141 becomes 41 01 in little-endian order and 01 41 in big-endian.
        for (const char16_t unit : text) {
            const char low = static_cast<char>(unit & 0xFF);
            const char high = static_cast<char>(unit >> 8);
            bytes += little ? low : high;
            bytes += little ? high : low;
        }
        return bytes;
    }
    }
    return {};
}

// Texts to look up: every key, each changed in ways that must not match, and texts no key is.
std::vector<std::u16string> probes(const korvath::testing::ReferenceLoad& expected) {
    // The keys in the map are decoded from Windows-1250, so U+03A9 is never among them. Looking it
    // up must give 0 even where a stored key is "?", the byte it would be encoded to.
    std::vector<std::u16string> texts = {u"", u"123456", u"12345678901", u"\u03A9", u"?"};
    for (const auto& [key, slot] : expected.lowest) {
        texts.push_back(key);
        texts.push_back(key + u"0");
        texts.push_back(key.substr(0, key.size() / 2));
        // The empty key has no last character to replace.
        if (!key.empty()) {
            texts.push_back(key.substr(0, key.size() - 1) + char16_t{0xD800});
            texts.push_back(key.substr(0, key.size() - 1) + u"\u03A9");
        }
    }
    return texts;
}

struct Case {
    unsigned seed;
    int lines;
    bool nul;
};

// Sizes lie around the progress step of 100, and the first case is a header without generated
// lines. The two cases with a NUL are long enough to have many lines before it.
const Case kCases[] = {
    {1, 0, false},   {2, 1, false},   {3, 2, false},  {4, 99, false},
    {5, 100, false}, {6, 250, false}, {7, 301, true}, {8, 180, true},
};

} // namespace

TEST(LoadAgainstReference, GeneratedTablesInEveryFormGiveTheSameTableAndProgress) {
    TempDir dir;
    for (const Case& c : kCases) {
        const std::u16string table = generate(c.seed, c.lines, c.nul);
        for (const Form form : {Form::kWindows1250, Form::kUtf8, Form::kUtf16Le, Form::kUtf16Be}) {
            SCOPED_TRACE("seed " + std::to_string(c.seed) + ", form " +
                         std::to_string(static_cast<int>(form)));
            const std::string bytes = file_bytes(table, form);
            // The load is given only the folder, so the file must bear the name it looks for
            // there.
            dir.write("MCdb.csv", bytes);

            // Both tables are new for every form, because the reference needs an empty one and
            // leftovers would hide a field that was not written.
            const auto want_table = std::make_unique<Baza_MC>();
            const korvath::testing::ReferenceLoad want =
                korvath::testing::reference_load(bytes, *want_table);

            const auto got_table = std::make_unique<Baza_MC>();
            FakeWindow window;
            std::int64_t data_lines = -1;
            bool range_error = false;
            try {
                data_lines =
                    static_cast<std::int64_t>(Wczytaj_baze(*got_table, dir.path(), window));
            } catch (const core::ProgressRangeError&) {
                range_error = true;
            }
            // The load must refuse exactly the files in which the reference finds no line. Stops
            // here on a difference, as the comparisons below would then mean little.
            ASSERT_EQ(range_error, !want.loaded);
            // The order and repeats count too. For 250 data lines the reference gives 0, 100, 200,
            // 250 and two events; for 100 it gives 0, 100, 100 and one event, since the maximum is
            // set again at the end.
            EXPECT_EQ(window.positions, want.positions);
            EXPECT_EQ(window.events_processed, want.events);
            EXPECT_TRUE(window.log.empty());
            EXPECT_TRUE(window.notices.empty());
            if (want.loaded) {
                EXPECT_EQ(window.progress_max, want.maximum);
                EXPECT_EQ(data_lines, want.data_lines);
            }
            for (int slot = 1; slot <= std::min<int>(c.lines + 3, kTableSize); ++slot) {
                // Compares whole records, so bytes past a field's length count as well: the load
                // may not leave there what it cut off.
                ASSERT_EQ(std::memcmp(&got_table->record(slot), &want_table->record(slot),
                                      sizeof(Rekord_MC)),
                          0)
                    << "slot " << slot;
            }
            for (const std::u16string& probe : probes(want)) {
                // The map keeps the first slot of a repeated key, so the search must give the
                // lowest one, and 0 for a text that is no key. A changed key that happens to equal
                // another key is still judged rightly, as the answer comes from the map.
                const auto found = want.lowest.find(probe);
                EXPECT_EQ(got_table->Szukaj_rekordu(probe),
                          found == want.lowest.end() ? 0 : found->second)
                    << platform::to_utf8(probe);
            }
        }
    }
}
