#pragma once

// Text lines outside the tables a statement's transactions were read from that
// still read like a transaction: a date where the statement prints its dates
// and an amount elsewhere on the line. Each is a sign that a row may be missing.

#include <unordered_set>
#include <vector>

#include "core/Document.h"
#include "platform/base/Uuid.h"

namespace vx::UnusedTransactionLines {

// The number of such lines on the document's text-layer pages; 0 when the used
// tables have no date column with text. Never fails.
int findUnusedTransactionLines(const Document& document, const std::unordered_set<Uuid>& used);

// Whether the texts of groups first...last, joined with single spaces, read as a
// date in either month order.
bool textJoinsToDate(const std::vector<std::vector<TextFragment>>& groups, int first, int last);

} // namespace vx::UnusedTransactionLines
