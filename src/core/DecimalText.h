#pragma once

// Numbers written for people and logs in the form a reader expects of a
// floating-point value: the shortest digits that read back as the same value,
// always with a fractional part ("1.0", "1.5", "0.1", "100000.0", "0.0001").
// Magnitudes below 0.0001 (zero apart) and from 2^53 up take an exponent of
// at least two digits with its sign ("1e-05", "1.5e-07", "1e+16").

#include <string>

namespace vx {

std::string decimalText(double value);

// The value with exactly two decimals, as printf's "%.2f" writes it, however
// large the value.
std::string twoDecimalText(double value);

} // namespace vx
