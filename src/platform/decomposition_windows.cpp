/*
 * Gets the same two answers from Windows calls that work on UTF-16 units, so characters above
 * U+FFFF go in and come out as surrogate pairs.
 */
#include "platform/decomposition.h"

#include "core/utf16.h"

#include <algorithm>
#include <windows.h>

namespace korvath::platform {

// Leaves base and rest untouched when it returns false.
bool decompose(char32_t c, char32_t& base, std::u16string& rest) {
    wchar_t in[2];
    int in_length = 1;
    if (c > 0xFFFF) {
        in[0] = static_cast<wchar_t>(core::lead_surrogate(c));
        in[1] = static_cast<wchar_t>(core::trail_surrogate(c));
        in_length = 2;
    } else {
        in[0] = static_cast<wchar_t>(c);
    }
    wchar_t out[32];
    const int length = NormalizeString(NormalizationD, in, in_length, out, 32);
    // NormalizeString hands back a character without a decomposition unchanged, so output equal to
    // the input means there is none. Zero or less is a failed call, such as for a lone surrogate.
    if (length <= 0 || (length == in_length && std::equal(in, in + in_length, out))) {
        return false;
    }
    std::u16string decomposed(reinterpret_cast<const char16_t*>(out),
                              static_cast<std::size_t>(length));
    // U+1109A becomes U+11099 U+110BA, four units: the first two form the base and the other two
    // are the rest.
    const bool pair = decomposed.size() > 1 && core::is_lead_surrogate(decomposed[0]) &&
                      core::is_trail_surrogate(decomposed[1]);
    base = pair ? core::code_point(decomposed[0], decomposed[1]) : decomposed[0];
    rest = decomposed.substr(pair ? 2 : 1);
    return true;
}

// As the system classifies the marks.
bool only_combining_marks(const std::u16string& text) {
    if (text.empty()) {
        return true;
    }
    std::wstring units(text.begin(), text.end());
    // One entry for each UTF-16 unit, so types[i] belongs to text[i].
    std::basic_string<WORD> types(units.size(), 0);
    if (!GetStringTypeW(CT_CTYPE3, units.data(), static_cast<int>(units.size()), types.data())) {
        return false;
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (core::is_trail_surrogate(text[i])) {
            continue;
        }
        if ((types[i] & (C3_NONSPACING | C3_VOWELMARK)) == 0) {
            return false;
        }
    }
    return true;
}
} // namespace korvath::platform
