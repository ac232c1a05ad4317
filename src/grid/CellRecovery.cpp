/*
 * Picks table columns worth reading again, gives the page areas to crop for them, and writes the
 * numbers read there into cells that are still empty. Column selection looks only at the table's
 * cells, while the crop rectangles and the write-back work from the row and column ranges of its
 * grid geometry. The write-back uses the same column band as the crops, so a reading centred
 * outside that band is dropped. One row index serves both the geometry's row ranges and the
 * table's rows, header rows included.
 */
#include "grid/CellRecovery.h"

#include <algorithm>
#include <string>

#include "grid/Deskew.h"
#include "grid/HeaderRules.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::CellRecovery {
namespace {

// Distances are fractions of the page. The reasons for the values are not
// recorded.

// A column's band reaches this far past its edges, but stops this far short
// of the next column, and this far above its first row and below its last.
constexpr double bandMargin = 0.04;
constexpr double neighbourGap = 0.004;
constexpr double bandVerticalMargin = 0.01;
// A row holds a point within this of its range.
constexpr double rowTolerance = 0.004;
// A column qualifies for recovery when at most one in this many of its body
// cells is filled, or when at least numericShare of its filled cells are
// numbers.
constexpr double sparseColumnCells = 3.0;
constexpr double numericShare = 0.5;
// A cell's crop reaches this share of its row's height above and below, but
// never less than the minimum.
constexpr double cropPadHeights = 0.35;
constexpr double smallestCropPad = 0.004;

// The clamp keeps a negative or oversized header count from giving a bad start row; when every row
// is a header, the result equals the row count and body loops do not run.
int firstBodyRow(const ExtractedTable& table) {
    return std::clamp(table.headerRowCount, 0, table.rowCount());
}

// Rows may hold different numbers of cells, so the column is checked against its own row, and a
// position the row lacks gives null.
const Cell* cellAt(const ExtractedTable& table, int row, int column) {
    if (row < 0 || row >= table.rowCount() || column < 0)
        return nullptr;
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    if (column >= static_cast<int>(cells.size()))
        return nullptr;
    return &cells[static_cast<std::size_t>(column)];
}

bool isAllNumberCharacters(std::string_view value) {
    if (value.empty())
        return false;
    for (std::size_t offset = 0; offset < value.size();) {
        if (!text::isNumeric(text::detail::decodeAt(value, offset)))
            return false;
    }
    return true;
}

bool qualifies(const std::vector<const std::string*>& texts, int bodyCells) {
    const int present = static_cast<int>(texts.size());
    if (present == bodyCells)
        return false;
    // With 9 body cells, 3 filled ones still qualify (9 / 3 = 3), while 4 go on to the number
    // tests. A column with no filled cell returns here, so the division below never has a zero
    // divisor.
    if (static_cast<double>(bodyCells) / sparseColumnCells >= static_cast<double>(present))
        return true;
    const bool hasDigitsAlone = std::any_of(texts.begin(), texts.end(), [](const auto* value) {
        return isAllNumberCharacters(*value);
    });
    if (!hasDigitsAlone)
        return false;
    const auto numericLike = std::count_if(texts.begin(), texts.end(), [](const auto* value) {
        return HeaderRules::isNumericCellText(*value);
    });
    return static_cast<double>(numericLike) / static_cast<double>(present) >= numericShare;
}

// The first row whose range, widened by the tolerance, holds y.
std::optional<int> rowHolding(const std::vector<ClosedRange>& rows, double y) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Widened ranges of close rows can overlap: with rows 0.100 to 0.120 and 0.126 to 0.140, a
        // y of 0.123 fits both and goes to the upper one.
        if (y >= rows[r].lower - rowTolerance && y <= rows[r].upper + rowTolerance)
            return static_cast<int>(r);
    }
    return std::nullopt;
}

} // namespace

std::vector<int> recoverableColumns(const ExtractedTable& table) {
    std::vector<int> columns;
    const int first = firstBodyRow(table);
    if (first >= table.rowCount())
        return columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        std::vector<const std::string*> texts;
        int bodyCells = 0;
        for (int r = first; r < table.rowCount(); ++r) {
            const Cell* cell = cellAt(table, r, c);
            // A position missing from a short row counts neither as filled nor as empty.
            if (!cell)
                continue;
            ++bodyCells;
            if (cell->text)
                texts.push_back(&*cell->text);
        }
        if (bodyCells > 0 && qualifies(texts, bodyCells))
            columns.push_back(c);
    }
    return columns;
}

