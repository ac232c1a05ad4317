/*
 * Tests the helpers that collect verification flags per transaction row and turn them into sorted
 * lists. Flags reach a row either directly through a map keyed by row index or as loose entries
 * merged into an existing list, and both paths end in records of row, page and flags. The page is
 * looked up in the transactions by row index, so the tests build those first. The last test covers
 * the predicates and filters that decide which gathered flags count.
 */
#include "verification/VerifierRowFlags.h"

#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace StatementVerifier;

// Makes one transaction per page given, so a position in the list is the row index the flags refer
// to.
std::vector<StatementTransaction> pagedTransactions(const std::vector<std::optional<int>>& pages) {
    std::vector<StatementTransaction> transactions;
    for (const auto& page : pages)
        transactions.push_back(
            makeStatementTransaction({.description = "x", .amount = 0, .page = page}));
    return transactions;
}

TEST(VerifierRowFlags, RowsListTheirFlagsInRawTextOrder) {
    const auto transactions = pagedTransactions({0, 1, 2});
    RowFlagMap flags;
    addRowFlag(flags, 1, Flag::repairedByChain);
    addRowFlag(flags, 1, Flag::balanceBreak);
    addRowFlag(flags, 1, Flag::missingDate);
    addRowFlag(flags, 2, Flag::dateOutsidePeriod);
    addRowFlag(flags, 2, Flag::dateOutOfOrder);
    addRowFlag(flags, 0, Flag::missingBalance);
    removeRowFlag(flags, 0, Flag::missingBalance);
    EXPECT_FALSE(flags.contains(0)) << "a row left without flags loses its entry";

    // Row 7 has neither flags nor a transaction, so it yields no record.
    EXPECT_EQ(rowFlagsForRows({1, 2, 7}, transactions, flags),
              (std::vector<RowFlag>{
                  {1, 1, {Flag::balanceBreak, Flag::missingDate, Flag::repairedByChain}},
                  {2, 2, {Flag::dateOutOfOrder, Flag::dateOutsidePeriod}}}));
}

TEST(VerifierRowFlags, MergedEntriesAddEachFlagOnceAndKeepRowsAscending) {
    const auto transactions = pagedTransactions({0, std::nullopt, 4});
    std::vector<RowFlag> rows{{2, 4, {Flag::missingBalance}}};
    std::vector<FlagEntry> entries = flagEntries(std::set<int>{2, 0});
    // Row 2 repeats a flag it already has from the set; rows 3 and -1 lie outside the three
    // transactions and must be dropped.
    const auto again = flagEntries({2, 3, -1}, Flag::checkedAsGroup);
    entries.insert(entries.end(), again.begin(), again.end());
    const auto repairs = flagEntries(std::vector<ChainRepair>{{1, 0, "", 5, false}});
    entries.insert(entries.end(), repairs.begin(), repairs.end());

    mergeFlagEntries(rows, entries, transactions);
    EXPECT_EQ(rows, (std::vector<RowFlag>{{0, 0, {Flag::checkedAsGroup}},
                                          {1, std::nullopt, {Flag::repairedByChain}},
                                          {2, 4, {Flag::checkedAsGroup, Flag::missingBalance}}}));
}

TEST(VerifierRowFlags, TestsOverTheGatheredFlags) {
    EXPECT_TRUE(allRowFlagsWithin({}, isPrintedTextFlag));
    EXPECT_FALSE(anyRowFlagBeyond({}));

    // Neither flag counts as beyond here, yet they are not all printed-text flags, so both checks
    // return false.
    const RowFlagMap benign{{0, {Flag::missingBalance}}, {1, {Flag::repairedByChain}}};
    EXPECT_FALSE(anyRowFlagBeyond(benign));
    EXPECT_FALSE(allRowFlagsWithin(benign, isPrintedTextFlag));

    const std::vector<RowFlag> rows{{0, 0, {Flag::missingBalance}},
                                    {1, 0, {Flag::repairedByChain, Flag::yearFromPeriod}}};
    EXPECT_EQ(rowsFlaggedBeyond(rows), (std::vector<RowFlag>{rows.front()}))
        << "a row with no balance counts as flagged, a repaired one does not";

    // The doubled flag shows that filtering removes every copy, while passing false keeps the list
    // unchanged, duplicates included.
    const std::vector<Flag> statementFlags{Flag::lowConfidenceRole, Flag::notReconciled,
                                           Flag::lowConfidenceRole};
    EXPECT_EQ(statementFlagsWithoutRoleDoubt(statementFlags, true),
              (std::vector<Flag>{Flag::notReconciled}));
    EXPECT_EQ(statementFlagsWithoutRoleDoubt(statementFlags, false), statementFlags);
}

} // namespace
} // namespace vx
