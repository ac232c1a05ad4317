/*
 * Checks how many neighbouring rows have balances that agree with the amounts, whichever way the
 * list runs and whichever sign the balance follows. ChainCounts holds the pairs that can be
 * checked first, then the pairs that agree.
 */
#include "statement/ChainConsistency.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using StatementExtractor::chainConsistency;
using StatementExtractor::ChainCounts;

StatementTransaction line(double amount, std::optional<double> balance) {
    return makeStatementTransaction({.description = "", .amount = amount, .balance = balance});
}

TEST(ChainConsistency, NewestFirstChainCountsEveryPair) {
    // Listed newest first: each balance is the next (older) one's plus its own amount.
    std::vector<StatementTransaction> lines;
    double olderBalance = 500;
    std::vector<std::pair<double, double>> oldestFirst;
    for (int i = 0; i < 10; ++i) {
        // The first two balances are 500 + 120.25 = 620.25 and 620.25 - 66.20 = 554.05.
        const double amount = i % 3 == 0 ? 120.25 : -33.1 * (i + 1);
        olderBalance += amount;
        oldestFirst.emplace_back(amount, olderBalance);
    }
    for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it)
        lines.push_back(line(it->first, it->second));
    EXPECT_EQ(chainConsistency(lines), (ChainCounts{9, 9}));
}

TEST(ChainConsistency, LiabilityChainAgreesAgainstTheAmounts) {
    // The balance moves against the amounts: -20 takes it from 100 up to 120, and 5 takes it from
    // 120 down to 115.
    EXPECT_EQ(chainConsistency({line(0, 100), line(-20, 120), line(5, 115)}), (ChainCounts{2, 2}));
}

TEST(ChainConsistency, PairsNeedTwoAdjacentBalances) {
    EXPECT_EQ(chainConsistency({}), (ChainCounts{0, 0}));
    EXPECT_EQ(chainConsistency({line(5, 100)}), (ChainCounts{0, 0}));
    EXPECT_EQ(chainConsistency({line(5, 100), line(5, std::nullopt), line(5, 110)}),
              (ChainCounts{0, 0}));
    // 100 + 0 gives the second balance, but 7 added to or taken from 100 gives 107 or 93, not 90.
    EXPECT_EQ(chainConsistency({line(5, 100), line(0, 100), line(7, 90)}), (ChainCounts{2, 1}));
}

} // namespace
} // namespace vx
