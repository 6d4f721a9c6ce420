// Digit lists and ranges: the input is the number part of one block ("633(0-4,7)" and the like),
// placed in a plan of the export's layout and run through the generate command.
#include "plan_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view part(reinterpret_cast<const char*>(data), size);
    // A line break would move the block's lines out of their places; that is the plan target's.
    if (part.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        return 0;
    }
    std::string plan = "<plan>\r\n  <blok>\r\n    <numer>SPQM ";
    plan += part;
    plan +=
        "</numer>\r\n    <typ>PSTN</typ>\r\n    <obszar>\r\n      <sn>12</sn>\r\n"
        "    </obszar>\r\n    <operator>Orange Polska S.A.</operator>\r\n  </blok>\r\n</plan>\r\n";
    korvath::fuzz::run_plan(plan, false);
    return 0;
}