std::vector<int> emptyCellRows(const ExtractedTable& table, int column) {
    std::vector<int> rows;
    for (int r = firstBodyRow(table); r < table.rowCount(); ++r) {
        const Cell* cell = cellAt(table, r, column);
        if (cell && cell->isEmpty())
            rows.push_back(r);
    }
    return rows;
}

BoundingBox columnBandRect(const std::vector<ClosedRange>& columns,
                           const std::vector<ClosedRange>& rows, int column) {
    const auto c = static_cast<std::size_t>(column);
    double left = columns[c].lower - bandMargin;
    // For a column from 0.30 to 0.40 whose left neighbour ends at 0.28, the margin alone would
    // give 0.26, but the gap moves the left edge to 0.284.
    if (c > 0)
        left = std::max(left, columns[c - 1].upper + neighbourGap);
    double right = columns[c].upper + bandMargin;
    if (c + 1 < columns.size())
        right = std::min(right, columns[c + 1].lower - neighbourGap);
    // Without row ranges the band runs the full height of the page.
    double top = rows.empty() ? 0.0 : rows.front().lower - bandVerticalMargin;
    double bottom = rows.empty() ? 1.0 : rows.back().upper + bandVerticalMargin;
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, 1.0);
    bottom = std::min(bottom, 1.0);
    return {left, top, right - left, bottom - top};
}

BoundingBox cellCropRect(const std::vector<ClosedRange>& columns,
                         const std::vector<ClosedRange>& rows, int row, int column) {
    const BoundingBox band = columnBandRect(columns, rows, column);
    const ClosedRange& range = rows[static_cast<std::size_t>(row)];
    const double height = range.upper - range.lower;
    // A row 0.02 high gets a pad of 0.007; one 0.01 high would get 0.0035, so the minimum of 0.004
    // applies and the crop is 0.018 high.
    const double pad = std::max(cropPadHeights * height, smallestCropPad);
    return {band.x, range.lower - pad, band.width, height + 2 * pad};
}

int recoverEmptyCells(ExtractedTable& table, int column, const std::vector<TextFragment>& fragments,
                      double minimumConfidence) {
    if (!table.geometry)
        return 0;
    const GridGeometry& geometry = *table.geometry;
    if (column < 0 || column >= static_cast<int>(geometry.columns.size()) || geometry.rows.empty())
        return 0;
    const BoundingBox band = columnBandRect(geometry.columns, geometry.rows, column);
    // Row and band tests need grid-frame positions, so the fragments are turned first; the loop
    // pairs both lists by index and relies on their order being the same.
    const std::vector<TextFragment> turned =
        Deskew::rotateFragments(fragments, geometry.skewRadians, geometry.aspectRatio);
    int filled = 0;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const std::string_view trimmed = text::trimSpacesAndTabs(fragments[i].text);
        // Written as a negated comparison so that a NaN confidence is rejected too.
        if (!HeaderRules::isNumericCellText(trimmed) ||
            !(turned[i].provenance.confidence >= minimumConfidence))
            continue;
        const BoundingBox& centreBox = turned[i].bbox();
        const auto row = rowHolding(geometry.rows, centreBox.midY());
        if (!row || *row < table.headerRowCount)
            continue;
        const Cell* cell = cellAt(table, *row, column);
        // Checked against the table as it stands now, so cells filled earlier in this loop count
        // as well.
        if (!cell || !cell->isEmpty())
            continue;
        const double x = centreBox.midX();
        if (x < band.x || x > band.maxX())
            continue;
        // The new cell keeps the page-coordinate box and confidence of the untuned reading; the
        // turned box only serves to find its place.
        const Provenance& original = fragments[i].provenance;
        TextFragment recovered{
            std::string(trimmed),
            Provenance(original.page, original.bbox, TextSource::recovered, original.confidence),
            std::nullopt, std::nullopt, std::nullopt};
        table.rows[static_cast<std::size_t>(*row)][static_cast<std::size_t>(column)] =
            cellFromFragments({std::move(recovered)});
        ++filled;
    }
    return filled;
}

} // namespace vx::CellRecovery
