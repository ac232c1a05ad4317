/*
 * Tests each pair of neighbouring transactions with balances: the earlier balance plus the later
 * amount must give the later balance. Where it does not, the money cells of the later row are
 * tried in turn, each through the one-digit readings of digitAlternatives. The first reading that
 * mends the step and agrees with the following one becomes that cell's suggestion.
 */
#include "statement/DigitSuggestions.h"

#include <cmath>
#include <cstddef>
#include <optional>

#include "core/AmountParser.h"
#include "statement/BalanceChainRepair.h"
#include "statement/CandidateReadings.h"

namespace vx::StatementExtractor {

std::vector<std::pair<std::string, double>> digitAlternatives(std::string_view printed) {
    return memoized(digitAlternativesMemo(), std::string(printed), [](const std::string& text) {
        std::vector<std::pair<std::string, double>> alternatives;
        if (text.size() > variantTextLimit)
            return alternatives;
        // The value is parsed before the variant is moved into the list; variants that do not read
        // as amounts drop out.
        for (std::string& variant : oneDigitVariants(text))
            if (const auto value = AmountParser::parseAmount(variant, false); value)
                alternatives.emplace_back(std::move(variant), *value);
        return alternatives;
    });
}

namespace {

// Digit suggestions are made only on a chain of at least this many
// transactions. Reason for the value not recorded.
constexpr int fewestSuggestionRows = 3;

} // namespace

std::vector<DigitSuggestion>
digitSuggestionsForTable(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                         const std::vector<StatementTransaction>& transactions) {
    std::vector<DigitSuggestion> suggestions;
    if (transactions.size() < fewestSuggestionRows)
        return suggestions;
    for (std::size_t k = 1; k < transactions.size(); ++k) {
        const StatementTransaction& p = transactions[k - 1];
        const StatementTransaction& c = transactions[k];
        if (!p.balance || !c.balance)
            continue;
        const double P = *p.balance;
        const double B = *c.balance;
        const double A = c.amount;
        if (moneyAgrees(P + A, B))
            continue;
        // The row number indexes the table below, so a transaction whose row lies outside it is
        // passed over.
        if (c.row < 0 || c.row >= table.rowCount())
            continue;
        const StatementTransaction* next =
            k + 1 < transactions.size() ? &transactions[k + 1] : nullptr;
        const auto& cells = table.rows[static_cast<std::size_t>(c.row)];
        for (std::size_t i = 0; i < cells.size() && i < roles.size(); ++i) {
            const ColumnRole role = roles[i];
            if (role != ColumnRole::debit && role != ColumnRole::credit &&
                role != ColumnRole::amount && role != ColumnRole::balance)
                continue;
            const auto& printed = cells[i].text;
            if (!printed || !AmountParser::parseAmount(*printed, false))
                continue;
            for (const auto& [alternative, v] : digitAlternatives(*printed)) {
                // With P = 100.00, B = 78.00 and a debit printed 25.00, the step gives 75.00; the
                // variant 22.00 becomes -22.00 and the step holds.
                double amount = A;
                if (role == ColumnRole::amount)
                    amount = v;
                else if (role == ColumnRole::credit)
                    amount = std::abs(v);
                else if (role == ColumnRole::debit)
                    amount = -std::abs(v);
                const double balance = role == ColumnRole::balance ? v : B;
                if (!moneyAgrees(P + amount, balance))
                    continue;
                // For an amount cell `balance` is still B, so nothing is proposed there when the
                // following step is broken too; only a new balance can mend both.
                const bool nextHolds =
                    !next || !next->balance || moneyAgrees(balance + next->amount, *next->balance);
                if (!nextHolds)
                    continue;
                suggestions.push_back(
                    {table.id, c.row, static_cast<int>(i), *printed, alternative});
                // Ends the variants of this cell only; another money cell of the row may still add
                // its own suggestion.
                break;
            }
        }
    }
    return suggestions;
}

} // namespace vx::StatementExtractor
