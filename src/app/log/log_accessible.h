// What screen readers get of the run log's box (LogView): a read-only multi-line text, read by
// screen rows, words and characters, with its caret and selection.
#pragma once

namespace korvath::app {

// Has Qt make the box's accessible interface; once for the program, whatever is called again.
void install_log_accessible();

} // namespace korvath::app
