#pragma once

// The bookkeeping of the verifier's row flags: the flags gathered per
// transaction while the checks run, the row list built from them, the flags
// decided afterwards merged into it, and the tests over the gathered flags
// that feed the reasons and the verdict.

#include <map>
#include <set>
#include <vector>

#include "statement/StatementTransaction.h"
#include "verification/DateProofChecks.h"
#include "verification/StatementVerification.h"

namespace vx::StatementVerifier {

using RowFlag = StatementVerification::RowFlag;
// The flags of each transaction, keyed by index; an index keeps an entry only
// while it has a flag.
using RowFlagMap = std::map<int, std::set<Flag>>;
// A flag decided after the row list was built: (transaction index, flag).
using FlagEntry = RowMark;

void addRowFlag(RowFlagMap& flags, int index, Flag flag);
// Takes the flag away; an index left without flags loses its entry.
void removeRowFlag(RowFlagMap& flags, int index, Flag flag);

// One row per index, in the order given, with the transaction's page and the
// index's flags in raw-text order. Indices outside the transactions or absent
// from the map are left out.
std::vector<RowFlag> rowFlagsForRows(const std::vector<int>& indices,
                                     const std::vector<StatementTransaction>& transactions,
                                     const RowFlagMap& flags);

std::map<int, RowFlag> keyedRowFlags(const std::vector<RowFlag>& rows);
// The rows of the indices, in the order given; indices without a row are left out.
std::vector<RowFlag> rowFlagsInKeyOrder(const std::vector<int>& indices,
                                        const std::map<int, RowFlag>& rows);

std::vector<FlagEntry> flagEntries(const std::vector<ChainRepair>& repairs);
std::vector<FlagEntry> flagEntries(const std::set<int>& groupRows);
std::vector<FlagEntry> flagEntries(const std::vector<int>& indices, Flag flag);

// Adds each entry whose index lies within the transactions to its row (a new
// row when it has none), each flag once and in raw-text order; the rows end up
// ascending by index.
void mergeFlagEntries(std::vector<RowFlag>& rows, const std::vector<FlagEntry>& entries,
                      const std::vector<StatementTransaction>& transactions);

// Some transaction carries a flag other than missingBalance, repairedByChain
// and yearFromPeriod.
bool anyRowFlagBeyond(const RowFlagMap& flags);
// The rows that count as flagged: some flag other than repairedByChain and yearFromPeriod.
std::vector<RowFlag> rowsFlaggedBeyond(const std::vector<RowFlag>& rows);
// Every transaction's flags pass `within`; true for no flags.
bool allRowFlagsWithin(const RowFlagMap& flags, bool (*within)(Flag));
// The statement flags, without lowConfidenceRole when `leaveOutRoleDoubt`.
std::vector<Flag> statementFlagsWithoutRoleDoubt(const std::vector<Flag>& flags,
                                                 bool leaveOutRoleDoubt);

} // namespace vx::StatementVerifier
