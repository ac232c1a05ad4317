#pragma once

// Where a step of the balance chain stays broken after repair, a reading of one
// money cell that differs from the print in one digit (changed or dropped) and
// makes the chain hold is proposed to the user. Nothing is changed here: a
// suggestion is only ever shown, never applied.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Table.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {

// The one-digit variants of a printed text that read as amounts, with their
// values, in variant order; through the process-wide memo.
std::vector<std::pair<std::string, double>> digitAlternatives(std::string_view printed);

// Suggestions for the table's broken steps, in row order and, within a row, in
// column order. `transactions` are those of this table, in order.
std::vector<DigitSuggestion>
digitSuggestionsForTable(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                         const std::vector<StatementTransaction>& transactions);

} // namespace vx::StatementExtractor
