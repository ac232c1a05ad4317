#pragma once

// Moves a narrow leading field that recognition glued to the text beside it
// back into its own, otherwise empty, column: under the headers "Date" and
// "Description", a description cell "02/01 Coffee Shop" whose "Coffee" starts
// under the Description header gives "02/01" to the date column.

#include "core/Table.h"

namespace vx::LeadColumnSplit {

// Row 0 is taken as the header row. A column pair is split only when the left
// column's body is empty, at least three body rows carry text on the right,
// and more than two of them, and at least 80%, begin with a word that stands
// left of the right header and under the left one. Positions are compared in
// the grid frame of the page's skew; only fragments move between cells.
ExtractedTable splitLeadColumn(ExtractedTable table, double skewRadians, double aspectRatio);

} // namespace vx::LeadColumnSplit
