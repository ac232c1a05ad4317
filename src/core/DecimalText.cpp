#include "core/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace vx {

std::string decimalText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace vx
