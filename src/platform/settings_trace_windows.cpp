#include "platform/settings_trace.h"

#include <vector>
#include <windows.h>

namespace korvath::platform {

namespace {

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// Removes the key when it holds no value and, once its empty subkeys are gone, no subkey.
void remove_if_empty(const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, wide(key), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return;
    }
    std::vector<std::u16string> subkeys;
    wchar_t name[256]; // the longest key name and its end
    DWORD length = 256;
    while (RegEnumKeyExW(handle, static_cast<DWORD>(subkeys.size()), name, &length, nullptr,
                         nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
        subkeys.emplace_back(reinterpret_cast<const char16_t*>(name), length);
        length = 256;
    }
    DWORD values = 1;
    const bool counted =
        RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    for (const std::u16string& subkey : subkeys) {
        remove_if_empty(key + u'\\' + subkey);
    }
    if (counted && values == 0) {
        // Fails, and so keeps the key, while a subkey is left.
        RegDeleteKeyW(HKEY_CURRENT_USER, wide(key));
    }
}

} // namespace

SettingsTrace::SettingsTrace(std::u16string key) : key_(std::move(key)) {
    HKEY handle = nullptr;
    existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, wide(key_), 0, KEY_READ, &handle) == ERROR_SUCCESS;
    if (existed_) {
        RegCloseKey(handle);
    }
}

SettingsTrace::~SettingsTrace() {
    if (!existed_) {
        remove_if_empty(key_);
    }
}

} // namespace korvath::platform
