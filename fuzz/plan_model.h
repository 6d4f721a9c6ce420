// A model of one generate run, written apart from the generation code, and a runner that compares
// the real run against it: the log, the counters, the error and every byte of every area file.
#pragma once

#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "fuzz_lines.h"
#include "model_files.h"

#include "core/errors.h"
#include "generation/generation.h"
#include "locality/baza_mc.h"
#include "platform/utf8.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"
#include "text/cp1250.h"
#include "text/text_file.h"
#include "text/text_ops.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::fuzz {

// Beginnings one input may expand. Each costs 1000 rows, so this keeps every run short.
constexpr std::size_t kMaxBeginnings = 100;

enum class Outcome { kDone, kListIndex, kConversion, kBadAreaCode, kProgressRange };

struct ExpectedRun {
    Outcome outcome = Outcome::kDone;
    std::vector<std::u16string> log;
    std::map<std::u16string, ExpectedFile> files; // area code -> what its file must hold
    std::int64_t total = 0;
    std::size_t beginnings = 0; // six-character ones, the ones that cost rows
};

class PlanModel {
public:
    PlanModel(const Baza_MC& table, std::u16string operator_name, bool only_matched)
        : table_(table), tag_(u"<operator>" + operator_name + u"</operator>"),
          only_matched_(only_matched) {}

    // False when the run would expand more than kMaxBeginnings beginnings.
    bool run(const std::vector<std::u16string>& lines) {
        if (lines.empty()) {
            return stop(Outcome::kProgressRange);
        }
        std::u16string current;
        bool any_open = false;
        std::int64_t area_count = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(tag_) == std::u16string::npos) {
                continue;
            }
            if (i < 2) {
                return stop(Outcome::kListIndex);
            }
            const std::u16string code = substring(trim(lines[i - 2]), 4, 2);
            if (!any_open || code != current) {
                if (!allowed(code)) {
                    return stop(Outcome::kBadAreaCode);
                }
                // A code met again in the same run keeps what its file already holds.
                file_ = &expected_.files.try_emplace(code, header()).first->second;
                if (any_open) {
                    expected_.log.push_back(u"Podsumowanie kierunku (" + current + u"): " +
                                            number(area_count) + u" numerów telefonów!");
                    area_count = 0;
                }
                any_open = true;
            }
            current = code;
            if (i < 5) {
                return stop(Outcome::kListIndex);
            }
            std::u16string value = substring(trim(lines[i - 5]), 7, std::u16string::npos);
            if (const auto end = value.find(u"</numer>"); end != std::u16string::npos) {
                value.erase(end, 100);
            }
            if (value.find(u"SPQM") == std::u16string::npos) {
                continue;
            }
            expected_.log.push_back(code + u" - " + value);
            const std::u16string part = substring(value, 5, std::u16string::npos);
            const auto open = part.find(u'(');
            std::vector<std::u16string> handed;
            bool bad_range = false;
            if (open == std::u16string::npos) {
                handed.push_back(code + part);
            } else {
                const auto close = part.find(u')');
                const std::u16string head = code + part.substr(0, open);
                const std::u16string list = close != std::u16string::npos && close > open
                                                ? part.substr(open + 1, close - open - 1)
                                                : std::u16string();
                bad_range = !expand_list(head, list, handed);
            }
            for (const auto& beginning : handed) {
                if (beginning.size() != 6) {
                    continue;
                }
                if (++expected_.beginnings > kMaxBeginnings) {
                    return false;
                }
                block(beginning);
                area_count += 1000;
            }
            if (bad_range) {
                return stop(Outcome::kConversion);
            }
        }
        expected_.log.push_back(u"WSZYSTKICH WYGENEROWANYCH NUMERÓW: " + number(expected_.total));
        return true;
    }

    ExpectedRun& expected() { return expected_; }

