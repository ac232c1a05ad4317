#pragma once

// The column geometry that stages editing finished tables are handed: each
// column's horizontal text span, and the mapping of one table's columns onto
// another's by overlapping spans. The continuation stages own both; callers
// bind them here.

#include <functional>
#include <optional>
#include <vector>

#include "core/Table.h"

namespace vx {

// The horizontal text span of each column of a table below its first
// `skipRows` rows (columnCount entries), none for a column without text there.
using ColumnExtents =
    std::function<std::vector<std::optional<ClosedRange>>(const ExtractedTable&, int skipRows)>;

// For each column of `b`, the one column of `a` its text span overlaps by at
// least half of the narrower width, or none.
using ColumnMapByOverlap = std::function<std::vector<std::optional<int>>(const ExtractedTable& b,
                                                                         const ExtractedTable& a)>;

struct ColumnGeometry {
    ColumnExtents textExtents;
    ColumnMapByOverlap mapByOverlap;
};

// The geometry of finished tables: ContinuationRegrid::columnTextExtents and
// RoleInheritance::columnMapByOverlap. Tests pass fixed spans instead.
const ColumnGeometry& tableColumnGeometry();

} // namespace vx
