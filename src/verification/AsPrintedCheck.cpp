/*
 * Looks up each transaction's figures among the amounts on its own table row, then searches the
 * rows no transaction came from for money that was missed. readsAsPrinted turns away repaired
 * readings and transactions of unknown tables, groups the rest by table and passes each group to
 * tableReadsAsPrinted. That check fixes one grid, one set of column roles and one thousands
 * convention, and both row passes share them. The first failed test ends the check with false.
 */
#include "verification/AsPrintedCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/AmountParser.h"
#include "core/Document.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/SplitPieces.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"
#include "statement/StatementColumnLayout.h"
#include "verification/VerifierChecks.h"
#include "verification/VerifierRowPasses.h"

namespace vx::StatementVerifier {
namespace {

// Amounts agree within half a cent.
constexpr double kMoneyTolerance = Money::tolerance;
// A money cell with at least this many digits that reads as no amount (and is
// no reference) was misread. Reason for the value not recorded.
constexpr int kFewestMisreadDigits = 3;

// The balance column is left out on purpose: a balance marks a line as transaction-like but is not
// the transaction's own money.
bool isTransactionMoneyRole(ColumnRole role) {
    return role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount;
}

// A row may have more cells than the layout has roles; the surplus cells have no role instead of
// reading past the end.
std::optional<ColumnRole> roleAt(const std::vector<ColumnRole>& roles, std::size_t column) {
    if (column < roles.size())
        return roles[column];
    return std::nullopt;
}

// An amount as a statement prints it in running text: "1,234.56", "-12.00".
const text::Regex& amountWord() {
    // Built once, on the first call. The anchors make the whole piece match: 12.00 and 1,234.56
    // do, 1234.56 does not, because a fourth digit needs a comma before the last three.
    static const text::Regex pattern("^[-\u2212]?\\d{1,3}(,\\d{3})*\\.\\d{2}$");
    return pattern;
}

// Account and card references are long digit runs, not garbled amounts.
const text::Regex& referenceNumber() {
    // Digits only: a run of 11 matches, while the same run with a separator or a decimal point
    // does not.
    static const text::Regex pattern("^\\d{11,}$");
    return pattern;
}

// Walks Unicode scalars, not bytes, so a character of several UTF-8 bytes counts at most once.
int numericCharacters(std::string_view value) {
    int count = 0;
    for (const char32_t c : text::ScalarsOf(value))
        count += text::isNumeric(c) ? 1 : 0;
    return count;
}

// Every figure the transaction carries is printed on its row.
bool rowPrintsTransaction(const std::vector<Cell>& cells, const std::vector<ColumnRole>& roles,
                          const StatementTransaction& transaction, bool dotThousands) {
    // No roles are passed, so a figure may stand in any column of the row. A reading is not used
    // up by a match: one printed 50.00 serves both a debit and a balance of 50.
    const auto readings = amountsPrintedInRow(cells, dotThousands);
    std::vector<double> expected;
    if (transaction.debit)
        expected.push_back(*transaction.debit);
    if (transaction.credit)
        expected.push_back(*transaction.credit);
    // The plain amount is asked for only when neither split figure exists.
    if (!transaction.debit && !transaction.credit)
        expected.push_back(transaction.amount);
    if (transaction.balance)
        expected.push_back(*transaction.balance);
    for (const double value : expected)
        if (std::none_of(readings.begin(), readings.end(), [&](double reading) {
                // Signs are dropped on both sides, so an amount held as -12.00 is met by a printed
                // 12.00.
                return std::abs(std::abs(reading) - std::abs(value)) < kMoneyTolerance;
            }))
            return false;
    // A balance the transaction carries was already matched above. Without one, any text present
    // in a balance cell fails the row; it is not parsed.
    if (transaction.balance)
        return true;
    // A balance printed beside a transaction read without one was left out.
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (roleAt(roles, c) == ColumnRole::balance && cells[c].text)
            return false;
    return true;
}

// The balance wording is sought in the whole joined row, so a phrase split over two cells is still
// seen, while the total wording must open the first cell that has text.
bool isCarryOrTotalLine(const std::vector<Cell>& cells) {
    std::string rowText;
    std::string first;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::string cellText = cells[c].text.value_or("");
        if (c > 0)
            rowText += ' ';
        rowText += cellText;
        if (first.empty() && !cellText.empty())
            first = cellText;
    }
    rowText = text::lowercased(rowText);
    return BalanceLines::namesBalance(rowText) || LineWords(first).opensAsTotal();
}

// Whether a row that gave no transaction still prints one: a garbled money
// cell, or an amount in the text of a dated or balanced line.
bool rowLeavesTransactionBehind(const std::vector<Cell>& cells,
                                const std::vector<ColumnRole>& roles, bool dotThousands) {
    // Must come first: carry and total lines print amounts and balances without being
    // transactions, and would trip the tests below.
    if (cells.empty() || isCarryOrTotalLine(cells))
        return false;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto role = roleAt(roles, c);
        if (!role || !isTransactionMoneyRole(*role) || !cells[c].text)
            continue;
        const std::string& value = *cells[c].text;
        // A cell holding 12 has two digits and is ignored, and a run of 12 digits passes as a
        // reference. Anything else with three or more digits has to read as an amount.
        if (numericCharacters(value) >= kFewestMisreadDigits && !referenceNumber().matches(value) &&
            !AmountParser::amountInText(value, dotThousands))
            return true;
    }
    // One readable balance or date is enough, and the loop stops there so that a later column
    // cannot reset the flag. Only whether the date parses matters, not which day it gives.
    bool transactionLike = false;
    for (std::size_t c = 0; c < cells.size() && c < roles.size() && !transactionLike; ++c) {
        const std::string value = cells[c].text.value_or("");
        if (roles[c] == ColumnRole::balance)
            transactionLike = AmountParser::amountInText(value, dotThousands).has_value();
        else if (roles[c] == ColumnRole::date)
            transactionLike =
                StatementDate::parseStatementDate(value, false, std::nullopt).has_value();
    }
    // Without a date or balance, an amount in the text, as in a wrapped description, is not held
    // against the row.
    if (!transactionLike)
        return false;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto role = roleAt(roles, c);
        if (role && (isTransactionMoneyRole(*role) || *role == ColumnRole::date ||
                     *role == ColumnRole::balance))
            continue;
        const std::string value = cells[c].text.value_or("");
        // Each piece must match by itself: "fee 12.00 applied" is caught through its middle piece.
        for (const auto piece : text::splitPieces(value, ' '))
            if (amountWord().matches(piece))
                return true;
    }
    return false;
}

