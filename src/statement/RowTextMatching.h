#pragma once

// The text side of the row-alignment check: on the table row a transaction
// was read from, the cell that shows its date and the fragment that shows a
// word of its description. Printed texts differ from the transaction's fields
// in case, spacing and form, so texts are compared normalised (lower case,
// single spaces) and dates as days.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementVerifier {

// Lower case, whitespace runs as single spaces, no space at either end.
std::string normalisedText(std::string_view text);

// Whether a cell shows a date printed on its row: carried-down dates do not count.
bool cellReadsAsDate(const std::optional<std::string>& text,
                     const std::vector<TextFragment>& fragments);

// Some cell outside the passed-over roles reads as a date; cells beyond the
// role list are always looked at.
bool rowHasDateCell(const std::vector<Cell>& cells, const std::vector<ColumnRole>& roles,
                    const std::vector<ColumnRole>& passOver);

// The transaction's normalised printed date when it names the reference day
// (or, without a readable day, equals the reference text); nothing otherwise.
std::optional<std::string>
printedDateTextOfSameDay(const std::vector<StatementTransaction>& transactions, int index,
                         bool monthFirst, const std::optional<StatementDate::Period>& period,
                         const std::optional<StatementDate::YMD>& referenceDay,
                         std::string_view referenceText);

// What identifies the transaction's date on a row.
struct DateNeedle {
    std::string dateText;                       // normalised
    std::optional<std::string> printedDateText; // normalised
    std::optional<StatementDate::YMD> referenceDay;
    bool monthFirst = false;
    std::optional<StatementDate::Period> period;
    bool yearInferred = false; // the transaction's dateYearInferred
};

// The first column in [lower, upper) whose cell shows the date, passing over
// the given roles and cells holding only carried-down dates.
std::optional<int> dateColumnOfRow(int lower, int upper, const std::vector<ColumnRole>& roles,
                                   const std::vector<ColumnRole>& passOver,
                                   const std::vector<Cell>& cells, const DateNeedle& needle);

// The fragments of the cell that carry the date: in a description cell those
// up to the one completing the date text, elsewhere all of them.
std::vector<TextFragment> fragmentsUpToText(int column, const std::vector<ColumnRole>& roles,
                                            const std::vector<Cell>& cells,
                                            std::string_view dateText,
                                            const std::optional<std::string>& printedDateText);

// The date test of one column, for a cell of another row of the table; carried
// dates are not passed over here.
bool cellMentionsTransactionDate(int column, const std::vector<ColumnRole>& roles,
                                 const std::vector<ColumnRole>& passOver, const DateNeedle& needle,
                                 const ExtractedTable& table, int row);

bool isLaterRowOfSameTable(int later, int current,
                           const std::vector<StatementTransaction>& transactions,
                           const Uuid& table);
bool tableRowContainsText(int row, const ExtractedTable& table, std::string_view needle);
bool cellsContainText(const std::vector<Cell>& cells, std::string_view needle);
// Whether some cell's normalised text holds a word (normalised, without
// spaces) when the cell's spaces are left out: a word a printer cut over the
// lines of the cell reads on across them.
bool cellsContainWordAcrossLines(const std::vector<Cell>& cells, std::string_view word);
// The first fragment, in cell order, whose normalised text holds the needle.
const TextFragment* firstFragmentContainingText(const std::vector<Cell>& cells,
                                                std::string_view needle);

// The first word holding more than two letters.
std::optional<std::string> firstLongWord(const std::vector<std::string>& words);
bool hasNoLettersOrDigits(std::string_view text);

// Whether the text shows the transaction's amount (magnitudes within 0.005),
// read with its table's thousands convention; false for a table not in the map.
bool showsTransactionAmount(std::string_view text,
                            const std::unordered_map<Uuid, bool>& dotThousandsByTable,
                            const Uuid& table,
                            const std::vector<StatementTransaction>& transactions, int index);

} // namespace vx::StatementVerifier
