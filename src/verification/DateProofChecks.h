#pragma once

// Which transaction dates nothing confirms: dates read by OCR that a one-digit
// misread could have turned into another date fitting just as well between
// their neighbours, and dates carried down from the row above that the
// statement's layout does not prove.

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "statement/StatementTransaction.h"
#include "verification/StatementVerification.h"

namespace vx::StatementVerifier {

// Borrowed for one call; the tables outlive it.
using TablesById = std::unordered_map<Uuid, const ExtractedTable*>;
// Per table: every fragment was read from the text layer (or carried down, or
// edited by the user where that counts as text layer).
using TextLayerByTable = std::unordered_map<Uuid, bool>;
// A transaction with a date, and that date; in transaction order.
using DatedRow = std::pair<int, StatementDate::YMD>;
using RowMark = std::pair<int, Flag>;

bool isDateFilledDown(int index, const std::vector<StatementTransaction>& transactions,
                      const TablesById& tables);

bool isRowReadByOCR(int index, const TablesById& tables,
                    const std::vector<StatementTransaction>& transactions,
                    const TextLayerByTable& textLayer);

// Transactions index and index + 1, neither carried down and the second not
// excluded (a new account starts there), show the same day or the same date text.
bool neighboursRepeatDate(int index, const std::vector<StatementTransaction>& transactions,
                          const TablesById& tables, const std::vector<int>& excluded,
                          const std::vector<std::optional<StatementDate::YMD>>& days);

// Per table: two neighbouring transactions of it, neither carried down and the
// second no account start, show the same day or the same date text.
std::unordered_map<Uuid, bool>
tablesWithRepeatedDates(const std::vector<ExtractedTable>& statementTables,
                        const std::vector<StatementTransaction>& transactions,
                        const TablesById& tables, const std::vector<int>& accountStarts,
                        const std::vector<std::optional<StatementDate::YMD>>& parsedDates);

// The dates of the nearest dated rows before and after a position whose dates
// were not carried down.
std::optional<StatementDate::YMD>
previousDatedEntry(int position, const std::vector<DatedRow>& datedRows,
                   const std::vector<StatementTransaction>& transactions, const TablesById& tables);
std::optional<StatementDate::YMD>
nextDatedEntry(int position, const std::vector<DatedRow>& datedRows,
               const std::vector<StatementTransaction>& transactions, const TablesById& tables);

// More neighbouring dated rows fall than rise.
bool isMostlyDescending(const std::vector<DatedRow>& datedRows);

// The text with one digit replaced by one that OCR confuses it with, every way.
std::vector<std::string> digitMisreadVariants(const std::string& text);

struct OCRDateContext {
    bool filledDatesUnproven = true;
    std::optional<StatementDate::Period> yearPeriod; // the period used to infer years
    bool monthFirst = false;
    bool periodConfirmed = false;
    std::optional<StatementDate::Period> statementPeriod;
};

// Positions in [first, last) of datedRows whose dates are unproven, ascending.
std::vector<int> unprovenOCRDates(int first, int last, const std::vector<DatedRow>& datedRows,
                                  const TablesById& tables,
                                  const std::vector<StatementTransaction>& transactions,
                                  const TextLayerByTable& textLayer,
                                  const std::vector<int>& accountStarts,
                                  const OCRDateContext& context);

// Transaction indices in [first, last) whose carried-down dates are unproven.
std::vector<int> unprovenFilledDates(int first, int last,
                                     const std::vector<StatementTransaction>& transactions,
                                     const TablesById& tables, const std::vector<RowMark>& given,
                                     const TextLayerByTable& textLayer,
                                     const std::vector<int>& accountStarts,
                                     bool statementRepeatsDates,
                                     const std::unordered_map<Uuid, bool>& tablesRepeatingDates);

// Transaction indices of carried-down dates (down a day, or across a page
// break) that break the order of the dates read on the rows around them: in
// the statement's direction, earlier than the nearest own date before them or
// later than the nearest own date after them (a neighbour in another account
// does not count). Ascending.
std::vector<int> carriedDatesOutOfOrder(const std::vector<DatedRow>& datedRows,
                                        const std::vector<StatementTransaction>& transactions,
                                        const TablesById& tables,
                                        const std::vector<int>& accountStarts);

} // namespace vx::StatementVerifier
