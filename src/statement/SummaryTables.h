#pragma once

// Tables of a statement that summarise rather than list transactions, and the
// sections of a transaction table whose heading says which way its unsigned
// amounts go.
//
// A table of dates and balances printed in pairs side by side ("Daily ending
// balance": date, amount, date, amount, ...) gives the balance at the end of a
// day; adding up a line of it makes a transaction nobody made.
//
// Within one table, a heading line such as "Deposits and additions", "Checks
// paid" or "ATM & debit card withdrawals" that opens the table or follows a
// section's total line says whether the unsigned amounts below it are money in
// or out, until the next such heading.
//
// A box of summary figures under their labels (the statement date, the
// payment due date, the credit limit, the minimum due) holds dates and
// amounts side by side and no description: it lists no transaction.
//
// A table of instalment plans (plan, start date, original amount, monthly
// payment, balance remaining) lists what is still owed on each plan, not
// what was spent: its header names a plan and a remaining balance.

#include <optional>
#include <string_view>
#include <vector>

#include "core/Table.h"

namespace vx::StatementExtractor {

// Roles that repeat a date column followed by a money column at least twice,
// with no description between: dates and balances side by side.
bool isDateBalancePairs(const std::vector<ColumnRole>& roles, const ExtractedTable& table);

// Whether the table is a box of the statement's summary figures set out as
// columns under their labels ("Statement date | Payment due date | Credit
// limit | Minimum due"): its header names the amount due or the minimum
// payment, and no row under it holds a description. Its dates and amounts
// are no transaction.
bool isSummaryFigureBox(const std::vector<ColumnRole>& roles, const ExtractedTable& table);

// Whether the table's header rows name instalment plans and what remains of
// them.
bool isInstalmentPlanTable(const ExtractedTable& table);

// The sign a section heading line gives: debit or credit, nothing when the
// line names no direction or is no heading.
std::optional<ColumnRole> sectionHeadingSign(std::string_view line);

// Whether the table's one amount column prints its amounts unsigned, so that
// section headings may sign them.
bool sectionsMaySign(const ExtractedTable& table, const std::vector<ColumnRole>& roles);

} // namespace vx::StatementExtractor
