// A control's text as the journey reads it: one line of UTF-8 (one answer a line, one field a tab).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

inline std::string one_line_utf8(const wchar_t* text, std::size_t limit = std::wstring::npos) {
    if (text == nullptr) {
        return {};
    }
    std::wstring cut(text);
    if (cut.size() > limit) {
        cut.resize(limit);
    }
    for (wchar_t& c : cut) {
        if (c == L'\t' || c == L'\n' || c == L'\r' || c == 0x2029 || c == 0x2028) {
            c = L' ';
        }
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, cut.data(), static_cast<int>(cut.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, cut.data(), static_cast<int>(cut.size()), result.data(), size,
                        nullptr, nullptr);
    return result;
}
