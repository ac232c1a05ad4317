#pragma once

// A dated row with empty money cells above a row whose money cells each hold
// two amounts printed one above the other: the upper values belong to the
// dated row. This moves them up before transactions are read.

#include <optional>
#include <vector>

#include "core/Table.h"

namespace vx::StatementExtractor {

// A changed copy of the table, or nothing when no cell is split and the table
// reads as it is; the table passed in is not changed.
std::optional<ExtractedTable> unstackedMoneyCells(const ExtractedTable& table,
                                                  const std::vector<ColumnRole>& roles,
                                                  int headerRows);

} // namespace vx::StatementExtractor
