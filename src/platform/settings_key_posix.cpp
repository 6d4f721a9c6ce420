/*
 * Touches no settings: every key counts as absent and removal does nothing.
 */
#include "platform/settings_key.h"

namespace korvath::platform {

bool settings_key_exists(std::u16string_view) {
    return false;
}

void remove_empty_settings_key(std::u16string_view) {}

} // namespace korvath::platform
