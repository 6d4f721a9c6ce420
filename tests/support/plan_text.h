// Numbering-plan text in the export's layout, and the rows that generation writes for it: one
// helper for the generation, fault and stress code. (The fuzz targets keep a model of their own,
// written apart on purpose.)
#pragma once

#include "generation/generation.h"
#include "text/cp1250.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvath::testing {

inline const std::string kOrange = "Orange Polska S.A.";
inline const std::string kNetia = "Netia S.A.";

// One block: the number element five lines and the area-code line two lines above the operator
// line.
struct PlanBlock {
    std::string number_element{}; // what <numer> holds, e.g. "SPQM 123(0-4)"
    std::string area_code = "12";
    std::string operator_name = kOrange;
    std::optional<std::string> number_line = std::nullopt; // replaces <numer>…</numer>
    std::optional<std::string> area_line = std::nullopt;   // replaces <sn>…</sn>
};

inline std::string plan_block(const PlanBlock& b) {
    std::string s = "  <blok>\r\n";
    s += "    " + b.number_line.value_or("<numer>" + b.number_element + "</numer>") + "\r\n";
    s += "    <typ>PSTN</typ>\r\n";
    s += "    <obszar>\r\n";
    s += "      " + b.area_line.value_or("<sn>" + b.area_code + "</sn>") + "\r\n";
    s += "    </obszar>\r\n";
    s += "    <operator>" + b.operator_name + "</operator>\r\n";
    s += "  </blok>\r\n";
    return s;
}

// A whole plan: a declaration line, "<plan>", the blocks (eight lines each), "</plan>".
inline std::string plan_text(const std::vector<PlanBlock>& blocks) {
    std::string s = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<plan>\r\n";
    for (const PlanBlock& b : blocks) {
        s += plan_block(b);
    }
    return s + "</plan>\r\n";
}

// The header line of an area file, as written, without its line break.
inline const std::string kHeaderLine = text::cp1250_encode(kAreaFileHeader);

// The 1000 rows of a beginning that has no locality record: the nine digits alone.
inline std::string bare_rows(std::string_view beginning) {
    std::string rows;
    rows.reserve(1000 * (beginning.size() + 5));
    for (int i = 0; i < 1000; ++i) {
        rows += beginning;
        rows += static_cast<char>('0' + i / 100);
        rows += static_cast<char>('0' + i / 10 % 10);
        rows += static_cast<char>('0' + i % 10);
        rows += "\r\n";
    }
    return rows;
}

// A whole area file of beginnings that have no locality record: the header, then their rows.
inline std::string bare_area_file(std::initializer_list<std::string_view> beginnings) {
    std::string bytes = kHeaderLine + "\r\n";
    for (const std::string_view beginning : beginnings) {
        bytes += bare_rows(beginning);
    }
    return bytes;
}

} // namespace korvath::testing
