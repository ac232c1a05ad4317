#pragma once

// Statements often print a date only on the first transaction of a day. The
// carry-down fills the empty date cells of the transactions below with the
// last printed date, marked as carried (text source filledDown) so that no
// later check counts it as printed on its row.

#include <optional>
#include <string>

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
// Despite its name, applies no statement rule but the date carry-down.
CarryDownResult applyStatementRules(ExtractedTable table,
                                    const std::optional<CarriedDate>& dateBefore = std::nullopt);

} // namespace vx::StatementRules
