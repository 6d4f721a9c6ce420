// A library that keeps the user's settings in the Windows registry makes their key even when it
// only reads them (Qt's file dialog reads its last state when it is made). A SettingsTrace removes
// at its end, from HKEY_CURRENT_USER, such a key that did not exist at its start, with whatever
// empty keys lie below it; a key that holds a value stays. Where settings live in files, which
// reading does not create, it does nothing.
#pragma once

#include <string>

namespace korvath::platform {

class SettingsTrace {
public:
    // key: below HKEY_CURRENT_USER, parts joined by "\", e.g. u"Software\\Library".
    explicit SettingsTrace(std::u16string key);
    ~SettingsTrace();
    SettingsTrace(const SettingsTrace&) = delete;
    SettingsTrace& operator=(const SettingsTrace&) = delete;

private:
    std::u16string key_;
    bool existed_ = true;
};

} // namespace korvath::platform
