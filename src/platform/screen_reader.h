// What the system's screen-reader interface is told beyond what the toolkit tells it.
#pragma once

#include <cstdint>

namespace korvath::platform {

// Tells the system's screen readers that a window of the program has opened. Windows' UI
// Automation announces a new window by its window-opened event, which the toolkit raises for a
// plain window but not for a message box; AT-SPI learns of every window from the toolkit
// (nothing to do there). `native_window`: the window's system handle, once it is shown.
void announce_window_opened(std::uintptr_t native_window);

// Whether the system's screen readers are told a window's activation as such. AT-SPI has window
// activation and deactivation events; UI Automation has none, and the toolkit turns a change
// of activation into window-opened or window-closed events, which screen readers take for a
// window that opened or closed.
bool screen_readers_hear_activation();

} // namespace korvath::platform
