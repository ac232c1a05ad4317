#pragma once
// A recognised table region often starts at its first transaction and leaves
// the column headings just above it outside, most of all when they are printed
// white on a dark band or over a rule. Without them the money columns get
// their roles from their figures alone, and a debit column on its own reads as
// amounts in: every row takes the wrong sign. The heading line found again
// above the table becomes its header row, so the roles come from the headings.
//
// Rules: Rule::headerLineAbove (off: the table stays as it is),
// Rule::loneAmountHeadingAbove (a line holding nothing but one money heading
// over the amounts heads the table too: card statements name only their
// amount column, over each section and each page of their detail).

#include <optional>
#include <string_view>
#include <vector>

#include "core/Table.h"

namespace vx::HeaderLineAbove {

// `table` with the heading line just above it (among `pageFragments`) put in
// front as its first row, or nothing. The line must lie within five text
// heights of the table's top, with at most one line of figures between (the
// balance brought forward, which stays outside), hold no figure or date, and
// hold at least two headings that name a role over a column of their own whose
// text they overlap, one of them a money role, over a table of three rows or
// more; or hold one money heading alone, over a table of two rows or more. A
// heading over no column is left out.
std::optional<ExtractedTable> withHeaderLineAbove(const ExtractedTable& table,
                                                  const std::vector<TextFragment>& pageFragments);

} // namespace vx::HeaderLineAbove
