#pragma once
// Grid construction sometimes leaves a transaction line outside every table
// (a row printed a little apart, or cut off by a page furniture band). Lines
// that read like transactions (a date, two amounts, no total) are cut into the
// columns of a known statement layout and inserted, in reading position, into
// the matching table of their page. A scan's grid may also leave out a line of
// a wrapped description: a line without a date whose words all stand in the
// room of a table's description column, within one line height under a row
// of that table (with or without a balance column), becomes a row of its own
// there holding only that description line. A table continued from an earlier
// page takes the lines of every page it runs on; with Rule::rowSplitByPageBreak,
// such a line just above the first row a continued table has on a page, in a
// table whose entries open with their dated line, ends the row before the page
// break.

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::OrphanLines {

// A page's skew as the grid builder measured it.
struct PageSkew {
    double skewRadians = 0;
    double aspectRatio = 1;
    friend bool operator==(const PageSkew&, const PageSkew&) = default;
};

// A statement layout: the table's column roles, its first date column and one
// x range per column.
struct Layout {
    std::optional<std::vector<ColumnRoleGuess>> columnRoles;
    int dateColumn = 0;
    std::vector<ClosedRange> extents;
};

// Turned fragment to the page fragment it came from.
using DeskewMap = std::unordered_map<TextFragment, TextFragment>;

// Attaches transaction lines and description lines left outside the tables to
// their table. Pages
// beyond the end of `pageFragments` or of `pageSkews` count as having no
// fragments or no skew. Returns the number of lines attached; 0 means nothing
// changed.
int attachOrphanLines(std::vector<std::vector<ExtractedTable>>& pageTables,
                      const std::vector<std::vector<TextFragment>>& pageFragments,
                      const std::optional<ExtractedTable>& fallback,
                      const std::vector<std::optional<PageSkew>>& pageSkews);

// Fragments cut into text lines: by vertical centre, a fragment within 0.004 of
// the centre of its line's first fragment joins it; each line left to right.
// Fragments without a finite centre or left edge are left out.
std::vector<std::vector<TextFragment>> linesOfFragments(std::vector<TextFragment> fragments);

std::vector<TextFragment> pageFragmentsOf(const std::vector<TextFragment>& fragments,
                                          const DeskewMap& deskewMap);

// Same column count as the layout's extents and the same roles, column by column.
bool tableMatchesLayout(const ExtractedTable& table, const Layout& layout);

// How far y lies outside the span of the row tops the table has on `page`;
// infinity when it has no row there.
double verticalDistanceToTable(const ExtractedTable& table, int page, double y);

} // namespace vx::OrphanLines
