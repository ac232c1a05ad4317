#include "verification/CardSignProof.h"

#include <cmath>

#include "platform/text/Text.h"
#include "statement/BalanceChainRepair.h"
#include "verification/CardStatementDetection.h"

namespace vx::StatementRules {

namespace {

// The amount a card statement asks to be paid: the balance owed. The minimum
// payment is a part of it, never the balance.
std::optional<double> amountDue(const std::vector<std::string>& lines) {
    std::vector<std::string> candidates;
    for (const auto& line : lines)
        if (text::lowercased(line).find("minimum") == std::string::npos)
            candidates.push_back(line);
    return StatementExtractor::findLabelledAmount({"total amount due", "amount due", "balance due"},
                                                  candidates);
}

// Whether the reading's money in and out and its sum agree with every figure
// given, and the figures hold a balance step or both totals.
bool reproduces(const PrintedFigures& figures, const StatementSummary& reading, bool card) {
    const auto sums = moneySums(reading.transactions);
    if (figures.credits && !StatementExtractor::moneyAgrees(sums.in, *figures.credits))
        return false;
    if (figures.debits && !StatementExtractor::moneyAgrees(sums.out, *figures.debits))
        return false;
    if (figures.opening && figures.closing) {
        double sum = 0;
        for (const auto& transaction : reading.transactions)
            sum += transaction.amount;
        // A balance owed falls with money in; a bank balance rises with it.
        const bool owed = card || figures.closingOwed;
        const double expected = owed ? *figures.opening - sum : *figures.opening + sum;
        return StatementExtractor::moneyAgrees(expected, *figures.closing);
    }
    return figures.credits && figures.debits;
}

std::optional<double> magnitude(const std::optional<double>& value) {
    if (!value)
        return std::nullopt;
    return std::fabs(*value);
}

// A balance line of the table ("LAST MONTH'S BALANCE 412.16") gives what
// the summary does not print; its sign follows the reading, its size not.
PrintedFigures completedByBankReading(PrintedFigures figures, const StatementSummary& bankReading) {
    if (!figures.opening)
        figures.opening = magnitude(bankReading.openingBalance);
    if (!figures.closing)
        figures.closing = magnitude(bankReading.closingBalance);
    return figures;
}

} // namespace

PrintedFigures printedFigures(const std::vector<std::string>& lines, const PrintedTotals& totals) {
    const CardSummary box = readCardSummary(lines);
    PrintedFigures figures{totals.opening ? totals.opening : box.opening,
                           totals.closing ? totals.closing : box.closing,
                           totals.credits ? totals.credits : box.credits,
                           totals.debits ? totals.debits : box.debits, false};
    if (!figures.closing) {
        figures.closing = amountDue(lines);
        figures.closingOwed = figures.closing.has_value();
    }
    return figures;
}

std::optional<bool> conventionProvedByFigures(PrintedFigures figures,
                                              const StatementSummary& bankReading,
                                              const StatementSummary& cardReading) {
    if (bankReading.transactions.empty() || cardReading.transactions.empty())
        return std::nullopt;
    figures = completedByBankReading(figures, bankReading);
    const bool bank = reproduces(figures, bankReading, false);
    const bool card = reproduces(figures, cardReading, true);
    if (bank == card)
        return std::nullopt;
    return card;
}

bool reproducesFigures(PrintedFigures figures, const StatementSummary& reading, bool card) {
    if (reading.accounts.size() > 1) {
        const auto sums = moneySums(reading.transactions);
        return reading.reconciles == true &&
               (!figures.credits || StatementExtractor::moneyAgrees(sums.in, *figures.credits)) &&
               (!figures.debits || StatementExtractor::moneyAgrees(sums.out, *figures.debits));
    }
    return reproduces(completedByBankReading(figures, reading), reading, card);
}

bool figuresKeepBankReading(const PrintedFigures& figures, const StatementSummary& bankReading) {
    return bankReading.transactions.empty() ||
           reproduces(completedByBankReading(figures, bankReading), bankReading, false);
}

} // namespace vx::StatementRules
