/*
 * Tests every neighbouring pair of transactions that both carry a balance against four conventions
 * at once and reports the best total. One convention has to serve the whole list, so agreements
 * under different ones are never added together.
 */
#include "statement/ChainConsistency.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "statement/BalanceChainRepair.h"

namespace vx::StatementExtractor {

ChainCounts chainConsistency(const std::vector<StatementTransaction>& transactions) {
    ChainCounts counts;
    std::array<int, 4> agreeing{};
    for (std::size_t k = 1; k < transactions.size(); ++k) {
        const StatementTransaction& p = transactions[k - 1];
        const StatementTransaction& c = transactions[k];
        if (!p.balance || !c.balance)
            continue;
        ++counts.checkable;
        const double bp = *p.balance;
        const double bc = *c.balance;
        // Balances 100 then 70 with a current amount of -30 count here, since 100 - 30 = 70.
        agreeing[0] += moneyAgrees(bp + c.amount, bc) ? 1 : 0;
        agreeing[1] += moneyAgrees(bp - c.amount, bc) ? 1 : 0;
        agreeing[2] += moneyAgrees(bc + p.amount, bp) ? 1 : 0;
        agreeing[3] += moneyAgrees(bc - p.amount, bp) ? 1 : 0;
    }
    counts.consistent = *std::max_element(agreeing.begin(), agreeing.end());
    return counts;
}

} // namespace vx::StatementExtractor
