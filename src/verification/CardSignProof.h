#pragma once

// The sign convention a statement's own printed figures prove. A card
// statement prints its purchases unsigned and marks its payments; when the
// layout does not tell a card from a bank account, one reading of the
// amounts has every sign the wrong way round. The figures printed apart from
// the transactions decide where they can: the reading whose money in and
// money out are the printed credits and debits, and whose sum carries the
// previous balance to the new one (on a card: previous balance + purchases −
// payments = new balance), is the one the statement proves. When both
// readings or neither agree with the figures, nothing is proved.
//
// Rules read: "card-sign-by-figures".

#include <optional>
#include <string>
#include <vector>

#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementRules {

// The figures a statement prints about its transactions, all magnitudes.
struct PrintedFigures {
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<double> credits;
    std::optional<double> debits;
    // The closing figure is an amount owed ("Total amount due"): it rises
    // with money out, whichever way the amounts are read.
    bool closingOwed = false;
};

// The totals found under the fixed labels, completed by a card's summary box
// and an amount-due line of the page lines.
PrintedFigures printedFigures(const std::vector<std::string>& lines, const PrintedTotals& totals);

// Which reading the figures prove: true for the card reading, false for the
// bank reading, nothing when both or neither agree. An opening or closing the
// figures lack is taken from the readings' own balance lines.
std::optional<bool> conventionProvedByFigures(PrintedFigures figures,
                                              const StatementSummary& bankReading,
                                              const StatementSummary& cardReading);

// Whether a reading agrees with every figure given (an opening or closing the
// figures lack taken from the reading's own balance lines) and the figures
// hold a balance step or both totals. A reading of several accounts must
// carry each account's opening to its closing.
bool reproducesFigures(PrintedFigures figures, const StatementSummary& reading, bool card);

// Whether the figures can prove no card reading over this bank reading,
// whatever the card reading is: it has no transactions, or it agrees with the
// figures itself (then conventionProvedByFigures gives nothing or the bank
// reading). The card reading need not be made.
bool figuresKeepBankReading(const PrintedFigures& figures, const StatementSummary& bankReading);

} // namespace vx::StatementRules
