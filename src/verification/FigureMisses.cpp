/*
 * Recomputes the figures a statement prints about itself from the rows that were read, and pairs
 * each result with the printed one. The totals and the closing balance give one pair per figure,
 * while the running balance is checked link by link and only counted. Money::areEqual makes every
 * comparison, so one tolerance applies throughout.
 */
#include "verification/FigureMisses.h"

#include <cstddef>

#include "core/Document.h"
#include "statement/SummaryCompletion.h"

namespace vx::StatementRules {

bool FigureMiss::holds() const {
    return Money::areEqual(read, printed);
}

bool reproduced(const std::optional<FigureMiss>& figure) {
    return figure && figure->holds();
}

TotalsMisses totalsMisses(const std::vector<StatementTransaction>& rows,
                          std::optional<double> credits, std::optional<double> debits) {
    const StatementExtractor::MoneySums sums = StatementExtractor::moneySums(rows);
    TotalsMisses misses;
    // A total that is not printed stays empty, and reproduced then answers false for it.
    if (credits)
        misses.moneyIn = FigureMiss{sums.in, *credits};
    if (debits)
        misses.moneyOut = FigureMiss{sums.out, *debits};
    return misses;
}

FigureMiss balanceStepMiss(double opening, const std::vector<StatementTransaction>& rows,
                           double closing, bool falls) {
    const double sum = StatementExtractor::amountSum(rows);
    return {falls ? opening - sum : opening + sum, closing};
}

std::optional<bool> RunningBalanceMisses::holds() const {
    if (links == 0)
        return std::nullopt;
    return breaks == 0;
}

RunningBalanceMisses
runningBalanceMisses(const std::vector<StatementTransaction>& rows, bool owed,
                     const StatementExtractor::AccountStartTables& accountStartTables) {
    const double sign = owed ? -1.0 : 1.0;
    RunningBalanceMisses misses;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const StatementTransaction& previous = rows[k - 1];
        const StatementTransaction& current = rows[k];
        if (!previous.balance || !current.balance)
            continue;
        if (StatementExtractor::startsAccount(static_cast<int>(k), rows, accountStartTables))
            continue;
        ++misses.links;
        // With owed set, a balance of 100 followed by an amount of -20 must print 120. The second
        // test accepts the same link with the newest row first, so a break needs both directions
        // to fail.
        if (!Money::areEqual(*previous.balance + sign * current.amount, *current.balance) &&
            !Money::areEqual(*current.balance + sign * previous.amount, *previous.balance))
            ++misses.breaks;
    }
    return misses;
}

} // namespace vx::StatementRules
