#pragma once
// Continuation tables on later pages rarely repeat the column headings, so
// their roles were guessed from content alone. Where their columns line up with
// the header table before them, they take that table's header roles.

#include <optional>
#include <vector>

#include "core/Table.h"

namespace vx::RoleInheritance {

// For each column of `b` (extents over all its rows), the column of `a`
// (extents below its header rows, or over all rows when those cover it) that it
// overlaps by at least half of the narrower width, when exactly one does.
std::vector<std::optional<int>> columnMapByOverlap(const ExtractedTable& b,
                                                   const ExtractedTable& a);

// The target's columns mapped onto the reference's, by the overlap rule above.
std::vector<std::optional<int>> mapColumns(const ExtractedTable& target,
                                           const ExtractedTable& reference);

// Gives header-less tables the header roles of the last header table before
// them, or of `fallback` (a one-row header table from a loose heading line)
// under stricter conditions. Returns the number of column roles inherited; 0
// means nothing changed.
int inheritColumnRoles(std::vector<ExtractedTable>& tables,
                       const std::optional<ExtractedTable>& fallback);

} // namespace vx::RoleInheritance