private:
    static std::u16string trim(std::u16string_view s) {
        while (!s.empty() && s.front() <= u' ') {
            s.remove_prefix(1);
        }
        while (!s.empty() && s.back() <= u' ') {
            s.remove_suffix(1);
        }
        return std::u16string(s);
    }
    static std::u16string substring(const std::u16string& s, std::size_t from, std::size_t n) {
        return from < s.size() ? s.substr(from, n) : std::u16string();
    }
    static std::u16string number(std::int64_t v) {
        const std::string digits = std::to_string(v);
        return std::u16string(digits.begin(), digits.end());
    }
    static bool allowed(std::u16string_view code) {
        for (const char16_t c : code) {
            if (c < 32 ||
                std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) {
                return false;
            }
        }
        // Surrogates must come as whole pairs: a half has no form in a file name.
        for (std::size_t i = 0; i < code.size(); ++i) {
            const bool lead = code[i] >= 0xD800 && code[i] <= 0xDBFF;
            const bool trail = code[i] >= 0xDC00 && code[i] <= 0xDFFF;
            const bool next_trail =
                i + 1 < code.size() && code[i + 1] >= 0xDC00 && code[i + 1] <= 0xDFFF;
            if (trail || (lead && !next_trail)) {
                return false;
            }
            if (lead) {
                ++i;
            }
        }
        return true;
    }
    static std::string header() {
        return text::cp1250_encode(
                   u"telefon;kod pocztowy;poczta;miasto;gmina;powiat;województwo;rodzaj;"
                   u"mieszkańców") +
               "\r\n";
    }

    // Entries are the pieces between the commas; a list without a comma has one more, empty,
    // entry after it. False when a range stops the run (after its earlier entries).
    static bool expand_list(const std::u16string& head, const std::u16string& list,
                            std::vector<std::u16string>& handed) {
        std::vector<std::u16string> entries;
        std::size_t start = 0;
        for (std::size_t at; (at = list.find(u',', start)) != std::u16string::npos;
             start = at + 1) {
            entries.push_back(list.substr(start, at - start));
        }
        entries.push_back(list.substr(start));
        if (entries.size() == 1) {
            entries.emplace_back();
        }
        for (const auto& entry : entries) {
            if (entry.find(u'-') == std::u16string::npos) {
                handed.push_back(head + entry);
                continue;
            }
            const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
            if (!digit(entry[0]) || entry.size() < 3 || !digit(entry[2])) {
                return false;
            }
            const int first = entry[0] - u'0';
            const int last = entry[2] == u'0' ? 10 : entry[2] - u'0';
            for (int v = first; v <= last; ++v) {
                handed.push_back(head + static_cast<char16_t>(u'0' + v % 10));
            }
        }
        return true;
    }

    void block(const std::u16string& beginning) {
        expected_.log.push_back(u"-> " + beginning + u"xxx");
        expected_.total += 1000;
        const int slot = table_.Szukaj_rekordu(beginning);
        if (slot == 0 && only_matched_) {
            return;
        }
        std::string row = text::cp1250_encode(beginning);
        const std::size_t suffix_at = row.size();
        row += "000";
        if (slot > 0) {
            const Rekord_MC& r = table_.record(slot);
            for (const std::string_view field :
                 {r.kod_pocztowy.bytes(), r.poczta.bytes(), r.miasto.bytes(), r.gmina.bytes(),
                  r.powiat.bytes(), r.wojewodztwo.bytes(), r.rodzaj.bytes(),
                  r.mieszkancow.bytes()}) {
                row += ';';
                row += field;
            }
        }
        row += "\r\n";
        file_->add_block(std::move(row), suffix_at);
    }

    bool stop(Outcome outcome) {
        expected_.outcome = outcome;
        return true;
    }

    const Baza_MC& table_;
    std::u16string tag_;
    bool only_matched_;
    ExpectedRun expected_;
    ExpectedFile* file_ = nullptr;
};

// The locality table every plan run looks up: a few records from the sample data and two made to
// test the field order and the cuts.
inline const Baza_MC& fuzz_table(const ScratchFolder& folder) {
    static const Baza_MC* table = [&] {
        auto* t = new Baza_MC;
        folder.write(
            "MCdb.csv",
            "mc;kod_pocztowy;poczta;miasto;gmina;powiat;wojewodztwo;mieszkancow;rodzaj\r\n"
            "124210;31-506;Krak\xF3w;Krak\xF3w;Krak\xF3w;Krak\xF3w;ma\xB3opolskie;800653;"
            "miasto\r\n"
            "126330;32-041;Grabina;Grabina;Wieliczka;wielicki;ma\xB3opolskie;493;wie\x9C\r\n"
            "126334;;;;;;;;\r\n"
            "126337;a;b;c;d;e;f;g;h;i;j\r\n"
            "121111;k\r\n");
        testing::FakeWindow window;
        Wczytaj_baze(*t, folder.path(), window);
        return t;
    }();
    return *table;
}

// Runs the generate command on the plan and checks it against the model. Inputs that would
// expand too many beginnings are skipped.
inline void run_plan(std::string_view plan_bytes, bool only_matched) {
    static ScratchFolder folder; // written to by every input
    const Baza_MC& table = fuzz_table(folder);
    const auto lines = fuzz::all_lines(text::decode_text_file(plan_bytes));

    testing::FakeWindow window;
    window.only_matched_flag = only_matched;
    PlanModel model(table, window.operator_name, only_matched);
    if (!model.run(lines)) {
        return;
    }
    ExpectedRun& expected = model.expected();

    folder.write("T1-PSTN.xml", plan_bytes);
    // The area files are checked as they are written, through a small buffer, so that the rows of
    // one input cross many write-outs.
    Generation generation(table, window, folder.path(), 4096,
                          std::make_unique<ModelFiles>(folder.path() / "Gotowe", expected.files));
    Outcome outcome = Outcome::kDone;
    try {
        generation.scan_plan();
    } catch (const text::ListIndexError&) {
        outcome = Outcome::kListIndex;
    } catch (const text::ConversionError&) {
        outcome = Outcome::kConversion;
    } catch (const core::ProgressRangeError&) {
        outcome = Outcome::kProgressRange;
    } catch (const UnsafeAreaCodeError&) {
        outcome = Outcome::kBadAreaCode;
    }
    FUZZ_CHECK(outcome == expected.outcome);
    FUZZ_CHECK(!generation.area_file_open());

    if (outcome == Outcome::kDone) {
        FUZZ_CHECK(window.log == expected.log);
        FUZZ_CHECK(window.commands == (std::vector<bool>{false, true}));
        FUZZ_CHECK(window.progress_position == window.progress_max);
        FUZZ_CHECK(window.events_processed == static_cast<int>(lines.size()) + 2);
    } else {
        // The log holds what was logged up to the failing step, and no total line.
        FUZZ_CHECK(window.log == expected.log);
        FUZZ_CHECK(window.commands == std::vector<bool>{false});
        FUZZ_CHECK(window.notices.empty());
    }
    // The counters equal 1000 times the six-character beginnings handed over.
    FUZZ_CHECK(generation.Licznik_ogolny == expected.total);
    FUZZ_CHECK(generation.Licznik_ogolny == 1000 * static_cast<std::int64_t>(expected.beginnings));

    // Every expected file written whole (its header first, every byte as the model says, while it
    // was written) and ending in CR LF; no other file was opened.
    for (const auto& [code, file] : expected.files) {
        FUZZ_CHECK(file.complete());
        FUZZ_CHECK(file.ends_in_crlf());
    }
}

} // namespace korvath::fuzz
