/*
 * Builds small statement tables together with the transactions and source columns that belong to
 * them, so that chain tests can start from printed text alone. Each call of Chain::add appends one
 * table and numbers its transactions on from the earlier ones. The three lists must therefore grow
 * together, and in the order in which the statement lists its rows.
 */
#pragma once

// Statement tables for chain tests: a header row "Details | Amount | Balance"
// over one line per transaction, each cell one fragment of the given source,
// and the transactions and source columns extraction would record for them.

#include <string>
#include <vector>

#include "core/AmountParser.h"
#include "core/Table.h"
#include "grid/FragmentBuilder.h"
#include "statement/BalanceChainRepair.h"

namespace vx::testing {

struct Line {
    std::string amount;
    std::string balance;
};

struct ChainTable {
    ExtractedTable table;
    std::vector<ColumnRole> roles;
};

struct Chain {
    std::vector<ChainTable> tables;
    std::vector<StatementTransaction> transactions;
    // Keyed by the index in transactions, not by the row in a table.
    StatementExtractor::SourceColumnsByRow sources;

    // Appends a table of `lines`; `top` is where its header row stands.
    Chain& add(const std::vector<Line>& lines, TextSource source = TextSource::ocr,
               ColumnRole amountRole = ColumnRole::amount, int page = 0, double top = 0.2,
               Uuid id = Uuid::random()) {
        const double pitch = 0.02;
        auto cell = [&](const std::string& text, double x, int row) {
            // An empty text gives a cell without fragments, not a fragment with empty text.
            if (text.empty())
                return emptyCell();
            // The width grows with the text, 0.006 for each character, so "10.00" is 0.03 wide and
            // right edges differ with the length.
            return cellFromFragments({word(text, x, top + pitch * row, 0.006 * double(text.size()),
                                           0.01, page, source)});
        };
        std::vector<std::vector<Cell>> rows{
            {cell("Details", 0.1, 0), cell("Amount", 0.5, 0), cell("Balance", 0.7, 0)}};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            rows.push_back({cell("Payment " + std::to_string(row), 0.1, row),
                            cell(lines[i].amount, 0.5, row), cell(lines[i].balance, 0.7, row)});
        }
        ExtractedTable table = makeExtractedTable(
            id, {page}, BoundingBox{0.05, top, 0.9, pitch * double(lines.size() + 1)},
            std::move(rows), 1, false, std::nullopt);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Text that does not read as an amount counts as 0, while an unreadable balance
            // further down stays absent.
            double amount = AmountParser::parseAmount(lines[i].amount, false).value_or(0);
            std::optional<double> debit;
            std::optional<double> credit;
            // In a credit or debit column the column decides the sign, whatever sign is printed:
            // "5.00" under debit gives amount -5.00 and debit 5.00.
            if (amountRole == ColumnRole::credit)
                credit = amount = std::abs(amount);
            else if (amountRole == ColumnRole::debit) {
                debit = std::abs(amount);
                amount = -std::abs(amount);
            }
            const int index = static_cast<int>(transactions.size());
            transactions.push_back(makeStatementTransaction({
                .description = "Payment",
                .amount = amount,
                .debit = debit,
                .credit = credit,
                .balance = AmountParser::parseAmount(lines[i].balance, false),
                .table = table.id,
                .row = static_cast<int>(i) + 1,
                .page = page,
            }));
            // Amounts stand in column 1 and balances in column 2, as in the header row.
            sources[index] = {StatementExtractor::AmountSource{1, amountRole}, 2};
        }
        // The table is moved away only here, after the loop has taken its id for each transaction.
        tables.push_back(
            {std::move(table), {ColumnRole::description, amountRole, ColumnRole::balance}});
        return *this;
    }
};

} // namespace vx::testing
