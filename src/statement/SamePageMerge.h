#pragma once

// Joining the pieces of one table that table assembly left as neighbours in a
// page's table list: the next table continues the one before it when it
// starts just below it, repeats its header rows or has none, and each of its
// filled columns falls into a column of its own above.

#include <optional>
#include <vector>

#include "columns/ColumnGeometry.h"
#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::SamePageMerge {

// Merges each table into the one before it while the pair passes, trying the
// merged table against the next one again. Returns the number of merges; 0
// leaves the list untouched.
int mergeSamePageTables(std::vector<ExtractedTable>& tables, const ColumnGeometry& geometry);
// The same over the tables' own column geometry (tableColumnGeometry).
int mergeSamePageTables(std::vector<ExtractedTable>& tables);

// For each column of `lower`, the column of `upper` receiving its cells, when
// the pair is to be merged; nothing otherwise.
std::optional<std::vector<std::optional<int>>> mergeColumnMap(const ExtractedTable& upper,
                                                              const ExtractedTable& lower,
                                                              const ColumnGeometry& geometry);

// The upper table followed by the lower table's body rows, cut onto the
// upper table's columns by `columnMap`.
ExtractedTable mergeTablePair(const ExtractedTable& upper, const ExtractedTable& lower,
                              const std::vector<std::optional<int>>& columnMap);

// The table's box on `page`: its stored box, or, for a table over several
// pages while Rule::postRegridMerge is on, the box of its fragments on the page.
std::optional<BoundingBox> tableBoxOnPage(const ExtractedTable& table, std::optional<int> page);

// At least two columns with text below the header rows in both tables, and
// each of them overlapping its counterpart by at least half the narrower span.
bool columnsAlign(const ExtractedTable& upper, const ExtractedTable& lower,
                  const ColumnExtents& textExtents);

} // namespace vx::SamePageMerge
