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

INSTANTIATE_TEST_SUITE_P(
    DecimalText, DecimalTextCases,
    ::testing::Values(DecimalCase{1, "1.0"}, DecimalCase{1.5, "1.5"}, DecimalCase{2.2, "2.2"},
                      DecimalCase{0.1 + 0.2, "0.30000000000000004"}, DecimalCase{-3, "-3.0"},
                      DecimalCase{0, "0.0"}, DecimalCase{1e22, "1e+22"},
                      DecimalCase{std::numeric_limits<double>::infinity(), "inf"}));

} // namespace
} // namespace vx
