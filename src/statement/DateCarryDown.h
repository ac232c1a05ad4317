#pragma once

// Statements often print a date only on the first transaction of a day. The
// carry-down fills the empty date cells of the transactions below with the
// last printed date, marked as carried (text source filledDown) so that no
// later check counts it as printed on its row.
//
// Rule read: "glued-day-month" ("12Jan 24").

#include "core/Table.h"

namespace vx::StatementRules {

struct CarryDownResult {
    ExtractedTable table;
    int filledCount = 0; // 0 when the table came back unchanged

    friend bool operator==(const CarryDownResult&, const CarryDownResult&) = default;
};

// Fills the empty date cells of amount rows below a printed date; numbers in
// a column whose role is the description are no amounts. Tables of
// two columns or two data rows at most, and tables without a date column, come
// back unchanged.
CarryDownResult applyStatementRules(const ExtractedTable& table);

} // namespace vx::StatementRules
