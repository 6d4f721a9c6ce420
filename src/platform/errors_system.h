// The system's own wording of its error codes: errors_posix.cpp or errors_windows.cpp. Internal to
// the platform.
#pragma once

#include <string>

namespace korvath::platform::detail {

// The system's description of one of its error codes, without a closing full stop.
std::string system_message(int error_code);

} // namespace korvath::platform::detail
