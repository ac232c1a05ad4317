#include "platform/text/SpaceTrim.h"

#include "platform/text/Text.h"

namespace vx::text {

bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || isSpaceSeparator(c);
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    return trim(text, isSpaceOrTab);
}

} // namespace vx::text
