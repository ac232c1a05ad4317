#pragma once

// The running-balance chain of a statement and the pass that mends misread
// values in it. A table's transactions form a chain fragment; under
// Rule::crossFragmentChain a fragment links to the last row of the table before
// it and the first row of the table after it, unless an account starts there.
//
// The repair never invents a value: a doubtful amount or balance is replaced
// only by one of the readings of its own printed characters, and only when
// exactly one of them makes the chain add up. Zero or several reconciling
// readings leave the value as printed.

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {

// Two money values agree when they differ by less than half a cent.
inline constexpr double moneyTolerance = Money::tolerance;
bool moneyAgrees(double a, double b);

using AccountStartTables = std::unordered_set<Uuid>;

// Where a transaction's amount and balance were read from.
struct AmountSource {
    int column = 0;
    ColumnRole role = ColumnRole::amount;

    friend bool operator==(const AmountSource&, const AmountSource&) = default;
};

struct SourceColumns {
    std::optional<AmountSource> amount; // absent when no single cell gave the amount
    std::optional<int> balance;

    friend bool operator==(const SourceColumns&, const SourceColumns&) = default;
};

// Keyed by transaction index.
using SourceColumnsByRow = std::unordered_map<int, SourceColumns>;
// Signed candidate readings, the one put in place first; keyed by transaction index.
using CandidatesByRow = std::unordered_map<int, std::vector<double>>;

// A table as the chain passes read it.
struct StatementTableEntry {
    // The table read: the one the entry was made from, which must outlive
    // it, or the entry's own changed copy of it.
    const ExtractedTable& table() const { return changed ? *changed : *source; }

    const ExtractedTable* source = nullptr;
    std::optional<ExtractedTable> changed;
    std::vector<ColumnRole> roles; // one per column
    int firstDataRow = 0;
    bool dotThousands = false;
};

// How a fragment joins its neighbours in the chain.
struct ChainLinks {
    bool startsChain = true;
    int previousRow = 0; // meaningful only when startsChain is false
    bool continuesToNext = false;
    int nextRow = 0; // meaningful only when continuesToNext is true
    int segmentLinks = 0;

    bool linked() const { return !startsChain || continuesToNext; }
    friend bool operator==(const ChainLinks&, const ChainLinks&) = default;
};

// The indices of the transactions read from `table`, in list order.
std::vector<int> fragmentRows(const std::vector<StatementTransaction>& transactions,
                              const Uuid& table);

// Whether transaction `index` is the first of a new account: the row before
// it belongs to another account, or its table differs from the one before it
// and is an account-start table.
bool startsAccount(int index, const std::vector<StatementTransaction>& transactions,
                   const AccountStartTables& accountStarts);

// The greatest index from upper - 1 down to lower, between 1 and the fragment's
// first row, at which an account starts.
std::optional<int> accountSegmentStart(int lower, int upper, const std::vector<int>& rows,
                                       const std::vector<StatementTransaction>& transactions,
                                       const AccountStartTables& accountStarts);

// The links of the fragment made of `rows` (not empty). With
// Rule::crossFragmentChain off every fragment stands alone.
ChainLinks chainLinks(const std::vector<StatementTransaction>& transactions,
                      const std::vector<int>& rows, const AccountStartTables& accountStarts);

// Whether both carry a balance and the earlier balance plus the later amount
// gives the later balance.
bool stepReconciles(const StatementTransaction& previous, const StatementTransaction& current);

// The steps of a fragment: the pairing with the previous table's last row when
// the chain crosses into it, then each pair of adjacent rows.
std::vector<std::pair<int, int>> chainSteps(const std::vector<int>& rows, const ChainLinks& links);

// A chain of at most this many rows, steps or links is short: on its own it
// cannot tell a misread cell from a right one. Reason for the value not
// recorded.
inline constexpr int shortChain = 2;

// Whether a fragment may be worked on at all: more than two rows, or a linked
// fragment inside an account whose chain already holds on more than two links.
bool fragmentPassesSizeGate(const std::vector<int>& rows, const ChainLinks& links);

// Whether the first row of a fragment may have its amount changed against the
// previous table's last row. When that row continues a chain of its own whose
// row before it has a balance, its own step must hold and its amount must not
// have been changed by an earlier repair: a value that was itself repaired is
// no ground for repairing the next.
bool crossFragmentAmountChangeAllowed(const std::vector<StatementTransaction>& transactions,
                                      int previousRow, const AccountStartTables& accountStarts,
                                      const std::vector<ChainRepair>& repairs);

// Settles doubtful amounts and balances of one table from the readings of
// their printed cells. Changes `transactions` in place and returns the repairs
// in the order made. `earlierRepairs` are those of the run so far.
std::vector<ChainRepair> repairChainReadings(
    std::vector<StatementTransaction>& transactions, const ExtractedTable& table, bool dotThousands,
    const SourceColumnsByRow& sourceColumns, const CandidatesByRow& amountCandidates,
    const CandidatesByRow& balanceCandidates, bool cardSignConvention, const ChainLinks& links,
    const AccountStartTables& accountStarts, const std::vector<ChainRepair>& earlierRepairs);

} // namespace vx::StatementExtractor
