/*
 * Settles misread amounts and balances by the arithmetic of a running balance: the balance before
 * a transaction plus its amount must give the balance after it. chainLinks first tells how one
 * table's rows connect to the transactions around them. repairChainReadings takes those links,
 * checks that enough of the chain adds up, then walks the rows in order and replaces a value when
 * exactly one reading fits. Changes are made in place, so later rows are checked against values
 * already repaired, and each change is also returned as a ChainRepair.
 */
#include "statement/BalanceChainRepair.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/RuleSwitch.h"
#include "statement/CandidateReadings.h"

namespace vx::StatementExtractor {
namespace {

const StatementTransaction& at(const std::vector<StatementTransaction>& transactions, int index) {
    return transactions[static_cast<std::size_t>(index)];
}

StatementTransaction& at(std::vector<StatementTransaction>& transactions, int index) {
    return transactions[static_cast<std::size_t>(index)];
}

// The cell a transaction's value was read from; nothing outside the table.
const Cell* sourceCell(const ExtractedTable& table, const StatementTransaction& transaction,
                       int column) {
    if (transaction.row < 0 || transaction.row >= table.rowCount() || column < 0)
        return nullptr;
    const auto& cells = table.rows[static_cast<std::size_t>(transaction.row)];
    // The column is checked against this very row, not against the table's width, so a row shorter
    // than the others yields nothing.
    if (static_cast<std::size_t>(column) >= cells.size())
        return nullptr;
    return &cells[static_cast<std::size_t>(column)];
}

bool hasEntry(const CandidatesByRow& candidates, int index) {
    return candidates.contains(index);
}

const SourceColumns* sourcesOf(const SourceColumnsByRow& sourceColumns, int index) {
    const auto found = sourceColumns.find(index);
    return found == sourceColumns.end() ? nullptr : &found->second;
}

// Reads the cell again for a row that has no stored candidates. The row is indexed without a check
// here, so the cell must come from sourceCell, which has tested it.
std::vector<double> onDemandReadings(const ExtractedTable& table,
                                     const StatementTransaction& transaction, int column,
                                     const Cell& cell, bool dotThousands) {
    const auto& cells = table.rows[static_cast<std::size_t>(transaction.row)];
    return cellCandidateReadings(cell.text, std::nullopt, cell.fragments, dotThousands,
                                 cellTextIsRecognised(cells, column));
}

// A reading of an amount cell as the money its column stands for.
double signedByRole(double reading, ColumnRole role, bool cardSignConvention) {
    // A credit or debit column decides the sign whatever the cell shows: 20.00 under debit becomes
    // -20.00. Any other column keeps the sign as read, or turns it round under the card
    // convention, where a printed 20.00 becomes -20.00.
    switch (role) {
    case ColumnRole::credit:
        return std::abs(reading);
    case ColumnRole::debit:
        return -std::abs(reading);
    default:
        return cardSignConvention ? -reading : reading;
    }
}

} // namespace

// Amounts are doubles, so sums are compared within a tolerance; a difference equal to the
// tolerance no longer agrees.
bool moneyAgrees(double a, double b) {
    return std::abs(a - b) < moneyTolerance;
}

// Gives positions in the transaction list, not row numbers of the table. They come in ascending
// order, which chainLinks relies on when it takes the front as the first row and the back as the
// last.
std::vector<int> fragmentRows(const std::vector<StatementTransaction>& transactions,
                              const Uuid& table) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < transactions.size(); ++i)
        if (transactions[i].table == table)
            rows.push_back(static_cast<int>(i));
    return rows;
}

// A new table alone does not start an account; it must be listed in accountStarts, or the account
// itself must change. Index 0 gives false, as there is nothing before it to compare with, so
// chainLinks tests for the first transaction itself.
bool startsAccount(int index, const std::vector<StatementTransaction>& transactions,
                   const AccountStartTables& accountStarts) {
    if (index <= 0 || static_cast<std::size_t>(index) >= transactions.size())
        return false;
    const StatementTransaction& transaction = at(transactions, index);
    const StatementTransaction& previous = at(transactions, index - 1);
    return transaction.account != previous.account ||
           (transaction.table != previous.table && accountStarts.contains(transaction.table));
}

