/*
 * Walks a list of tables and joins neighbours that are pieces of one table. mergeSamePageTables
 * asks mergeColumnMap about a pair first and narrowRowsMap only when that declines. The column map
 * either one returns drives the merge: mergeTablePair keeps the upper table's columns,
 * mergeNarrowRows the lower table's. Both move cells with rowInColumns and build the result with
 * joinedPieces, under the upper table's id. Only neighbours are compared, the earlier one as the
 * upper, so the list must run from top to bottom.
 */
#include "statement/SamePageMerge.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderDetector.h"
#include "statement/SectionSigns.h"

namespace vx::SamePageMerge {
namespace {

// A table merges with the one below it only with at least this many columns.
// Reason for the value not recorded.
constexpr int minimumUpperColumns = 3;
// The lower table starts less than this many upper row heights below the
// upper table, and overlaps it by less than the second.
constexpr double largestGapRows = 3.0;
constexpr double largestOverlapRows = 0.5;
constexpr double alignedShare = 0.5;
constexpr int minimumAlignedColumns = 2;

using ColumnMap = std::vector<std::optional<int>>;

// One guess from a source other than the cell contents is enough. A table without roles gives
// false.
bool hasHeaderGuesses(const ExtractedTable& table) {
    return table.columnRoles &&
           std::any_of(table.columnRoles->begin(), table.columnRoles->end(),
                       [](const ColumnRoleGuess& guess) { return guess.source != "content"; });
}

// The count is clamped, so a header count larger than the table reads just the rows there are. A
// cell without text becomes "", and so compares equal to one with empty text.
std::vector<std::vector<std::string>> leadingTexts(const ExtractedTable& table, int count) {
    std::vector<std::vector<std::string>> texts;
    const auto rows = static_cast<std::size_t>(std::clamp(count, 0, table.rowCount()));
    for (std::size_t r = 0; r < rows; ++r) {
        auto& row = texts.emplace_back();
        for (const auto& cell : table.rows[r])
            row.push_back(cell.text.value_or(""));
    }
    return texts;
}

// The limits scale with the upper table's mean row height, so `upperRows` must be above zero; both
// callers check that first. An upper table 100 high with 5 rows has rows of 20, so the gap must
// lie between -10 and 60, both ends excluded.
bool closeBelow(const BoundingBox& upper, int upperRows, const BoundingBox& lower) {
    const double rowHeight = upper.height / upperRows;
    const double gap = lower.y - upper.maxY();
    return gap > -largestOverlapRows * rowHeight && gap < largestGapRows * rowHeight;
}

bool repeatsHeader(const ExtractedTable& upper, const ExtractedTable& lower) {
    if (lower.headerRowCount <= 0)
        return true;
    // The match is exact: the number of header rows, the number of cells in each and every text,
    // including case and spacing, must agree.
    return leadingTexts(lower, lower.headerRowCount) == leadingTexts(upper, upper.headerRowCount);
}

// Each lower column with text somewhere goes to an upper column of its own.
bool claimsAreDistinct(const ExtractedTable& lower, const ColumnMap& map) {
    std::set<int> claimed;
    for (std::size_t column = 0; column < static_cast<std::size_t>(lower.columnCount()); ++column) {
        const bool hasText =
            std::any_of(lower.rows.begin(), lower.rows.end(), [&](const auto& row) {
                return column < row.size() && row[column].text.has_value();
            });
        if (!hasText)
            continue;
        // With the map 0, 1, 1 and text in all three columns, the third claim on column 1 fails
        // and the pair is refused. If the third column is empty it is skipped above, and the pair
        // passes.
        if (column >= map.size() || !map[column] || !claimed.insert(*map[column]).second)
            return false;
    }
    return true;
}

// Roles backed by a header win, the upper table's before the lower's. When neither has any, they
// are worked out from the merged table's text, so `merged` must already hold its rows.
std::optional<std::vector<ColumnRoleGuess>> mergedRoles(const ExtractedTable& upper,
                                                        const ExtractedTable& lower,
                                                        const ExtractedTable& merged) {
    const auto fromHeader = [&](int headerRows) {
        return std::optional(HeaderDetector::rolesFromHeaderText(merged, headerRows));
    };
    if (!RuleSwitch::isRuleEnabled(Rule::postRegridMerge)) {
        if (upper.headerRowCount >= 1)
            return upper.columnRoles;
        return fromHeader(0);
    }
    const bool upperLeads = upper.headerRowCount >= 1 || hasHeaderGuesses(upper);
    // An upper table that has header rows but no roles does not end the search: the lower table's
    // roles are tried next.
    if (upperLeads && upper.columnRoles)
        return upper.columnRoles;
    if (hasHeaderGuesses(lower))
        return lower.columnRoles;
    return fromHeader(upper.headerRowCount);
}

// One row's cells moved to the columns `map` gives them in a row `width` wide.
std::vector<Cell> rowInColumns(const std::vector<Cell>& cells, const ColumnMap& map,
                               std::size_t width) {
    std::vector<Cell> row(width, emptyCell());
    for (std::size_t j = 0; j < cells.size() && j < map.size(); ++j) {
        // Skipping cells without text matters because claimsAreDistinct lets an empty column share
        // a target with a filled one. Copying its empty cell would wipe out the text already
        // placed there.
        if (!cells[j].text || !map[j])
            continue;
        const auto target = static_cast<std::size_t>(*map[j]);
        if (target < width)
            row[target] = cells[j];
    }
    return row;
}

// The table of both pieces' rows, in the box round both, on the upper
// piece's pages and, when `lowerPages`, the lower piece's too.
ExtractedTable joinedPieces(const ExtractedTable& upper, const ExtractedTable& lower,
                            std::vector<std::vector<Cell>> rows, int headerRows, bool lowerPages) {
    const auto upperBox = tableBoxOnPage(upper, std::nullopt);
    const auto lowerBox = tableBoxOnPage(lower, std::nullopt);
    // When only one piece has a box, that box stands for the whole joined table.
    std::optional<BoundingBox> box = upperBox ? upperBox : lowerBox;
    if (upperBox && lowerBox)
        box = BoundingBox::unionOf(*upperBox, *lowerBox);
    // The upper table's pages stay in front. The first of them is the page on which the joined
    // table is tested against the next one.
    std::vector<int> pages = upper.pages;
    if (lowerPages)
        for (const int page : lower.pages)
            if (std::find(pages.begin(), pages.end(), page) == pages.end())
                pages.push_back(page);
    // A review mark on either piece carries over to the joined table. The callers set the header
    // confidence and the column roles afterwards.
    return makeExtractedTable(upper.id, std::move(pages), box, std::move(rows), headerRows,
                              upper.needsReview || lower.needsReview, std::nullopt);
}

} // namespace

std::optional<BoundingBox> tableBoxOnPage(const ExtractedTable& table, std::optional<int> page) {
    // The stored box serves when no page is asked for or the table lies on a single page. Over
    // several pages it is not tied to the page in question, so the box is rebuilt from the
    // fragments below.
    if (table.bbox && (!page || table.pages.size() < 2))
        return table.bbox;
    if (!RuleSwitch::isRuleEnabled(Rule::postRegridMerge))
        return table.bbox;
    std::optional<int> filter = page;
    // Without a page, the first one is used, so that fragments from different pages are not put
    // into one box.
    if (!filter && !table.pages.empty())
        filter = table.pages.front();
    std::optional<BoundingBox> box;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments) {
                if (filter && fragment.provenance.page != *filter)
                    continue;
                box = box ? BoundingBox::unionOf(*box, fragment.bbox()) : fragment.bbox();
            }
    // With no fragment on the page, the stored box is the answer, which may itself be missing.
    return box ? box : table.bbox;
}

