// Which window events the screen readers are told: each box as it opens, and a window's
// activation only where the system's screen readers are told activation as such.
#pragma once

namespace korvath::app {

// Once for the program, before its first window is shown. Where the system's screen readers
// have no activation event (UI Automation), each window of the program is told as opened once
// it is on screen, a box as much as the main window, and a change of activation is not told:
// the toolkit would tell the main window opened or closed each time a box over it takes or gives
// back the activation, and tells a box's opening not at all.
void install_window_announcements();

} // namespace korvath::app
