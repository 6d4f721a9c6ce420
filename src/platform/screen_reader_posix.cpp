/*
 * Makes no system call: announcing does nothing and the activation answer is constant.
 */
#include "platform/screen_reader.h"

namespace korvath::platform {

void announce_window_opened(std::uintptr_t) {}

bool screen_readers_hear_activation() {
    return true;
}

} // namespace korvath::platform
