#pragma once

// A later table that lists again the transactions already read, grouped by
// type or category ("Your spending by category"), is a summary of them, not
// more transactions. When every row a later table gave repeats, one for one,
// a transaction of the tables before it (same date, amount and description),
// its rows are taken back out. Equal rows within one table stay: two equal
// purchases on one day are two purchases. A later table whose rows repeat the
// dates and amounts of transactions already read, under other descriptions,
// is a listing too when the balances it prints are the balances those
// transactions stand at (Rule::balanceProvedListing): new transactions would
// have moved the balance. Such a listing on a page of its own may have been
// read as the table continued over the page break: then the rows of the
// table's last page are the ones weighed.

#include <cstddef>

#include "core/Table.h"
#include "statement/SummaryCompletion.h"

namespace vx::StatementExtractor {

// Takes back the transactions from `firstIndex` on, read from `table`, when
// they are a repeated listing of the ones before, and notes the table in the
// run. Returns whether it did.
bool dropRepeatedListing(const ExtractedTable& table, std::size_t firstIndex, ExtractionRun& run);

} // namespace vx::StatementExtractor
