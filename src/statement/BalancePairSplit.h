#pragma once

// Two values printed close together often land in one cell beside an empty
// one: an amount and the running balance ("1,234.56 12,345.67"), or a
// transaction date and a value date. This moves the second value into the
// empty neighbour before the row is read.
//
// Rule::balancePairSplit moves the mirror case too: two amounts in the balance
// cell while the money cell before it is empty.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Table.h"

namespace vx::StatementExtractor {

// The row's texts after the splits. `ranges` are the columns' x-ranges (page
// fractions); the sets are the table's date- and money-looking columns.
std::vector<std::string> splitBalancePairs(std::vector<std::string> texts,
                                           const std::vector<ColumnRole>& roles,
                                           const std::vector<Cell>& cells,
                                           const std::vector<std::optional<ClosedRange>>& ranges,
                                           const std::set<int>& dateLookingColumns,
                                           const std::set<int>& moneyLookingColumns);

} // namespace vx::StatementExtractor
