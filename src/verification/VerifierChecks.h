#pragma once

// The building blocks of the statement verifier's balance-chain and date
// checks: the four ways a balance can follow from the row before, the day
// group test for rows printed without a balance, the days and date steps of
// the transactions, the period window, and the repairs the printed text does
// not confirm.

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "statement/StatementTransaction.h"
#include "verification/DateProofChecks.h"

namespace vx::StatementVerifier {

// A statement of fewer transaction rows than this is flagged as too few to
// check ("fewer than 3 transactions"), and its chain is never complete.
// Reason for the value not recorded.
inline constexpr int fewestCheckedRows = 3;

// Reads balance(p), amount(c), balance(c), amount(p) of neighbouring rows p, c.
using LinkTest = bool (*)(double balanceP, double amountC, double balanceC, double amountP);

// Oldest first with the amount, oldest first against it, newest first with
// it, newest first against it; the index of the chosen test is kept.
const std::array<LinkTest, 4>& chainLinkTests();

bool linkHolds(LinkTest test, const StatementTransaction& p, const StatementTransaction& c);

struct LinkChoice {
    int test = 0;            // the test most neighbouring pairs pass; the lower on a tie
    bool linksFound = false; // some pair passes some test
    friend bool operator==(const LinkChoice&, const LinkChoice&) = default;
};
LinkChoice chooseLinkTest(const std::vector<StatementTransaction>& transactions);

// The first table of each id.
TablesById tablesById(const std::vector<ExtractedTable>& tables);

std::vector<std::optional<StatementDate::YMD>>
transactionDays(const std::vector<StatementTransaction>& transactions, bool monthFirst,
                const std::optional<StatementDate::Period>& period);
std::vector<DatedRow> datedRows(const std::vector<std::optional<StatementDate::YMD>>& days);

using DateStep = std::pair<DatedRow, DatedRow>; // earlier, later
std::vector<DateStep> risingDateSteps(const std::vector<DatedRow>& rows);
std::vector<DateStep> fallingDateSteps(const std::vector<DatedRow>& rows);

// The transactions that open a section of their own, where the dates start
// over: the first transaction of a table whose amount column a section heading
// signed, and a transaction under a row that holds nothing but a section
// heading (below the header rows and the transaction before it in the same
// table, and taken into neither transaction's description).
std::unordered_set<int> sectionStarts(const std::vector<StatementTransaction>& transactions,
                                      const TablesById& tables);

std::vector<int> balanceColumnIndices(const std::vector<ColumnRole>& roles);

// For each of the tables whose id is in `ids`, in order: whether all its
// fragments come from `sources`.
std::vector<std::pair<Uuid, bool>> textLayerOnlyTables(const std::vector<ExtractedTable>& tables,
                                                       const std::unordered_set<Uuid>& ids,
                                                       const std::vector<TextSource>& sources);
bool rowsFromTextLayer(const std::vector<std::vector<Cell>>& rows);

std::vector<int> rowsWithBalance(const std::vector<StatementTransaction>& transactions, int from,
                                 int to);

// Rows first...last print no balance and are closed by closingRow (or by the
// statement's closing balance). Accepted at once under the legacy rule;
// otherwise only when every row comes from a text-layer table whose balance
// cells on that row hold no text, all rows (and the closing row) carry the
// same read day, and the row after the closing row starts another day.
bool isCheckableDayGroup(int first, int last, std::optional<int> closingRow,
                         bool closedByStatementClosing, bool legacy, const TablesById& tables,
                         const std::vector<StatementTransaction>& transactions,
                         const TextLayerByTable& textLayer,
                         const std::unordered_map<Uuid, std::vector<int>>& balanceColumns,
                         const std::vector<std::optional<StatementDate::YMD>>& days);

// A serial day count, consecutive days 1 apart; year 2000 stands in for none.
// The day is not checked against the month's length.
long dayNumber(std::optional<int> year, int month, int day);

bool dayInWindowForSomeYear(const std::vector<int>& years, long lo, long hi, int month, int day);

// Some neighbouring rows in [from, to) that were not carried down, the second
// not excluded, show the same day or the same date text.
bool repeatsDatesOnNeighbourRows(int from, int to,
                                 const std::vector<StatementTransaction>& transactions,
                                 const TablesById& tables, const std::vector<int>& excluded,
                                 const std::vector<std::optional<StatementDate::YMD>>& days);

bool someTableLacksDateColumn(const std::vector<ExtractedTable>& tables,
                              const std::unordered_set<Uuid>& ids);

// The repairs whose printed text reads as the repaired magnitude in neither
// reading of a point before three digits: values the chain really changed.
std::vector<ChainRepair> unconfirmedRepairs(const std::vector<ChainRepair>& repairs);

} // namespace vx::StatementVerifier
