/*
 * Checks the functions that judge columns, rows and words of a statement table by their text and
 * column roles. Each table test builds a small grid in memory and passes it straight in, with row
 * 0 as the header, so row indices in the calls count from the header down. One check repeats a
 * passing call with its rule switched off, to show that the rule produces the result.
 */
#include "statement/StatementRowKinds.h"

#include <gtest/gtest.h>

#include "GridFixture.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;

ExtractedTable singleColumn(const std::vector<std::string>& body) {
    std::vector<std::vector<std::string>> rows{{"Header"}};
    for (const auto& text : body)
        rows.push_back({text});
    return gridTable(rows);
}

TEST(StatementRowKinds, MoneyAndDateLookingColumns) {
    struct Case {
        std::vector<std::string> body;
        bool money;
        bool date;
    };
    // Two amounts among three cells pass and one among three fails, yet two out of two fails as
    // well, so the share of matches does not decide alone. The last case has one date among three
    // filled cells, which is too few.
    for (const Case& c : {
             Case{{"12.50", "7.00", "n/a"}, true, false},
             Case{{"12,50", "7,00", "n/a"}, true, false},
             Case{{"12.50", "n/a", "n/a"}, false, false},
             Case{{"12.50", "7.00"}, false, false},
             Case{{"03/04/2024", "12 Jan 2024", "n/a"}, false, true},
             Case{{"03/04/2024", "", "", "n/a", "x"}, false, false},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.body));
        const ExtractedTable table = singleColumn(c.body);
        EXPECT_EQ(looksLikeMoneyColumn(0, table, 1), c.money);
        EXPECT_EQ(looksLikeDateColumn(0, table, 1), c.date);
    }
}

TEST(StatementRowKinds, RepeatedHeaderNeedsTwoMoneyColumns) {
    const std::vector<ColumnRole> roles{ColumnRole::date, ColumnRole::debit, ColumnRole::credit,
                                        ColumnRole::balance};
    const ExtractedTable table = gridTable({{"Date", "Debit", "Credit", "Balance"},
                                            {"01/02", "5.00", "", "10.00"},
                                            {"", "Debit", "Credit", "Balance"},
                                            {"", "Credit", "Debit", "Balance"}});
    EXPECT_TRUE(repeatsHeader(2, {1, 2, 3}, table, roles));
    // Row 3 holds the same words, but Credit and Debit have swapped columns, so only Balance
    // stands under its own header. One match is not enough.
    EXPECT_FALSE(repeatsHeader(3, {1, 2, 3}, table, roles));
    EXPECT_FALSE(repeatsHeader(1, {1, 2, 3}, table, roles));
    // Row 2 does repeat the header, but a single money column cannot reach the required two.
    EXPECT_FALSE(repeatsHeader(2, {3}, table, roles));
    RuleSwitch::withRulesOff({Rule::repeatedHeaderStart}, [&] {
        EXPECT_FALSE(repeatsHeader(2, {1, 2, 3}, table, roles));
    });
}

TEST(StatementRowKinds, LeadingDatesAndMoneyAmounts) {
    const std::vector<ColumnRole> roles{ColumnRole::description, ColumnRole::amount};
    const ExtractedTable table = gridTable({{"Details", "Amount"},
                                            {"03/04/2024 card payment", "12.50"},
                                            {"card 03/04/2024", "12.50"},
                                            {"Balance brought forward 1,234.56", ""},
                                            {"Subtotal", "99.00"},
                                            {"Coffee", "n/a"},
                                            {"Coffee", ""}});
    EXPECT_TRUE(rowHasLeadingDate(1, table));
    EXPECT_FALSE(rowHasLeadingDate(2, table));
    EXPECT_TRUE(rowHasMoneyAmount(1, table, roles, false, {}));
    // Column 0 is passed as looking like money and its text ends in 1,234.56, yet this balance
    // line must not count.
    EXPECT_FALSE(rowHasMoneyAmount(3, table, roles, false, {0}));
    // The amount column holds 99.00, so the refusal has to come from the row's label.
    EXPECT_FALSE(rowHasMoneyAmount(4, table, roles, false, {}));
    EXPECT_FALSE(rowHasMoneyAmount(5, table, roles, false, {}));
    // By look alone: a column without a money role counts when it looks like money.
    const ExtractedTable unlabelled = gridTable({{"Details", "x"}, {"Coffee", "4.20"}});
    EXPECT_FALSE(
        rowHasMoneyAmount(1, unlabelled, {ColumnRole::description, ColumnRole::other}, false, {}));
    EXPECT_TRUE(
        rowHasMoneyAmount(1, unlabelled, {ColumnRole::description, ColumnRole::other}, false, {1}));
}

TEST(StatementRowKinds, WordTests) {
    // Collecting stops at the first word that is not a time, here the bare 12. With 12 in front,
    // the later 10:32 is not reached.
    EXPECT_EQ(leadingTimeWords({"10:32", "14:05:09", "12", "Mar"}),
              (std::vector<std::string>{"10:32", "14:05:09"}));
    EXPECT_TRUE(leadingTimeWords({"12", "Mar", "10:32"}).empty());
    EXPECT_EQ(digitsOnly("Sort 11-22-33"), "112233");
    EXPECT_EQ(firstNonEmptyText({"", "a", "b"}), "a");
    EXPECT_EQ(firstNonEmptyText({"", ""}), std::nullopt);
    const Cell cell = cellFromFragments({testing::word("left", 0.1, 0.1, 0.02),
                                         testing::word("right", 0.3, 0.1, 0.02),
                                         testing::word("same", 0.3, 0.12, 0.02)});
    // The fragments right and same both start at 0.3, and the tie goes to the one listed first.
    EXPECT_EQ(descriptionRightmostFragment(cell)->text, "right");
    EXPECT_EQ(descriptionRightmostFragment(emptyCell()), std::nullopt);
}

} // namespace
} // namespace vx
