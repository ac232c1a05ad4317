#pragma once

// One check of a reading against the figures its statement prints about
// itself: the totals of money in and money out, the opening balance plus the
// rows against the closing one, and the running balance row by row. Each
// answer tells whether the reading reproduces the figure and by how much it
// misses it. What follows from the answers (a reading's score, the choice
// between readings, a verdict) stays with the caller. Pure; any thread.

#include <optional>
#include <vector>

#include "statement/BalanceChainRepair.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementRules {

// A figure as the reading makes it beside the figure printed.
struct FigureMiss {
    double read = 0;
    double printed = 0;

    // How far the reading misses the printed figure: read less printed.
    double miss() const { return read - printed; }
    // Within the amount tolerance; a miss of exactly the tolerance does not hold.
    bool holds() const;
};

// Whether a figure was printed and the reading reproduces it.
bool reproduced(const std::optional<FigureMiss>& figure);

// The rows' money in and money out against the printed totals, each absent
// where none is printed. The printed figures are compared as given: a caller
// that takes its debits printed either way passes their magnitude.
struct TotalsMisses {
    std::optional<FigureMiss> moneyIn;
    std::optional<FigureMiss> moneyOut;
};
TotalsMisses totalsMisses(const std::vector<StatementTransaction>& rows,
                          std::optional<double> credits, std::optional<double> debits);

// The opening balance moved by every row's amount against the closing
// balance: raised by money in, or with `falls` (an amount owed) lowered by it.
FigureMiss balanceStepMiss(double opening, const std::vector<StatementTransaction>& rows,
                           double closing, bool falls);

// The running balance: each pair of neighbouring rows that both print a
// balance (a new account's first row excepted) links when the later balance
// is the earlier one moved by the later row's amount, or the earlier the later
// moved by the earlier row's amount (rows newest first). With `owed` the
// balance moves against the amounts.
struct RunningBalanceMisses {
    int links = 0;  // pairs with both balances
    int breaks = 0; // of them, pairs that do not link

    // Nothing when no pair has both balances.
    std::optional<bool> holds() const;
};
RunningBalanceMisses
runningBalanceMisses(const std::vector<StatementTransaction>& rows, bool owed,
                     const StatementExtractor::AccountStartTables& accountStartTables);

} // namespace vx::StatementRules
