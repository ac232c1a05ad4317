#include "platform/text/CombiningMark.h"

#include <unicode/uchar.h>

namespace vx::text {

bool isCombiningMark(char32_t c) {
    const auto scalar = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(scalar, UCHAR_GRAPHEME_EXTEND))
        return true;
    const auto category = u_charType(scalar);
    return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK ||
           category == U_ENCLOSING_MARK;
}

} // namespace vx::text
