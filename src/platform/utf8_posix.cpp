/*
 * Each piece is converted by ICU in two passes: a call without a buffer only measures, the output
 * string grows by that length, and a second call writes into the new tail. Text already in the
 * string stays in front, so successive pieces can share one string. Both passes need the same
 * input and options, or the measured length would not fit.
 */
#include "platform/utf8_system.h"

#include <unicode/ustring.h>

namespace korvath::platform {

namespace detail {

bool append_utf8_piece(std::string_view piece, bool substitute, std::u16string& out) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    const auto source_length = static_cast<int32_t>(piece.size());
    const auto convert = [&](UChar* target, int32_t capacity) {
        if (substitute) {
            u_strFromUTF8WithSub(target, capacity, &length, piece.data(), source_length, 0xFFFD,
                                 nullptr, &status);
        } else {
            u_strFromUTF8(target, capacity, &length, piece.data(), source_length, &status);
        }
    };
    convert(nullptr, 0);
    // Measuring with capacity 0 reports overflow for a non-empty result, so that status is
    // expected here; another failure returns before out is touched.
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
        return false;
    }
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    // ICU does nothing when handed a failing status, so the overflow is cleared before writing.
    status = U_ZERO_ERROR;
    convert(reinterpret_cast<UChar*>(out.data() + start), length);
    return U_SUCCESS(status);
}

void append_utf16_piece(std::u16string_view piece, std::string& out) {
    const auto* source = reinterpret_cast<const UChar*>(piece.data());
    const auto source_length = static_cast<int32_t>(piece.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, source, source_length, 0xFFFD, nullptr, &status);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, length, &length, source, source_length, 0xFFFD, nullptr,
                       &status);
}

} // namespace detail

} // namespace korvath::platform
