// The heading line found again just above a table that starts at its first
// row.

#include "columns/HeaderLineAbove.h"

#include <gtest/gtest.h>

#include "StatementSketch.h"

namespace vx {
namespace {

using namespace vx::testing;

// Card statements name only their amount column, on a line of its own over
// each section and each page of their detail: that one heading heads the
// table, so the column is read under its name.
TEST(HeaderLineAbove, ALoneAmountHeadingHeadsTheTable) {
    const std::vector<double> xs{0.05, 0.15, 0.70};
    const auto table = gridTable(0, 0.30, xs,
                                 {{"03 May", "Grocer", "12.40"},
                                  {"04 May", "Fuel station", "40.00"},
                                  {"06 May", "Books", "9.99"}});
    const std::vector<TextFragment> page{piece("Card detail", 0.05, 0.05, 0),
                                         piece("Amount", 0.69, 0.28, 0)};
    const auto headed = HeaderLineAbove::withHeaderLineAbove(table, page);
    ASSERT_TRUE(headed);
    EXPECT_EQ(headed->textGrid().front(), (std::vector<std::string>{"", "", "Amount"}));
    EXPECT_EQ(headed->rowCount(), 4);

    // A lone heading that names no money says nothing of the amounts.
    const std::vector<TextFragment> named{piece("Merchant", 0.15, 0.28, 0)};
    EXPECT_FALSE(HeaderLineAbove::withHeaderLineAbove(table, named));
}

} // namespace
} // namespace vx
