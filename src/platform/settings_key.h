// A library that keeps the user's settings in the Windows registry makes their key even when it
// only reads them (Qt's file dialog reads its last state when it is made). These let a program
// remove such a key again when it made it. Where settings live in files, which reading does not
// create, there is no key: the one answers false and the other does nothing.
#pragma once

#include <string_view>

namespace korvath::platform {

// key: below HKEY_CURRENT_USER, parts joined by "\", e.g. u"Software\\Library".
bool settings_key_exists(std::u16string_view key);

// Removes the key when it holds no value and, once its empty subkeys are removed, no subkey.
void remove_empty_settings_key(std::u16string_view key);

} // namespace korvath::platform
