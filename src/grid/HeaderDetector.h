#pragma once

// Decides how many top rows of a table are header rows, which title or account
// rows above the real header must go, what each column holds according to its
// header text (or, without one, its content), and how sure it is. The text
// tests the decision rests on live in CellText.h (amount, date and time shapes)
// and HeaderKeywords.h (keyword roles of a header text).

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"

namespace vx::HeaderDetector {

struct Result {
    // Header rows at the top of the table once the dropped leading rows are gone.
    int headerRowCount = 0;
    // At most 0.98.
    double confidence = 0;
    // One guess per column, for the table after the drop with headerRowCount header rows.
    std::vector<ColumnRoleGuess> roles;
    // Trace of the decision, in the order produced.
    std::vector<std::string> signals;
    // Rows above the header the caller removes with dropLeadingRows before
    // headerRowCount and roles apply; 0 to 4.
    int droppedLeadingRows = 0;

    friend bool operator==(const Result&, const Result&) = default;
};

// How much one row looks like a header, with the signals that fired.
struct RowScore {
    std::vector<std::string> signals;
    double score = 0;

    friend bool operator==(const RowScore&, const RowScore&) = default;
};

// Whether a row, given its cell texts, can never be a header row, whatever it
// scores: the header ends above it and no header is looked for under it.
using RowVeto = std::function<bool(const std::vector<std::string>& cells)>;

// Header row choice. Reads the table's rows, fragments and their styles,
// spans, geometry and existing headerRowCount; changes nothing. `rulings` are
// the ruling lines of the table's page (may be empty); an empty `veto` lets
// every row be a header row.
Result detectHeaderRows(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                        const RowVeto& veto = {});
// The entry the extraction pipeline calls: detectHeaderRows unchanged.
Result detectHeader(const ExtractedTable& table, const std::vector<RulingLine>& rulings,
                    const RowVeto& veto = {});

// --- Row scoring ---

// Columns whose non-empty body texts (rows after the first `skippedRows`) are
// at least 60 percent amounts, dates or times.
std::set<int> typedColumns(const std::vector<std::vector<std::string>>& grid, int columnCount,
                           int skippedRows);
// Among the styled fragments of the rows after the first `skippedRows`, the
// share that is bold; 0 when none is styled.
double bodyBoldShare(const ExtractedTable& table, int skippedRows);
// At least 80 percent of the row's styled fragments are bold; false when none is styled.
bool isBoldRow(const ExtractedTable& table, int row);
RowScore headerRowScore(int row, const std::vector<std::vector<std::string>>& grid,
                        const std::set<int>& typedColumns, const ExtractedTable& table,
                        int columnCount, double bodyBoldShare);
// A dated row always; an undated row with an amount only when it carries an
// opening-balance label and the rows above do not read as a summary box.
bool isDataRow(int row, const std::vector<std::vector<std::string>>& grid, bool summary);

// --- Column roles from header text and content ---

// The texts of one column in the rows after the first `headerRowCount`, in
// row order; "" for a cell without text or a row too short to reach the column.
std::vector<std::string> columnBodyTexts(const std::vector<std::vector<std::string>>& grid,
                                         int column, int headerRowCount);
// The same, read from the table's cells.
std::vector<std::string> columnBodyTexts(const ExtractedTable& table, int column,
                                         int headerRowCount);

// A section's title printed in the header line over its date column
// ("Payments ... Amount") names no money column: a money role read from the
// header of a column whose body holds dates and no amount gives way to the
// column's content (Rule::sectionTitleOverDates).

// One guess per column (cells in the first row), in column order; the header
// row count is clamped to 0...row count.
std::vector<ColumnRoleGuess> rolesFromHeaderText(const ExtractedTable& table, int headerRowCount);
// The column's body holds only 3 to 12 digit numbers (at least three of them)
// and another column holds money values.
bool isSerialNumberColumn(const ExtractedTable& table, int column, int headerRowCount);
// At least four numeric characters and no white space.
bool isCodeLikeText(std::string_view text);

// --- Leading-row removal and repeated header rows ---

// Removes the first `count` rows, keeps the spans below them, shrinks the box
// to the remaining fragments and clears the geometry. Nothing changes when
// count < 1 or count is not smaller than the row count.
void dropLeadingRows(ExtractedTable& table, int count);
// Ascending indexes of body rows whose letters repeat one of the header rows.
std::vector<int> repeatedHeaderRows(const ExtractedTable& table);
// Removes those rows, keeps the spans consistent and clears the geometry;
// returns how many rows went.
int removeRepeatedHeaderRows(ExtractedTable& table);

// --- Shown header text ---

// Gives the header rows' cells the text with the words the text layer broke
// with spaces joined again ("Paid o ut" shows "Paid out";
// Lexicon::withBrokenWordsJoined), while the rule is on. The fragments keep
// the words as the page prints them.
void joinBrokenHeadingWords(ExtractedTable& table);

} // namespace vx::HeaderDetector