// Searches backwards, so the nearest start at or before the table's first row wins: with rows 7
// and 8 and starts at 3, 6 and 9, the answer is 6.
std::optional<int> accountSegmentStart(int lower, int upper, const std::vector<int>& rows,
                                       const std::vector<StatementTransaction>& transactions,
                                       const AccountStartTables& accountStarts) {
    if (rows.empty())
        return std::nullopt;
    for (int i = upper - 1; i >= lower; --i)
        if (i >= 1 && i <= rows.front() && startsAccount(i, transactions, accountStarts))
            return i;
    return std::nullopt;
}

// A balance of 100.00 followed by -20.00 and 80.00 reconciles. A missing balance gives false just
// as a wrong sum does, so a caller that must tell the two apart checks the balances first.
bool stepReconciles(const StatementTransaction& previous, const StatementTransaction& current) {
    return previous.balance && current.balance &&
           moneyAgrees(*previous.balance + current.amount, *current.balance);
}

// previousRow and nextRow are 0 when there is no neighbour, which is also a valid index, so
// startsChain and continuesToNext must be read before them.
ChainLinks chainLinks(const std::vector<StatementTransaction>& transactions,
                      const std::vector<int>& rows, const AccountStartTables& accountStarts) {
    ChainLinks links;
    if (rows.empty() || !RuleSwitch::isRuleEnabled(Rule::crossFragmentChain))
        return links;
    const int count = static_cast<int>(transactions.size());
    const int first = rows.front();
    const int last = rows.back();
    links.startsChain = first == 0 || startsAccount(first, transactions, accountStarts);
    links.previousRow = links.startsChain ? 0 : first - 1;
    links.continuesToNext =
        last < count - 1 && !startsAccount(last + 1, transactions, accountStarts);
    links.nextRow = links.continuesToNext ? last + 1 : 0;

    // The steps that add up are counted over the whole account around the table, not just over its
    // own rows. Without a start before the table the account runs from the first transaction.
    const int segmentStart =
        accountSegmentStart(0, count, rows, transactions, accountStarts).value_or(0);
    int segmentEnd = count;
    for (int i = first + 1; i < count; ++i)
        if (startsAccount(i, transactions, accountStarts)) {
            segmentEnd = i;
            break;
        }
    // Stops one short of the end, so no step reaches into the next account: five transactions make
    // four steps.
    for (int i = segmentStart; i + 1 < segmentEnd; ++i)
        if (stepReconciles(at(transactions, i), at(transactions, i + 1)))
            ++links.segmentLinks;
    return links;
}

// Each step is a pair of predecessor and successor. Rows 4, 5, 6 with previousRow 3 give (3,4),
// (4,5), (5,6); when the table starts its chain, the first pair is left out.
std::vector<std::pair<int, int>> chainSteps(const std::vector<int>& rows, const ChainLinks& links) {
    std::vector<std::pair<int, int>> steps;
    if (rows.empty())
        return steps;
    if (!links.startsChain && RuleSwitch::isRuleEnabled(Rule::crossFragmentChain))
        steps.emplace_back(links.previousRow, rows.front());
    for (std::size_t j = 1; j < rows.size(); ++j)
        steps.emplace_back(rows[j - 1], rows[j]);
    return steps;
}

// A table with few rows may still be repaired when the account around it has enough steps that add
// up to vouch for the chain.
bool fragmentPassesSizeGate(const std::vector<int>& rows, const ChainLinks& links) {
    return rows.size() > shortChain ||
           (!rows.empty() && RuleSwitch::isRuleEnabled(Rule::crossFragmentChain) &&
            links.segmentLinks > shortChain && links.linked());
}