bool columnsAlign(const ExtractedTable& upper, const ExtractedTable& lower,
                  const ColumnExtents& textExtents) {
    // Extents are taken below each table's own header rows, so a wide heading does not make
    // columns seem to overlap.
    const auto upperExtents = textExtents(upper, upper.headerRowCount);
    const auto lowerExtents = textExtents(lower, lower.headerRowCount);
    int compared = 0;
    for (std::size_t i = 0; i < std::min(upperExtents.size(), lowerExtents.size()); ++i) {
        if (!upperExtents[i] || !lowerExtents[i])
            continue;
        const ClosedRange& a = *upperExtents[i];
        const ClosedRange& b = *lowerExtents[i];
        const double overlap = std::min(a.upper, b.upper) - std::max(a.lower, b.lower);
        const double narrower = std::min(a.upper - a.lower, b.upper - b.lower);
        // A single pair of columns that do not overlap refuses the whole table. This also keeps a
        // span of zero width out of the division below.
        if (overlap <= 0 || narrower <= 0)
            return false;
        ++compared;
        // Spans 100 to 150 and 130 to 200 share 20 of the narrower 50, or 0.4, and fail. Were the
        // second to start at 120, they would share 30, or 0.6, and pass.
        if (overlap / narrower < alignedShare)
            return false;
    }
    return compared >= minimumAlignedColumns;
}

