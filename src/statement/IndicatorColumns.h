#pragma once

// A narrow column that marks each unsigned amount as money in or out ("CR",
// "DR", "C", "D", "Credit", "Debit"). It must be found before amounts are
// signed and must not be read as money or description.

#include <optional>

#include "core/Table.h"

namespace vx::StatementExtractor {

// The leftmost column whose body values are (mostly) indicator words.
std::optional<int> findIndicatorColumn(const ExtractedTable& table, int headerRows);

// Whether the header or the role guess of a doubtful candidate column says it
// is an indicator column.
bool isIndicatorColumn(const ExtractedTable& table, int column, int headerRows);

} // namespace vx::StatementExtractor
