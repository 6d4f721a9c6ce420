#include "platform/settings_trace.h"

#include <utility>

namespace korvath::platform {

// Settings live in files here, and a library that only reads them creates none.
SettingsTrace::SettingsTrace(std::u16string key) : key_(std::move(key)) {}

SettingsTrace::~SettingsTrace() = default;

} // namespace korvath::platform
