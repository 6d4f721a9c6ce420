#include "platform/cp1250.h"
#include "platform/report_encoding.h"

namespace korvath::platform {

std::string encode_for_this_system(std::u16string_view text) {
    return cp1250_encode(text);
}

} // namespace korvath::platform
