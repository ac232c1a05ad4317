#pragma once

// Statements often print a date only on the first transaction of a day. The
// carry-down fills the empty date cells of the transactions below with the
// last printed date, marked as carried (text source filledDown) so that no
// later check counts it as printed on its row.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"

namespace vx::StatementRules {

// A printed date as carried into the rows below it.
struct CarriedDate {
    std::string text;
    double x = 0;
    double width = 0;
    double confidence = 0;

    friend bool operator==(const CarriedDate&, const CarriedDate&) = default;
};

struct CarryDownResult {
    ExtractedTable table;
    int filledCount = 0; // 0 when the table came back unchanged
    // The date of the table's last rows, when it has a date column.
    std::optional<CarriedDate> lastDate;

    friend bool operator==(const CarryDownResult&, const CarryDownResult&) = default;
};

// Fills the empty date cells of amount rows below a printed date; numbers in
// a column whose role is the description are no amounts. Tables of
// two columns or two data rows at most, and tables without a date column, come
// back unchanged.
// `dateBefore`, the last date of the table before (on an earlier page), fills
// the amount rows above the table's first printed date: a page that starts in
// the middle of a day prints no date on its first rows.
// The table is taken by value: a caller done with it moves it in.
// Despite its name, applies no statement rule but the date carry-down of one table.
CarryDownResult applyStatementRules(ExtractedTable table,
                                    const std::optional<CarriedDate>& dateBefore = std::nullopt);

// Whether `table` is the next printed page of a sheet printed two pages side
// by side, `lastDated` being the box of its page's last dated table.
using BesideOnSheet =
    std::function<bool(const BoundingBox& lastDated, const ExtractedTable& table)>;

// The date carry-down of a statement, the one place dates are carried: every
// table of every page, in page order and list order, goes through
// applyStatementRules, starting from the date it carries in from before it.
// A page's first dated table takes the last date of the page before when it
// continues that page's last dated table: as many columns, or the same roles
// in the same order where the two differ only in columns without a role (a
// stray mark read as a column of its own on one page). Where a day runs over a
// page break, the next page prints no date on its first rows. A later table of
// the page that `besideOnSheet` puts beside the page's last dated table, and
// that continues it alike, takes that table's last date. A page without a
// dated table hands no date on.
void carryDatesDown(std::vector<Page>& pages, const BesideOnSheet& besideOnSheet);

} // namespace vx::StatementRules
