#pragma once

// Trimming of the white space that can sit inside one printed line: spaces of
// every kind (general category Zs, the no-break space included) and tabs, but
// not line breaks.

#include <string_view>

namespace vx::text {

bool isSpaceOrTab(char32_t c);
std::string_view trimSpacesAndTabs(std::string_view text);

// The white space around a value a person typed into a file: separators of
// every kind (general category Z: spaces, line and paragraph separators), the
// tab, the line breaks U+000A to U+000D and U+0085.
bool isSpaceOrLineBreak(char32_t c);
std::string_view trimSpacesAndLineBreaks(std::string_view text);
// Nothing but such white space, or nothing at all.
bool isBlank(std::string_view text);

} // namespace vx::text
