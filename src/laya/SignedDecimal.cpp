/*
 * Checks that the whole text is one optional sign and digits, then leaves conversion and the
 * 64-bit range to std::from_chars.
 */
#include "laya/SignedDecimal.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vx {

std::optional<std::int64_t> signedDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // A lone sign leaves nothing and is refused, as is "+-5", where one sign remains.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

} // namespace vx
