#pragma once

// The rows of a statement's transactions export: each transaction with its
// amounts rounded to cents, its page counted from 1 and the names of the
// verifier's flags on its row. The CSV, JSON and workbook forms are written
// from these rows (export/TransactionExports.h).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "verification/StatementAnalysis.h"

namespace vx::TransactionExport {

// Halves go away from zero; zero of either sign becomes +0, so that a small
// negative amount never shows as -0.00. Values too large to carry cents, and
// values that are not finite, are returned unchanged.
double roundToCents(double value);

// Row index to the flag names of that row, in the row's order; where two row
// flags name one row, the first one's names count.
using RowFlagNames = std::unordered_map<int, std::vector<std::string>>;
RowFlagNames rowFlagNames(const StatementVerification& verification);

// The flag names of the transaction at `index`: those of its row, then
// "yearFromPeriod" when its year came from the statement period.
std::vector<std::string> flagNames(const RowFlagNames& rows,
                                   const StatementTransaction& transaction, int index);

// One row per transaction of the analysis, in order.
std::vector<StatementAnalysis::ExportedTransaction>
exportedTransactions(const StatementAnalysis& analysis);

// The flag of a row left out of the transactions: listed apart under its
// heading, and the printed figures agree.
inline constexpr std::string_view leftOutFlag = "leftOut";

// One row per row the analysis left out, in order, each with the flag
// leftOutFlag; they are no transactions and never exported as such.
std::vector<StatementAnalysis::ExportedTransaction>
exportedLeftOutRows(const StatementAnalysis& analysis);

} // namespace vx::TransactionExport
