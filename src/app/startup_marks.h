// Marks of the start-up's steps for the start-up benchmark (bench/startup.py). When the variable
// KORVATH_STARTUP_MARKS names a file, each mark appends a line "name microseconds" to it (the
// system's clock, microseconds since 1970), and the window closes itself once it is ready and
// idle, so that one start is one measurement. Without the variable nothing is measured or written.
#pragma once

namespace korvath::app {

// True when this start is measured.
bool startup_marks_wanted();
void startup_mark(const char* name);

} // namespace korvath::app
