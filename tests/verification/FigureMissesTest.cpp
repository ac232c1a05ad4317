/*
 * Checks how far a statement's printed figures lie from what its rows add up to. The first test
 * holds money totals and one opening-to-closing balance step against the same four rows; the
 * parameterised suite feeds short lists of rows to the running balance count. Both build their
 * transactions through one helper, so a case states just amount, balance and account.
 */
#include "verification/FigureMisses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace vx::StatementRules {
namespace {

struct Row {
    double amount;
    std::optional<double> balance;
    int account = 0;
};

std::vector<StatementTransaction> rowsOf(const std::vector<Row>& rows) {
    std::vector<StatementTransaction> made;
    for (const Row& row : rows)
        made.push_back(makeStatementTransaction(
            {.amount = row.amount, .balance = row.balance, .account = row.account}));
    return made;
}

TEST(FigureMisses, TotalsAndBalanceStepSayByHowMuchTheyMiss) {
    const auto rows = rowsOf({{100, {}}, {-30.5, {}}, {0, {}}, {-19.5, {}}});

    const auto totals = totalsMisses(rows, 100.0, 49.0);
    ASSERT_TRUE(totals.moneyIn && totals.moneyOut);
    EXPECT_DOUBLE_EQ(totals.moneyIn->miss(), 0);
    EXPECT_TRUE(reproduced(totals.moneyIn));
    EXPECT_DOUBLE_EQ(totals.moneyOut->read, 50);
    // A miss is the figure read less the figure printed: debits of 30.5 + 19.5 = 50, less 49,
    // leave 1.
    EXPECT_DOUBLE_EQ(totals.moneyOut->miss(), 1);
    EXPECT_FALSE(reproduced(totals.moneyOut));
    // Debits are compared as printed: a negative total is the caller's to turn.
    EXPECT_FALSE(reproduced(totalsMisses(rows, std::nullopt, -50.0).moneyOut));
    EXPECT_FALSE(totalsMisses(rows, std::nullopt, std::nullopt).moneyIn.has_value());
    EXPECT_FALSE(reproduced(std::nullopt));

    // A bank balance rises with the rows' net 50, an amount owed falls with it.
    EXPECT_TRUE(balanceStepMiss(10, rows, 60, false).holds());
    // Owed, the step reads 10 - 50 = -40, and -40 less the printed 60 is -100.
    EXPECT_DOUBLE_EQ(balanceStepMiss(10, rows, 60, true).miss(), -100);
    // A miss of exactly the tolerance does not hold; just inside it does.
    EXPECT_FALSE(balanceStepMiss(10, rows, 60.005, false).holds());
    EXPECT_TRUE(balanceStepMiss(10, rows, 60.0049, false).holds());
}

struct RunningCase {
    std::string_view name;
    std::vector<Row> rows;
    bool owed;
    // Neighbouring rows that could be compared, the broken ones included.
    int links;
    int breaks;
};

// Oldest first, 90 + 20 = 110 and 110 - 5 = 105 give two links. As an owed balance 110 - 25 = 85
// holds, while a held one would need 135. In the last case 110 - 5 is 105, not 100, so one of two
// links breaks.
const RunningCase runningCases[] = {
    {"OldestFirst", {{-10, 90}, {20, 110}, {-5, 105}}, false, 2, 0},
    {"NewestFirst", {{-5, 105}, {20, 110}, {-10, 90}}, false, 2, 0},
    {"OwedMovesAgainstTheAmounts", {{-10, 110}, {25, 85}}, true, 1, 0},
    {"HeldReadOfAnOwedBalanceBreaks", {{-10, 110}, {25, 85}}, false, 1, 1},
    {"RowsWithoutBalanceAreNoLink", {{-10, 90}, {20, {}}, {-5, 85}}, false, 0, 0},
    {"ANewAccountStartsAfresh", {{-10, 90}, {5, 500, 1}, {5, 505, 1}}, false, 1, 0},
    {"OneBreakAmongLinks", {{-10, 90}, {20, 110}, {-5, 100}}, false, 2, 1},
};

class RunningBalance : public testing::TestWithParam<RunningCase> {};

TEST_P(RunningBalance, CountsItsLinksAndBreaks) {
    const RunningCase& c = GetParam();
    const auto misses = runningBalanceMisses(rowsOf(c.rows), c.owed, {});
    EXPECT_EQ(misses.links, c.links);
    EXPECT_EQ(misses.breaks, c.breaks);
    // Without a link there is nothing to judge, so the answer is empty rather than true.
    if (c.links == 0)
        EXPECT_FALSE(misses.holds().has_value());
    else
        EXPECT_EQ(misses.holds(), c.breaks == 0);
}

INSTANTIATE_TEST_SUITE_P(FigureMisses, RunningBalance, testing::ValuesIn(runningCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx::StatementRules
