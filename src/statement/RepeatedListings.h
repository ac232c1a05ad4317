#pragma once

// A later table that lists again the transactions already read, grouped by
// type or category ("Your spending by category"), is a summary of them, not
// more transactions. When every row a later table gave repeats, one for one,
// a transaction of the tables before it (same date, amount and description),
// its rows are taken back out. Equal rows within one table stay: two equal
// purchases on one day are two purchases.

#include <cstddef>

#include "core/Table.h"
#include "statement/SummaryCompletion.h"

namespace vx::StatementExtractor {

// Takes back the transactions from `firstIndex` on, read from `table`, when
// they are a repeated listing of the ones before, and notes the table in the
// run. Returns whether it did.
bool dropRepeatedListing(const ExtractedTable& table, std::size_t firstIndex, ExtractionRun& run);

} // namespace vx::StatementExtractor
