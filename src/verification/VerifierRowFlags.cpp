/*
 * Carries row flags from the map in which they are gathered to the row list that is reported.
 * addRowFlag and removeRowFlag maintain the map, rowFlagsForRows turns it into rows with pages,
 * and mergeFlagEntries folds in flags decided after that. The flagEntries overloads bring
 * different sources into the one pair form the merge takes. The remaining functions test or filter
 * flags without changing their input.
 */
#include "verification/VerifierRowFlags.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vx::StatementVerifier {

namespace {

const StatementTransaction* transactionAt(int index,
                                          const std::vector<StatementTransaction>& transactions) {
    // Null stands for an index outside the transactions; both callers skip such an index. The
    // pointer refers into the caller's vector.
    if (index < 0 || static_cast<std::size_t>(index) >= transactions.size())
        return nullptr;
    return &transactions[static_cast<std::size_t>(index)];
}

} // namespace

void addRowFlag(RowFlagMap& flags, int index, Flag flag) {
    // Creates the entry on first use, and the set absorbs a repeated flag. The index is not
    // checked here: rowFlagsForRows drops one outside the transactions.
    flags[index].insert(flag);
}

void removeRowFlag(RowFlagMap& flags, int index, Flag flag) {
    // Looks the index up with find because operator[] would leave an empty entry behind for a row
    // that never had a flag.
    const auto entry = flags.find(index);
    if (entry == flags.end())
        return;
    entry->second.erase(flag);
    // An entry with an empty set would still become a row in rowFlagsForRows, one without any
    // flags.
    if (entry->second.empty())
        flags.erase(entry);
}

std::vector<RowFlag> rowFlagsForRows(const std::vector<int>& indices,
                                     const std::vector<StatementTransaction>& transactions,
                                     const RowFlagMap& flags) {
    std::vector<RowFlag> rows;
    for (const int index : indices) {
        const StatementTransaction* transaction = transactionAt(index, transactions);
        const auto entry = flags.find(index);
        if (transaction == nullptr || entry == flags.end())
            continue;
        RowFlag row{index, transaction->page, {entry->second.begin(), entry->second.end()}};
        // The set hands the flags over in its own order, so they are sorted again for the list.
        sortFlags(row.flags);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<int, RowFlag> keyedRowFlags(const std::vector<RowFlag>& rows) {
    std::map<int, RowFlag> keyed;
    // When an index occurs twice, the later row replaces the earlier one, flags included.
    for (const RowFlag& row : rows)
        keyed.insert_or_assign(row.index, row);
    return keyed;
}

std::vector<RowFlag> rowFlagsInKeyOrder(const std::vector<int>& indices,
                                        const std::map<int, RowFlag>& rows) {
    std::vector<RowFlag> ordered;
    for (const int index : indices)
        if (const auto row = rows.find(index); row != rows.end())
            ordered.push_back(row->second);
    return ordered;
}

std::vector<FlagEntry> flagEntries(const std::vector<ChainRepair>& repairs) {
    std::vector<FlagEntry> entries;
    for (const ChainRepair& repair : repairs)
        entries.emplace_back(repair.index, Flag::repairedByChain);
    return entries;
}

std::vector<FlagEntry> flagEntries(const std::set<int>& groupRows) {
    return flagEntries(std::vector<int>(groupRows.begin(), groupRows.end()), Flag::checkedAsGroup);
}

std::vector<FlagEntry> flagEntries(const std::vector<int>& indices, Flag flag) {
    std::vector<FlagEntry> entries;
    for (const int index : indices)
        entries.emplace_back(index, flag);
    return entries;
}

void mergeFlagEntries(std::vector<RowFlag>& rows, const std::vector<FlagEntry>& entries,
                      const std::vector<StatementTransaction>& transactions) {
    auto keyed = keyedRowFlags(rows);
    for (const auto& [index, flag] : entries) {
        const StatementTransaction* transaction = transactionAt(index, transactions);
        if (transaction == nullptr)
            continue;
        // An existing row is kept with its page and flags; the new, empty one is used only when
        // the index had none. Merging an entry for 3 into rows 2 and 5 gives rows 2, 3 and 5.
        auto [row, added] = keyed.try_emplace(index, RowFlag{index, transaction->page, {}});
        auto& flags = row->second.flags;
        // The row's flags are a plain list, not a set, so duplicates have to be kept out by hand.
        if (std::find(flags.begin(), flags.end(), flag) == flags.end()) {
            flags.push_back(flag);
            sortFlags(flags);
        }
    }
    // The map yields its keys in ascending order, which is what sorts the rebuilt list, whatever
    // order the rows came in.
    std::vector<int> indices;
    for (const auto& entry : keyed)
        indices.push_back(entry.first);
    rows = rowFlagsInKeyOrder(indices, keyed);
}

bool anyRowFlagBeyond(const RowFlagMap& flags) {
    return !allRowFlagsWithin(flags, allowsTotalsCheck);
}

std::vector<RowFlag> rowsFlaggedBeyond(const std::vector<RowFlag>& rows) {
    std::vector<RowFlag> flagged;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(flagged), [](const RowFlag& row) {
        // A row with an empty flag list is not picked, since all_of holds for nothing.
        return !std::all_of(row.flags.begin(), row.flags.end(), isHarmlessRowFlag);
    });
    return flagged;
}

bool allRowFlagsWithin(const RowFlagMap& flags, bool (*within)(Flag)) {
    return std::all_of(flags.begin(), flags.end(), [within](const auto& entry) {
        // The indices play no part: an entry counts even when no transaction has its index.
        return std::all_of(entry.second.begin(), entry.second.end(), within);
    });
}

std::vector<Flag> statementFlagsWithoutRoleDoubt(const std::vector<Flag>& flags,
                                                 bool leaveOutRoleDoubt) {
    std::vector<Flag> kept;
    std::copy_if(flags.begin(), flags.end(), std::back_inserter(kept),
                 [&](Flag flag) { return !leaveOutRoleDoubt || flag != Flag::lowConfidenceRole; });
    return kept;
}

} // namespace vx::StatementVerifier