// Decides whether the balance just before a table is firm enough to solve the table's first amount
// from. The step into that balance must add up by itself. Where there is no such step to test,
// because the row is the first, opens an account or follows a row without a balance, the change is
// allowed.
bool crossFragmentAmountChangeAllowed(const std::vector<StatementTransaction>& transactions,
                                      int previousRow, const AccountStartTables& accountStarts,
                                      const std::vector<ChainRepair>& repairs) {
    if (previousRow <= 0 || static_cast<std::size_t>(previousRow) >= transactions.size())
        return true;
    const StatementTransaction& previous = at(transactions, previousRow);
    const StatementTransaction& beforePrevious = at(transactions, previousRow - 1);
    const bool continuesOwnChain =
        previous.table == beforePrevious.table || !accountStarts.contains(previous.table);
    if (!continuesOwnChain || !beforePrevious.balance)
        return true;
    // A repaired amount was chosen to make its step add up, so that step is no independent proof
    // of the balance. A repaired balance does not count against it here.
    const bool amountRepaired =
        std::any_of(repairs.begin(), repairs.end(), [previousRow](const ChainRepair& repair) {
            return repair.index == previousRow && !repair.isBalance;
        });
    return !amountRepaired && stepReconciles(beforePrevious, previous);
}

namespace {

// A chain is sound enough to choose between readings of a cell when at least
// this share of its checkable steps add up; a chain that mostly fails tells
// nothing about which reading is right. Reason for the value not recorded.
constexpr double soundChainShare = 0.6;

} // namespace