std::optional<ColumnMap> mergeColumnMap(const ExtractedTable& upper, const ExtractedTable& lower,
                                        const ColumnGeometry& geometry) {
    if (upper.columnCount() < minimumUpperColumns || lower.rowCount() < 1)
        return std::nullopt;
    if (upper.pages.empty())
        return std::nullopt;
    // Both boxes are taken on the upper table's first page, because a vertical gap means something
    // only between boxes on one page.
    const int page = upper.pages.front();
    const auto upperBox = tableBoxOnPage(upper, page);
    const auto lowerBox = tableBoxOnPage(lower, page);
    if (!upperBox || !lowerBox)
        return std::nullopt;
    if (upper.rowCount() < 1 || !closeBelow(*upperBox, upper.rowCount(), *lowerBox))
        return std::nullopt;
    if (!repeatsHeader(upper, lower))
        return std::nullopt;
    if (SectionTableSigns::isSectionTable(upper) || SectionTableSigns::isSectionTable(lower))
        return std::nullopt;

    ColumnMap map;
    // Aligned tables with equal column counts are matched by position. Otherwise the columns are
    // matched by overlap, with the table whose cells will move passed first, since the map is
    // indexed by its columns.
    if (upper.columnCount() == lower.columnCount() &&
        columnsAlign(upper, lower, geometry.textExtents)) {
        for (int column = 0; column < lower.columnCount(); ++column)
            map.push_back(column);
    } else {
        map = geometry.mapByOverlap(lower, upper);
    }
    if (!claimsAreDistinct(lower, map))
        return std::nullopt;
    return map;
}

ExtractedTable mergeTablePair(const ExtractedTable& upper, const ExtractedTable& lower,
                              const ColumnMap& columnMap) {
    std::vector<std::vector<Cell>> rows = upper.rows;
    const auto width = static_cast<std::size_t>(upper.columnCount());
    // The lower table's header rows are left out. For a pair accepted by mergeColumnMap they only
    // repeat the upper table's.
    const auto bodyStart =
        static_cast<std::size_t>(std::clamp(lower.headerRowCount, 0, lower.rowCount()));
    for (std::size_t r = bodyStart; r < lower.rows.size(); ++r)
        rows.push_back(rowInColumns(lower.rows[r], columnMap, width));
    ExtractedTable merged = joinedPieces(upper, lower, std::move(rows), upper.headerRowCount,
                                         RuleSwitch::isRuleEnabled(Rule::postRegridMerge));
    merged.headerConfidence = upper.headerConfidence;
    // This comes last because mergedRoles may read the header text from the merged rows.
    merged.columnRoles = mergedRoles(upper, lower, merged);
    return merged;
}

