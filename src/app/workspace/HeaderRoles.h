#pragma once

// The column roles read from a table's first rows as header text. A header of
// its own, free of Qt: the header detector's record has a field whose name
// Qt's keyword macros take.

#include <vector>

#include "core/Table.h"

namespace vx {

std::vector<ColumnRoleGuess> rolesFromHeaderRows(const ExtractedTable& table, int headerRowCount);

} // namespace vx
