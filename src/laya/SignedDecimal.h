#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx {

// A decimal integer written as an optional "+" or "-" and digits only, within
// 64 bits; nothing for any other text.
std::optional<std::int64_t> signedDecimal(std::string_view text);

} // namespace vx
