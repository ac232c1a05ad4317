#pragma once

// Numbers written for people and logs in the form a reader expects of a
// floating-point value: the shortest digits that read back as the same value,
// always with a fractional part ("1.0", "1.5", "0.1").

#include <string>

namespace vx {

std::string decimalText(double value);

} // namespace vx
