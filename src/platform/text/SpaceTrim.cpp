#include "platform/text/SpaceTrim.h"

#include <unicode/uchar.h>

#include "platform/text/Text.h"

namespace vx::text {

bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || isSpaceSeparator(c);
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    // An ASCII byte other than a space or tab at both ends leaves nothing to trim.
    const auto kept = [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t';
    };
    if (!text.empty() && kept(text.front()) && kept(text.back()))
        return text;
    return trim(text, isSpaceOrTab);
}

bool isSpaceOrLineBreak(char32_t c) {
    if (c == U'\t' || (c >= 0x0A && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
           category == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimSpacesAndLineBreaks(std::string_view text) {
    return trim(text, isSpaceOrLineBreak);
}

bool isBlank(std::string_view text) {
    return trimSpacesAndLineBreaks(text).empty();
}

} // namespace vx::text