namespace {

// Rows above a table with fewer columns than it, each of their columns inside
// one of its own: the rows a page break carried over without their date and
// balance cells. They print an amount, and neither piece starts with a header.
std::optional<ColumnMap> narrowRowsMap(const ExtractedTable& upper, const ExtractedTable& lower,
                                       const ColumnGeometry& geometry) {
    if (!RuleSwitch::isRuleEnabled(Rule::narrowRowsAbove))
        return std::nullopt;
    // The upper piece must have strictly fewer columns, as its cells are spread over the lower
    // table's wider rows.
    if (upper.headerRowCount != 0 || lower.headerRowCount != 0 ||
        upper.columnCount() >= lower.columnCount() || upper.rowCount() < 1 ||
        lower.rowCount() < 1 || upper.pages.empty())
        return std::nullopt;
    const int page = upper.pages.front();
    const auto upperBox = tableBoxOnPage(upper, page);
    const auto lowerBox = tableBoxOnPage(lower, page);
    if (!upperBox || !lowerBox || !closeBelow(*upperBox, upper.rowCount(), *lowerBox))
        return std::nullopt;
    if (SectionTableSigns::isSectionTable(upper) || SectionTableSigns::isSectionTable(lower))
        return std::nullopt;
    const bool printsAmount =
        std::any_of(upper.rows.begin(), upper.rows.end(), [](const auto& row) {
            return std::any_of(row.begin(), row.end(), [](const Cell& cell) {
                return cell.text && CellText::isAmountWithDecimals(*cell.text);
            });
        });
    if (!printsAmount)
        return std::nullopt;
    // The direction is the reverse of mergeColumnMap: here the upper table's cells move, so the
    // map is indexed by its columns and the claims are checked on its rows.
    ColumnMap map = geometry.mapByOverlap(upper, lower);
    if (!claimsAreDistinct(upper, map))
        return std::nullopt;
    return map;
}

ExtractedTable mergeNarrowRows(const ExtractedTable& upper, const ExtractedTable& lower,
                               const ColumnMap& columnMap) {
    const auto width = static_cast<std::size_t>(lower.columnCount());
    std::vector<std::vector<Cell>> rows;
    for (const auto& cells : upper.rows)
        rows.push_back(rowInColumns(cells, columnMap, width));
    // The lower table's rows go in unchanged, since the joined table has their columns.
    rows.insert(rows.end(), lower.rows.begin(), lower.rows.end());
    // The header count is 0 because narrowRowsMap accepts only pieces without header rows.
    ExtractedTable merged = joinedPieces(upper, lower, std::move(rows), 0, true);
    merged.headerConfidence = lower.headerConfidence;
    merged.columnRoles = lower.columnRoles
                             ? lower.columnRoles
                             : std::optional(HeaderDetector::rolesFromHeaderText(merged, 0));
    return merged;
}

} // namespace

int mergeSamePageTables(std::vector<ExtractedTable>& tables, const ColumnGeometry& geometry) {
    int merges = 0;
    std::size_t k = 0;
    // Adding to `k` rather than subtracting from the size keeps the test right for an empty list,
    // where size() - 1 would wrap round.
    while (k + 1 < tables.size()) {
        if (const auto map = mergeColumnMap(tables[k], tables[k + 1], geometry))
            tables[k] = mergeTablePair(tables[k], tables[k + 1], *map);
        else if (const auto narrow = narrowRowsMap(tables[k], tables[k + 1], geometry))
            tables[k] = mergeNarrowRows(tables[k], tables[k + 1], *narrow);
        else {
            // `k` moves on only when neither test passes. Of three pieces A, B and C, A takes in B
            // and the result is then tried against C, giving one table and two merges.
            ++k;
            continue;
        }
        tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        ++merges;
    }
    return merges;
}

int mergeSamePageTables(std::vector<ExtractedTable>& tables) {
    return mergeSamePageTables(tables, tableColumnGeometry());
}

} // namespace vx::SamePageMerge
