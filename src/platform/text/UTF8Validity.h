#pragma once

#include <string_view>

namespace vx {

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or
// code points beyond U+10FFFF.
bool isValidUTF8(std::string_view bytes) noexcept;

} // namespace vx