// Candidates and source columns are keyed by position in the transaction list, and so is the index
// of each repair. The list must keep its size and order during the pass, since references into it
// are held while values change.
std::vector<ChainRepair> repairChainReadings(
    std::vector<StatementTransaction>& transactions, const ExtractedTable& table, bool dotThousands,
    const SourceColumnsByRow& sourceColumns, const CandidatesByRow& amountCandidates,
    const CandidatesByRow& balanceCandidates, bool cardSignConvention, const ChainLinks& links,
    const AccountStartTables& accountStarts, const std::vector<ChainRepair>& earlierRepairs) {
    std::vector<ChainRepair> repairs;
    const std::vector<int> rows = fragmentRows(transactions, table.id);
    const int count = static_cast<int>(transactions.size());
    const bool crossFragment = RuleSwitch::isRuleEnabled(Rule::crossFragmentChain);
    const bool pairedWithPrevious =
        crossFragment && !links.startsChain && links.previousRow >= 0 && links.previousRow < count;
    if (!fragmentPassesSizeGate(rows, links))
        return repairs;

    // Soundness: a chain that mostly fails to add up tells nothing about which
    // reading of a cell is right.
    int checkable = 0;
    int reconciled = 0;
    // Steps with a missing balance are left out of both counts, so they do not make the chain look
    // unsound.
    for (const auto& [p, c] : chainSteps(rows, links)) {
        if (!at(transactions, p).balance || !at(transactions, c).balance)
            continue;
        ++checkable;
        if (stepReconciles(at(transactions, p), at(transactions, c)))
            ++reconciled;
    }
    // A linked table can do with one checkable step. When it has few of them but its account has
    // many that add up, the share test is dropped, as one misread would otherwise block its own
    // repair: 1 of 2 is below the share of 0.6.
    bool shareTest = true;
    if (links.linked() && crossFragment) {
        if (checkable < 1)
            return repairs;
        if (checkable <= shortChain && links.segmentLinks > shortChain)
            shareTest = false;
    } else if (checkable < 2) {
        return repairs;
    }
    // With four checkable steps, three that add up are enough and two are not, since 2 is less
    // than 2.4.
    if (shareTest && reconciled < soundChainShare * checkable)
        return repairs;

    // First-row balance, confirmed by the row after it, when nothing before it
    // can confirm it.
    const bool predecessorHasBalance =
        pairedWithPrevious && at(transactions, links.previousRow).balance.has_value();
    if (!predecessorHasBalance && rows.size() >= 2) {
        const int f = rows.front();
        const int confirming = rows[1];
        const SourceColumns* sources = sourcesOf(sourceColumns, f);
        const auto candidates = balanceCandidates.find(f);
        if (candidates != balanceCandidates.end() && sources && sources->balance) {
            const Cell* cell = sourceCell(table, at(transactions, f), *sources->balance);
            // The next row can confirm the balance only if its own values are settled, so stored
            // candidates for either of them rule it out.
            const StatementTransaction& next = at(transactions, confirming);
            if (cell && cell->text && next.balance && !hasEntry(amountCandidates, confirming) &&
                !hasEntry(balanceCandidates, confirming)) {
                std::vector<double> kept;
                for (const double b : candidates->second)
                    if (moneyAgrees(b + next.amount, *next.balance))
                        kept.push_back(b);
                // If the next row has -30.00 and a balance of 70.00, only 100.00 fits here. When
                // no candidate fits, or more than one, the balance stays as it was read.
                if (kept.size() == 1) {
                    at(transactions, f).balance = kept.front();
                    repairs.push_back({f, *sources->balance, *cell->text, kept.front(), true});
                }
            }
        }
    }

    // The first row is paired with the transaction before the table if they are linked, and
    // skipped otherwise.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const int cur = rows[j];
        int predecessor = 0;
        if (j > 0)
            predecessor = rows[j - 1];
        else if (pairedWithPrevious)
            predecessor = links.previousRow;
        else
            continue;
        StatementTransaction& current = at(transactions, cur);
        const StatementTransaction& previous = at(transactions, predecessor);
        if (!current.balance || !previous.balance)
            continue;
        // P already holds any repair made to the predecessor earlier in this pass, so one
        // corrected balance can bring the following step right.
        const double P = *previous.balance;
        const double B = *current.balance;
        const bool reconciles = moneyAgrees(P + current.amount, B);
        const bool hasAmountCandidates = hasEntry(amountCandidates, cur);
        const bool hasBalanceCandidates = hasEntry(balanceCandidates, cur);
        // A row that adds up is still examined when candidates are stored for it, since their
        // presence marks its reading as open.
        if (reconciles && !hasAmountCandidates && !hasBalanceCandidates)
            continue;

        // The last row of the table looks on to the first transaction of the next table, unless
        // that table starts an account.
        std::optional<int> successor;
        if (j + 1 < rows.size())
            successor = rows[j + 1];
        else if (crossFragment && cur + 1 < count &&
                 (at(transactions, cur + 1).table == current.table ||
                  !accountStarts.contains(at(transactions, cur + 1).table)))
            successor = cur + 1;
        const StatementTransaction* next = successor ? &at(transactions, *successor) : nullptr;
        const bool nextHasBalance = next && next->balance;
        const SourceColumns* sources = sourcesOf(sourceColumns, cur);

        // Balance first: a balance that also breaks the step after it is the
        // likelier misread.
        if (sources && sources->balance) {
            const Cell* cell = sourceCell(table, current, *sources->balance);
            if (cell && cell->text) {
                const bool doubtful =
                    (nextHasBalance && !moneyAgrees(B + next->amount, *next->balance)) ||
                    hasBalanceCandidates;
                if (doubtful) {
                    // Stored candidates take precedence over a fresh reading of the cell.
                    const std::vector<double> candidates =
                        hasBalanceCandidates ? balanceCandidates.at(cur)
                                             : onDemandReadings(table, current, *sources->balance,
                                                                *cell, dotThousands);
                    std::vector<double> kept;
                    // A new balance must fit the step into it and, where the next balance is
                    // known, the step out of it. From 100.00 with -20.00, and -30.00 leading on to
                    // 50.00, a misread 86.00 gives way to 80.00.
                    for (const double b : candidates) {
                        if (!moneyAgrees(P + current.amount, b))
                            continue;
                        if (nextHasBalance && !moneyAgrees(b + next->amount, *next->balance))
                            continue;
                        kept.push_back(b);
                    }
                    if (kept.size() == 1) {
                        current.balance = kept.front();
                        repairs.push_back(
                            {cur, *sources->balance, *cell->text, kept.front(), true});
                        // The step now adds up with the amount as it stands, so the amount must
                        // not be touched as well.
                        continue;
                    }
                }
            }
        }

        if (!sources || !sources->amount)
            continue;
        const Cell* cell = sourceCell(table, current, sources->amount->column);
        if (!cell || !cell->text)
            continue;
        // Reached when just the balance had candidates and none was taken; an amount that adds up
        // is kept.
        if (reconciles && !hasAmountCandidates)
            continue;
        if (j == 0 && links.previousRow > 0) {
            // Repairs of this pass are added to the earlier ones, so the test sees every known
            // change to the amount before the table.
            std::vector<ChainRepair> madeSoFar = earlierRepairs;
            madeSoFar.insert(madeSoFar.end(), repairs.begin(), repairs.end());
            if (!crossFragmentAmountChangeAllowed(transactions, links.previousRow, accountStarts,
                                                  madeSoFar))
                continue;
        }
        // With no candidates stored, the failed sum is the sole sign of a misread, and without the
        // next balance nothing shows whether amount or balance is off.
        if (!hasAmountCandidates && !nextHasBalance)
            continue;
        // The amount is solved from the balance before it, so that balance must
        // itself be confirmed by the step into it. A misread balance at the
        // start of a chain, or one no reading could settle, would otherwise
        // turn a correctly printed amount into the one reading that fits the
        // wrong balance.
        if (!hasAmountCandidates && j >= 1) {
            // The second row of a table that is not linked has no step before its predecessor, so
            // its amount is left alone.
            std::optional<int> beforePredecessor;
            if (j >= 2)
                beforePredecessor = rows[j - 2];
            else if (pairedWithPrevious)
                beforePredecessor = links.previousRow;
            if (!beforePredecessor ||
                !stepReconciles(at(transactions, *beforePredecessor), previous))
                continue;
        }
        // When the amount as printed carries the chain over two steps, the
        // balance between them is what is off, not the amount.
        if (crossFragment && !hasAmountCandidates && nextHasBalance &&
            moneyAgrees(P + current.amount + next->amount, *next->balance))
            continue;
        // Stored candidates are used as they are and must already carry their sign; fresh readings
        // get theirs from the column.
        std::vector<double> candidates;
        if (hasAmountCandidates) {
            candidates = amountCandidates.at(cur);
        } else {
            for (const double reading :
                 onDemandReadings(table, current, sources->amount->column, *cell, dotThousands))
                candidates.push_back(
                    signedByRole(reading, sources->amount->role, cardSignConvention));
        }
        std::vector<double> kept;
        for (const double a : candidates)
            if (moneyAgrees(P + a, B))
                kept.push_back(a);
        // From 250.00 to 205.00, candidates of -45.00 and -46.00 leave -45.00 alone standing. No
        // fit or several fits change nothing.
        if (kept.size() != 1)
            continue;
        const double a = kept.front();
        // The signed amount and the unsigned credit or debit must change together: -45.00 in a
        // debit column also sets debit to 45.00. Other columns have no second field to update.
        current.amount = a;
        if (sources->amount->role == ColumnRole::credit)
            current.credit = std::abs(a);
        else if (sources->amount->role == ColumnRole::debit)
            current.debit = std::abs(a);
        // The cell's text is recorded beside the new value, and the final false marks an amount,
        // which crossFragmentAmountChangeAllowed looks for.
        repairs.push_back({cur, sources->amount->column, *cell->text, a, false});
    }
    return repairs;
}

} // namespace vx::StatementExtractor
