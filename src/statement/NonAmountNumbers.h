#pragma once

// Numbers a statement prints that are no amounts of its transactions. A
// payment slip or giro credit repeats the amount due and the minimum payment
// beside the card or account number, the sort code and a reference; the
// "how to pay" boxes beside a card's transactions list card numbers, sort
// codes and account numbers in columns of their own. None of them is money
// paid in or out.

#include <optional>
#include <set>
#include <utility>

#include "core/Table.h"

namespace vx::StatementExtractor {

// A table whose heading names the fields of a payment slip (an amount due, a
// minimum payment, a giro or remittance credit) beside an identifier (card or
// account number, sort code, reference), over a body that prints at most one
// date (the due date): it holds no transactions.
bool isPaymentSlipTable(const ExtractedTable& table);

// The row that heads a payment slip within the table (a slip continued from
// the transactions above it): a row naming its fields and an identifier and
// printing no amount, with at most one dated row below it. Nothing when the table holds no slip.
std::optional<int> paymentSlipStart(const ExtractedTable& table);

// The rows from `fromRow` on with a cell that reads as a date or begins with one.
int datedRowCount(const ExtractedTable& table, int fromRow);

// The cells, as (row, column), that print a number without decimals under a
// cell naming an identifier ("Card number", "Sort code", "Account number",
// "Reference"): the run of non-empty cells below the label in its column.
std::set<std::pair<int, int>> labelledIdentifierCells(const ExtractedTable& table);

} // namespace vx::StatementExtractor
