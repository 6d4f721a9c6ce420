/*
 * Gives nullopt for every text, so callers must handle having no bytes.
 */
#include "platform/report_encoding.h"

namespace korvath::platform {

std::optional<std::string> encode_in_system_code_page(std::u16string_view) {
    return std::nullopt;
}

} // namespace korvath::platform
