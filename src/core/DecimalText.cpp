#include "core/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vx {

namespace {

// Magnitudes from this one up are written with an exponent: 2^53, the first
// value from which not every whole number is a double.
constexpr double firstExponentMagnitude = 9007199254740992.0;
// Magnitudes below this one (zero apart) are written with an exponent.
constexpr double smallestFixedMagnitude = 0.0001;

std::string shortest(double value, std::chars_format format) {
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format);
    return std::string(buffer.data(), error == std::errc() ? end : buffer.data());
}

} // namespace

std::string decimalText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    const double magnitude = std::fabs(value);
    if (magnitude != 0 &&
        (magnitude < smallestFixedMagnitude || magnitude >= firstExponentMagnitude))
        return shortest(value, std::chars_format::scientific);
    auto text = shortest(value, std::chars_format::fixed);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string twoDecimalText(double value) {
    const int length = std::snprintf(nullptr, 0, "%.2f", value);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.2f", value);
    text.pop_back();
    return text;
}

} // namespace vx
