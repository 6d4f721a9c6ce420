// The generate command on a whole numbering plan: scan, area files, block expansion, counters.
// The last byte of the input sets the switch for numbers without a locality record.
#include "plan_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool only_matched = size > 0 && (data[size - 1] & 1) != 0;
    korvath::fuzz::run_plan(bytes, only_matched);
    return 0;
}