bool tableReadsAsPrinted(const ExtractedTable& table,
                         const std::vector<const StatementTransaction*>& transactions) {
    const auto layout = StatementExtractor::statementColumnLayout(table);
    if (!layout)
        return false;
    // Row numbers are looked up in the unstacked grid when there is one. The copy has to live as
    // long as working, which refers into it.
    const auto unstacked = unstackedCopy(table, layout);
    const ExtractedTable& working = unstacked ? *unstacked : table;
    if (!rowsFromTextLayer(working.rows))
        return false;
    std::vector<std::string> texts;
    for (auto& row : working.textGrid())
        texts.insert(texts.end(), row.begin(), row.end());
    // Decided once from all cells, because a lone 1.234 could be a thousand or a decimal.
    const bool dot = AmountParser::usesDotThousands(texts);

    std::unordered_set<int> used;
    for (const StatementTransaction* transaction : transactions) {
        // Guards the index before the cast; a negative row would become a huge one.
        if (transaction->row < 0 || transaction->row >= working.rowCount())
            return false;
        if (!rowPrintsTransaction(working.rows[static_cast<std::size_t>(transaction->row)],
                                  layout->roles, *transaction, dot))
            return false;
        used.insert(transaction->row);
    }
    // Starts below the header. The clamp keeps odd counts in range: with 10 rows, a header count
    // of 12 becomes 10 and no row is visited.
    for (int i = std::clamp(layout->headerRowCount, 0, working.rowCount()); i < working.rowCount();
         ++i)
        if (!used.contains(i) && rowLeavesTransactionBehind(
                                     working.rows[static_cast<std::size_t>(i)], layout->roles, dot))
            return false;
    return true;
}

} // namespace

bool readsAsPrinted(const StatementSummary& summary, const std::vector<ExtractedTable>& tables) {
    if (!summary.repairs.empty())
        return false;
    std::unordered_set<Uuid> ids;
    for (const auto& table : tables)
        ids.insert(table.id);
    // The loop below goes table by table and would silently pass over a transaction whose table is
    // not in the list.
    for (const auto& transaction : summary.transactions)
        if (!ids.contains(transaction.table))
            return false;
    for (const auto& table : tables) {
        std::vector<const StatementTransaction*> own;
        for (const auto& transaction : summary.transactions)
            if (transaction.table == table.id)
                own.push_back(&transaction);
        // Tables that gave no transaction are not examined, so with no transactions and no repairs
        // the answer is true.
        if (!own.empty() && !tableReadsAsPrinted(table, own))
            return false;
    }
    return true;
}

} // namespace vx::StatementVerifier
