#pragma once

// The running balance settles the direction of money before any digit is
// repaired: whether an unsigned amount is money in or out, whether a balance
// printed without its minus sign is negative, and whether an amount carries the
// wrong sign. Sign fixes are recorded as repairs; directions are not.

#include <vector>

#include "statement/BalanceChainRepair.h"

namespace vx::StatementExtractor {

// Directions, then balance signs, then amount signs of one table. The sign
// steps are left out under the card sign convention.
void runTableChainChecks(const StatementTableEntry& entry,
                         std::vector<StatementTransaction>& transactions,
                         const AccountStartTables& accountStarts, bool cardSignConvention,
                         std::vector<ChainRepair>& repairs,
                         const SourceColumnsByRow& sourceColumns);

// Credit or debit for the rows of a table with a single money column, from the
// rise or fall of the balance; applied only when most steps show a direction.
void inferChainDirections(std::vector<StatementTransaction>& transactions,
                          const ExtractedTable& table, int moneyColumn, const ChainLinks& links);

// A positive balance that reconciles only as a negative one is negated.
std::vector<ChainRepair> fixBalanceSigns(std::vector<StatementTransaction>& transactions,
                                         const ExtractedTable& table,
                                         const SourceColumnsByRow& sourceColumns,
                                         const ChainLinks& links);

// An amount whose sign the chain contradicts is negated, when the chain holds
// on most steps with one sign or the other.
std::vector<ChainRepair> fixAmountSignsByChain(std::vector<StatementTransaction>& transactions,
                                               const ExtractedTable& table,
                                               const SourceColumnsByRow& sourceColumns,
                                               const ChainLinks& links,
                                               const AccountStartTables& accountStarts,
                                               const std::vector<ChainRepair>& repairsSoFar);

} // namespace vx::StatementExtractor
