#pragma once

// Cuts a column that recognition built from two neighbouring amount columns:
// its header cell holds two labels (such as "Debit" and "Credit") and its body
// figures belong to one side or the other. The cut falls at the left edge of
// the second label.

#include <string_view>

#include "core/Table.h"

namespace vx::MergedColumnSplit {

// Rule::dateDescriptionSplit: a date column glued to the description beside it ("Date Description"
// in one header cell; "01 Jun 2023 BALANCE BROUGHT FORWARD" in one body cell): a date printed only
// on a day's first entry stands so close to its text that the empty date cells of the day's later
// entries leave no column gap. The cut at the description label's left edge gives the dates their
// column when at least two rows, and 80% of those with words left of the cut, put a date there
// (words after a row's date stay with its description).
//
// Examines every column of a table of more than 3 rows without spans; a split
// column's new half is not examined again. Positions are compared in the grid
// frame of the page's skew. Rules: Rule::runningHeaderSplit lets the labels
// stand on the second row under a lone running line; Rule::exclusiveDebitCredit
// cuts debit and credit labels that stand close together when every row has
// figures on one side only with a clear gutter between the sides;
// Rule::dateDescriptionSplit (above) cuts a date label from a description one.
// Only fragments move; the header row count, column roles and box stay as they are.
ExtractedTable splitMergedColumns(ExtractedTable table, double skewRadians, double aspectRatio);

} // namespace vx::MergedColumnSplit
