/*
 * Uses the movement of the running balance to set the sign of amounts and balances in one table,
 * changing the shared transaction list in place. The table's rows are linked into steps from an
 * earlier to a later transaction, and each step tests whether the earlier balance plus the later
 * amount gives the later balance. Directions come first, then balance signs, then amount signs, so
 * each stage works on the values the one before it left. Both sign stages return their changes as
 * repairs, which are appended to the caller's list.
 */
#include "statement/ChainDirections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/RuleSwitch.h"
#include "statement/IndicatorColumns.h"

namespace vx::StatementExtractor {
namespace {

enum class Direction { credit, debit };

StatementTransaction& transactionAt(std::vector<StatementTransaction>& transactions, int index) {
    return transactions[static_cast<std::size_t>(index)];
}

// Keeps the three money fields in step: the signed amount, and its magnitude in either credit or
// debit with the other one cleared. The old sign is ignored, so -25 written as a credit becomes
// amount 25, credit 25 and no debit.
void writeDirection(StatementTransaction& transaction, Direction direction) {
    const double magnitude = std::abs(transaction.amount);
    if (direction == Direction::credit) {
        transaction.amount = magnitude;
        transaction.credit = magnitude;
        transaction.debit.reset();
    } else {
        transaction.amount = -magnitude;
        transaction.debit = magnitude;
        transaction.credit.reset();
    }
}

// The right edge of the text of a transaction's cell in `column`.
std::optional<double> rightEdge(const ExtractedTable& table, const StatementTransaction& t,
                                int column) {
    if (t.row < 0 || t.row >= table.rowCount() || column < 0)
        return std::nullopt;
    const auto& cells = table.rows[static_cast<std::size_t>(t.row)];
    if (static_cast<std::size_t>(column) >= cells.size())
        return std::nullopt;
    // Stays empty when the cell has no fragments, so such a row takes no part in the offset
    // comparison.
    std::optional<double> edge;
    for (const TextFragment& fragment : cells[static_cast<std::size_t>(column)].fragments) {
        const double right = fragment.bbox().x + fragment.bbox().width;
        edge = edge ? std::max(*edge, right) : right;
    }
    return edge;
}

// Gives an empty string when the column is unknown, the row or column lies outside the table, or
// the cell has no text.
std::string printedText(const ExtractedTable& table, const StatementTransaction& t,
                        std::optional<int> column) {
    if (!column || t.row < 0 || t.row >= table.rowCount() || *column < 0)
        return {};
    const auto& cells = table.rows[static_cast<std::size_t>(t.row)];
    if (static_cast<std::size_t>(*column) >= cells.size())
        return {};
    return cells[static_cast<std::size_t>(*column)].text.value_or(std::string());
}

bool crossFragmentOn() {
    return RuleSwitch::isRuleEnabled(Rule::crossFragmentChain);
}

std::optional<double> mean(const std::vector<double>& values) {
    if (values.empty())
        return std::nullopt;
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// The directions the balance shows are written when they are known for at
// least this share of the chain's steps. Reason for the value not recorded.
constexpr double directedStepShare = 0.7;

// Money in and money out stand at different offsets when the mean right edges
// of their amounts lie more than this far apart (in page widths). Reason for
// the value not recorded.
constexpr double offsetColumnsApart = 0.02;

} // namespace

void inferChainDirections(std::vector<StatementTransaction>& transactions,
                          const ExtractedTable& table, int moneyColumn, const ChainLinks& links) {
    const std::vector<int> rows = fragmentRows(transactions, table.id);
    if (!fragmentPassesSizeGate(rows, links))
        return;
    const auto steps = chainSteps(rows, links);
    if (steps.empty())
        return;
    // Keyed by the later row of a step, because the change in balance tells the direction of that
    // row's amount.
    std::unordered_map<int, Direction> directions;
    for (const auto& [p, c] : steps) {
        const StatementTransaction& previous = transactionAt(transactions, p);
        const StatementTransaction& current = transactionAt(transactions, c);
        if (!previous.balance || !current.balance)
            continue;
        // Balances 100 then 70 with an amount of 30 give d = -30; the sizes match, so the row is a
        // debit. A balance that hardly moves shows no direction, and a move of another size proves
        // nothing about this amount.
        const double d = *current.balance - *previous.balance;
        if (std::abs(d) >= moneyTolerance &&
            std::abs(std::abs(d) - std::abs(current.amount)) < moneyTolerance)
            directions[c] = d > 0 ? Direction::credit : Direction::debit;
    }
    const double s = static_cast<double>(steps.size());
    const double k = static_cast<double>(directions.size());
    // The share is taken over all steps, including those without balances: with 10 steps, 6 known
    // directions are too few and 8 are enough. A short table linked to others gets by with a
    // single known direction when its segment has more than shortChain links.
    const bool apply = k >= directedStepShare * s ||
                       (links.linked() && crossFragmentOn() && steps.size() <= shortChain &&
                        links.segmentLinks > shortChain && !directions.empty());
    if (!apply)
        return;

    // A first row with nothing before it to compare: its amount's right edge
    // tells on statements that print money in and out at different offsets.
    const int first = rows.front();
    if (!directions.contains(first)) {
        std::vector<double> creditEdges;
        std::vector<double> debitEdges;
        for (const auto& [row, direction] : directions)
            if (const auto edge = rightEdge(table, transactionAt(transactions, row), moneyColumn);
                edge)
                (direction == Direction::credit ? creditEdges : debitEdges).push_back(*edge);
        const auto credits = mean(creditEdges);
        const auto debits = mean(debitEdges);
        const auto own = rightEdge(table, transactionAt(transactions, first), moneyColumn);
        // With mean edges of 0.80 for credits and 0.65 for debits, an own edge of 0.78 makes the
        // row a credit. Both kinds must have been seen elsewhere in the table; otherwise the first
        // row stays undecided.
        if (credits && debits && std::abs(*credits - *debits) > offsetColumnsApart && own)
            directions[first] = std::abs(*own - *credits) < std::abs(*own - *debits)
                                    ? Direction::credit
                                    : Direction::debit;
    }
    // Rows without a direction keep the amount they had.
    for (const auto& [row, direction] : directions)
        writeDirection(transactionAt(transactions, row), direction);
}

namespace {

// Balance signs are mended only on a chain of at least this many checkable
// steps (a chain linked across fragments needs one), at least eitherSignShare
// of which add up with the amount taken one way or the other. Reason for the
// values not recorded.
constexpr int fewestSignSteps = 3;
constexpr double eitherSignShare = 0.8;

} // namespace

// Negates a balance only when the step fails as printed and holds with the minus sign. From 50, an
// amount of -80 gives S = -30; a printed 30 disagrees with it but -30 agrees, so the balance
// becomes -30.
std::vector<ChainRepair> fixBalanceSigns(std::vector<StatementTransaction>& transactions,
                                         const ExtractedTable& table,
                                         const SourceColumnsByRow& sourceColumns,
                                         const ChainLinks& links) {
    std::vector<ChainRepair> repairs;
    const std::vector<int> rows = fragmentRows(transactions, table.id);
    if (!fragmentPassesSizeGate(rows, links))
        return repairs;
    for (const auto& [p, c] : chainSteps(rows, links)) {
        StatementTransaction& current = transactionAt(transactions, c);
        const StatementTransaction& previous = transactionAt(transactions, p);
        if (!previous.balance || !current.balance || *current.balance <= 0)
            continue;
        const double A = *current.balance;
        const double S = *previous.balance + current.amount;
        if (moneyAgrees(A, S) || !moneyAgrees(-A, S))
            continue;
        // Written in place, so a later step starting from this row compares with the mended
        // balance, and a run of overdrawn balances can be mended one after another.
        current.balance = -A;
        const auto found = sourceColumns.find(c);
        const std::optional<int> column =
            found == sourceColumns.end() ? std::nullopt : found->second.balance;
        // The text is read from the table, so the repair keeps what was printed beside the new
        // value. Column 0 stands in when the source column is unknown.
        repairs.push_back({c, column.value_or(0), printedText(table, current, column), -A, true});
    }
    return repairs;
}

// Works in two passes: the first counts the steps that add up with either sign, and the second
// flips amounts only if that count shows the chain can be relied on.
std::vector<ChainRepair> fixAmountSignsByChain(std::vector<StatementTransaction>& transactions,
                                               const ExtractedTable& table,
                                               const SourceColumnsByRow& sourceColumns,
                                               const ChainLinks& links,
                                               const AccountStartTables& accountStarts,
                                               const std::vector<ChainRepair>& repairsSoFar) {
    std::vector<ChainRepair> repairs;
    const std::vector<int> rows = fragmentRows(transactions, table.id);
    if (!fragmentPassesSizeGate(rows, links))
        return repairs;
    std::vector<std::pair<int, int>> checkable;
    int eitherSign = 0;
    for (const auto& step : chainSteps(rows, links)) {
        const StatementTransaction& previous = transactionAt(transactions, step.first);
        const StatementTransaction& current = transactionAt(transactions, step.second);
        if (!previous.balance || !current.balance)
            continue;
        checkable.push_back(step);
        if (moneyAgrees(*previous.balance + current.amount, *current.balance) ||
            moneyAgrees(*previous.balance - current.amount, *current.balance))
            ++eitherSign;
    }
    const bool linkedAcross = links.linked() && crossFragmentOn();
    const std::size_t minimum = linkedAcross ? 1 : fewestSignSteps;
    const double t = static_cast<double>(checkable.size());
    // Four of 5 steps adding up are enough, 3 of 5 are not. A linked chain of one or two steps may
    // fall below the share if one step adds up and its segment has more than shortChain links.
    const bool proceed =
        checkable.size() >= minimum &&
        (eitherSign >= eitherSignShare * t || (linkedAcross && checkable.size() < fewestSignSteps &&
                                               links.segmentLinks > shortChain && eitherSign >= 1));
    if (!proceed)
        return repairs;

    const bool pairedWithPrevious = crossFragmentOn() && !links.startsChain;
    for (const auto& [p, c] : checkable) {
        StatementTransaction& current = transactionAt(transactions, c);
        const StatementTransaction& previous = transactionAt(transactions, p);
        const double a = current.amount;
        if (!previous.balance || !current.balance)
            continue;
        // From 100, an amount of 20 and a balance of 80 fail as 100 + 20 but hold as 100 - 20, so
        // the amount becomes -20. Amounts near zero are left alone, as their sign makes no
        // difference to the sum.
        if (moneyAgrees(*previous.balance + a, *current.balance) ||
            !moneyAgrees(*previous.balance - a, *current.balance) || std::abs(a) < moneyTolerance)
            continue;
        if (c == rows.front() && pairedWithPrevious && links.previousRow > 0) {
            // The caller appends this call's repairs only after it returns, so they are joined to
            // the earlier ones here for the check to see them all.
            std::vector<ChainRepair> madeSoFar = repairsSoFar;
            madeSoFar.insert(madeSoFar.end(), repairs.begin(), repairs.end());
            if (!crossFragmentAmountChangeAllowed(transactions, links.previousRow, accountStarts,
                                                  madeSoFar))
                continue;
        }
        current.amount = -a;
        // Here a still holds the old value, so a positive one becomes a debit and a negative one a
        // credit.
        if (a > 0) {
            current.debit = a;
            current.credit.reset();
        } else {
            current.credit = -a;
            current.debit.reset();
        }
        const auto found = sourceColumns.find(c);
        std::optional<int> column;
        if (found != sourceColumns.end() && found->second.amount)
            column = found->second.amount->column;
        repairs.push_back({c, column.value_or(0), printedText(table, current, column), -a, false});
    }
    return repairs;
}

void runTableChainChecks(const StatementTableEntry& entry,
                         std::vector<StatementTransaction>& transactions,
                         const AccountStartTables& accountStarts, bool cardSignConvention,
                         std::vector<ChainRepair>& repairs,
                         const SourceColumnsByRow& sourceColumns) {
    const ExtractedTable& table = entry.table();
    const std::vector<int> rows = fragmentRows(transactions, table.id);
    if (rows.empty())
        return;
    // Built once for all stages, which change values but never add, remove or reorder
    // transactions.
    const ChainLinks links = chainLinks(transactions, rows, accountStarts);

    const bool indicatorFound = RuleSwitch::isRuleEnabledForTable(Rule::indicatorColumn, table) &&
                                findIndicatorColumn(table, entry.firstDataRow).has_value();
    // Directions are inferred only when no indicator column was found, and then only for a table
    // with exactly one money column and a balance column.
    if (!indicatorFound) {
        std::vector<int> moneyColumns;
        bool hasBalance = false;
        for (std::size_t i = 0; i < entry.roles.size(); ++i) {
            if (isAmountRole(entry.roles[i]))
                moneyColumns.push_back(static_cast<int>(i));
            hasBalance = hasBalance || entry.roles[i] == ColumnRole::balance;
        }
        if (moneyColumns.size() == 1 && hasBalance &&
            RuleSwitch::isRuleEnabledForTable(Rule::chainDirections, table))
            inferChainDirections(transactions, table, moneyColumns.front(), links);
    }

    // Directions inferred above stay in place under this convention.
    if (cardSignConvention)
        return;
    // Balances go before amounts because a mended balance can make a step add up, and such steps
    // count towards the share that lets amounts be changed.
    if (RuleSwitch::isRuleEnabledForTable(Rule::chainBalanceSign, table)) {
        const auto made = fixBalanceSigns(transactions, table, sourceColumns, links);
        repairs.insert(repairs.end(), made.begin(), made.end());
    }
    if (RuleSwitch::isRuleEnabledForTable(Rule::chainSignFix, table)) {
        const auto made = fixAmountSignsByChain(transactions, table, sourceColumns, links,
                                                accountStarts, repairs);
        repairs.insert(repairs.end(), made.begin(), made.end());
    }
}

} // namespace vx::StatementExtractor
