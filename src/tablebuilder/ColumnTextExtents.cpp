/*
 * Measures how far each column's text reaches from left to right, by widening a range over the
 * boxes of its fragments.
 */
#include "tablebuilder/ColumnTextExtents.h"

#include <algorithm>
#include <cstddef>

namespace vx {

std::vector<std::optional<ClosedRange>> columnTextExtents(const ExtractedTable& table,
                                                          int skippedRows) {
    const int columns = table.columnCount();
    std::vector<std::optional<ClosedRange>> extents(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        std::optional<double> lo;
        std::optional<double> hi;
        // A negative count of skipped rows is treated as none.
        for (int r = std::max(skippedRows, 0); r < table.rowCount(); ++r) {
            const auto& cells = table.rows[static_cast<std::size_t>(r)];
            // A row may hold fewer cells than the table has columns.
            if (static_cast<std::size_t>(column) >= cells.size())
                continue;
            for (const TextFragment& fragment : cells[static_cast<std::size_t>(column)].fragments) {
                const BoundingBox& box = fragment.bbox();
                lo = lo ? std::min(*lo, box.x) : box.x;
                hi = hi ? std::max(*hi, box.x + box.width) : box.x + box.width;
            }
        }
        // Without fragments both ends are unset, and equal ends have no width; the column then
        // keeps its empty entry.
        if (lo && hi && *lo < *hi)
            extents[static_cast<std::size_t>(column)] = ClosedRange{*lo, *hi};
    }
    return extents;
}

} // namespace vx
