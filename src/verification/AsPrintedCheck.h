#pragma once

// Whether a statement's transactions are copied exactly as its PDF text prints
// them: nothing read by OCR or recovered, nothing repaired, every transaction's
// figures on its own row, and no printed amount left behind on a line that gave
// no transaction. A statement that passes may be accepted as printed even when
// its own figures do not add up.

#include <vector>

#include "core/Table.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementVerifier {

// Every doubt answers false.
bool readsAsPrinted(const StatementSummary& summary, const std::vector<ExtractedTable>& tables);

} // namespace vx::StatementVerifier
