/*
 * Gets a character's full canonical decomposition from ICU's NFD data and checks marks by ICU's
 * general category, with no state between the two functions.
 */
#include "platform/decomposition.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace korvath::platform {

// Writes base and rest only when it returns true. U+01D5 gives base U+0055 and rest U+0308 U+0304.
bool decompose(char32_t c, char32_t& base, std::u16string& rest) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) {
        return false;
    }
    icu::UnicodeString decomposed;
    if (!nfd->getDecomposition(static_cast<UChar32>(c), decomposed) || decomposed.isEmpty()) {
        return false;
    }
    base = static_cast<char32_t>(decomposed.char32At(0));
    // An offset in UTF-16 units: 2 after a base above U+FFFF, otherwise 1.
    const int32_t after = decomposed.moveIndex32(0, 1);
    const icu::UnicodeString& units = decomposed;
    rest.assign(reinterpret_cast<const char16_t*>(units.getBuffer()) + after,
                static_cast<std::size_t>(decomposed.length() - after));
    return true;
}

bool only_combining_marks(const std::u16string& text) {
    // Aliases the text's buffer without copying it; false means that no terminating NUL is
    // promised.
    const icu::UnicodeString marks(false, reinterpret_cast<const UChar*>(text.data()),
                                   static_cast<int32_t>(text.size()));
    for (int32_t i = 0; i < marks.length(); i = marks.moveIndex32(i, 1)) {
        const auto type = u_charType(marks.char32At(i));
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK &&
            type != U_COMBINING_SPACING_MARK) {
            return false;
        }
    }
    return true;
}
} // namespace korvath::platform
