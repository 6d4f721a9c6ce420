/*
 * Looks up and prunes registry keys below HKEY_CURRENT_USER. Removal works depth first: it lists a
 * key's subkeys, closes the key, recurses into each subkey and then deletes the key itself if it
 * held no value. Removal reports nothing, so a key that cannot be opened or deleted simply stays.
 */
#include "platform/settings_key.h"

#include <string>
#include <vector>
#include <windows.h>

namespace korvath::platform {

namespace {

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

bool settings_key_exists(std::u16string_view key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(std::u16string(key)), 0, KEY_READ, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

void remove_empty_settings_key(std::u16string_view key_view) {
    const std::u16string key(key_view);
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return;
    }
    // All names are gathered before any subkey is deleted, since deleting during the enumeration
    // would shift the indexes.
    std::vector<std::u16string> subkeys;
    wchar_t name[256]; // the longest key name and its end
    DWORD length = 256;
    while (RegEnumKeyExW(handle, static_cast<DWORD>(subkeys.size()), name, &length, nullptr,
                         nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        subkeys.emplace_back(reinterpret_cast<const char16_t*>(name), length);
        // The call overwrote length with the name's length, so the full buffer size is restored
        // for the next name.
        length = 256;
    }
    DWORD values = 1;
    const bool counted =
        RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    for (const std::u16string& subkey : subkeys) {
        remove_empty_settings_key(key + u'\\' + subkey);
    }
    if (counted && values == 0) {
        // Fails, and so keeps the key, while a subkey is left.
        RegDeleteKeyW(HKEY_CURRENT_USER, wide(key));
    }
}

} // namespace korvath::platform
