#pragma once
// A statement that runs over several pages often comes out of grid
// construction with a different column layout on each page. The walk here
// keeps the last table with a trustworthy header as the reference and re-cuts
// every later continuation onto its columns, word by word, so that the whole
// statement ends up with one layout and one set of roles.
//
// Also home to the geometry the later stages share: the horizontal text span
// of each column and the grouping of fragments into words.
//
// VX_DEBUG_MERGE (any value) writes the walk's and the re-cut's reasoning to
// standard error; results never depend on it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::ContinuationRegrid {

// One optional lo...hi per column (columnCount entries) over the rows after the
// first `skipRows`: from the least fragment x to the greatest x + width. None for
// a column without fragments there or whose span has no width.
std::vector<std::optional<ClosedRange>> columnTextExtents(const ExtractedTable& table,
                                                          int skipRows);

// Fragments grouped into words: lines by vertical centre in steps of 0.006 of
// the page height, then left to right, chained while the gap to the previous
// fragment is at most 0.008. Lines in ascending order. A fragment whose centre
// or horizontal edges are not finite numbers belongs to no line and is left out.
std::vector<std::vector<TextFragment>> wordGroups(const std::vector<TextFragment>& fragments);

// Shared by every stage that drops word groups into columns by position.
// The group's horizontal span: least x to greatest x + width.
ClosedRange groupSpan(const std::vector<TextFragment>& group);
// The group's texts joined with one space.
std::string joinedTexts(const std::vector<TextFragment>& group);
struct ExtentPlacement {
    std::size_t column = 0;
    bool inside = false; // the centre lies within the column's extent
};
// The first extent holding the centre (ends included); else the only extent, or
// the one whose midpoint is nearest (lowest index on a tie). `extents` must not be empty.
ExtentPlacement placeInExtents(double centre, const std::vector<ClosedRange>& extents);
// One cell of the fragments in reading order (y, then x).
Cell cellInReadingOrder(std::vector<TextFragment> fragments);

// At least 3 columns and at least 2 header-sourced guesses other than `other`,
// one of them a money role.
bool hasHeaderRoles(const ExtractedTable& table);
// At most 4 columns, yet at least 2 rows carry a date and two amounts: a
// statement whose columns were glued together.
bool isSqueezedTransactionTable(const ExtractedTable& table);
// The first cell's first word is a date and the row's texts hold at least two
// matches of `pattern` (an ICU pattern).
bool rowHasDatedAmounts(const std::vector<Cell>& row, std::string_view pattern);
// More than 4 columns and rows, with a date role, exactly one balance and at
// least two debit, credit or amount roles.
bool hasStatementLayout(const ExtractedTable& table);
// A long run of digits (an account or reference number), or any text that
// does not read as an amount.
bool isReferenceLikeText(std::string_view text);
// No header keyword and no lower-case letter: a heading the keywords do not
// know, or a line of capitals that is really data.
bool isCapitalNonKeywordText(std::string_view text);
// Some header row holds both a date-like and an amount-like cell.
bool headerRowLooksLikeData(const ExtractedTable& table);

// `table` re-cut onto `reference`'s columns, or nothing when the re-cut is
// refused. `anyWidth` lets a table as wide as the reference through and judges
// the result by its balance column.
std::optional<ExtractedTable> regridOnto(const ExtractedTable& table,
                                         const ExtractedTable& reference, bool anyWidth);

// Walks the tables in reading order and replaces each continuation by its
// re-cut; `fallback` (a one-row header table from a loose heading line) is tried
// first. Returns the number of tables replaced; 0 means nothing changed.
int regridContinuationTables(std::vector<ExtractedTable>& tables,
                             const std::optional<ExtractedTable>& fallback);

} // namespace vx::ContinuationRegrid
