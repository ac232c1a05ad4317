/*
 * Checks how a double is written as text. One parameterised test compares decimalText's result
 * with the exact expected characters for each listed value.
 */
#include "core/DecimalText.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vx {
namespace {

struct DecimalCase {
    double value;
    const char* text;
};

class DecimalTextCases : public ::testing::TestWithParam<DecimalCase> {};

// Whole numbers keep a fractional part; other values are written with the
// fewest digits that read back as the same double.
TEST_P(DecimalTextCases, WritesTheShortestFormWithAFraction) {
    EXPECT_EQ(decimalText(GetParam().value), GetParam().text);
}

// The values sit on both sides of each change of form. 0.0001 is written plainly and 0.00001 with
// an exponent; 9007199254740991 is plain, while the next whole number, 2 to the power 53, takes an
// exponent. Negative zero keeps its sign, and 0.1 + 0.2 needs all 17 digits to read back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    DecimalText, DecimalTextCases,
    ::testing::Values(DecimalCase{1, "1.0"}, DecimalCase{1.5, "1.5"}, DecimalCase{2.2, "2.2"},
                      DecimalCase{0.1 + 0.2, "0.30000000000000004"}, DecimalCase{-3, "-3.0"},
                      DecimalCase{0, "0.0"}, DecimalCase{-0.0, "-0.0"},
                      DecimalCase{0.0001, "0.0001"}, DecimalCase{0.00015, "0.00015"},
                      DecimalCase{0.00001, "1e-05"}, DecimalCase{-5e-05, "-5e-05"},
                      DecimalCase{1.5e-07, "1.5e-07"}, DecimalCase{100000, "100000.0"},
                      DecimalCase{9007199254740991.0, "9007199254740991.0"},
                      DecimalCase{9007199254740992.0, "9.007199254740992e+15"},
                      DecimalCase{1e22, "1e+22"},
                      DecimalCase{std::numeric_limits<double>::infinity(), "inf"}));

} // namespace
} // namespace vx
