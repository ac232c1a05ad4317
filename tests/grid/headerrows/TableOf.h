#pragma once

// Tables for header and role tests, built from grids of texts. Every filled
// cell holds one fragment placed at its row and column, so that boxes, styles
// and geometry can be checked.

#include <ostream>
#include <string>
#include <vector>

#include "core/Table.h"
#include "grid/FragmentBuilder.h"

namespace vx {

// Failing expectations print guesses in their JSON form.
inline void PrintTo(const ColumnRoleGuess& guess, std::ostream* out) {
    *out << json::encode(guess);
}

} // namespace vx

namespace vx::testing {

using TextGrid = std::vector<std::vector<std::string>>;

inline constexpr double kTableLeft = 0.1;
inline constexpr double kTableTop = 0.1;
inline constexpr double kColumnPitch = 0.15;
inline constexpr double kRowPitch = 0.02;
inline constexpr double kFragmentHeight = 0.01;

inline BoundingBox cellBox(int row, int column) {
    return {kTableLeft + kColumnPitch * column, kTableTop + kRowPitch * row, 0.1, kFragmentHeight};
}

// "" leaves the cell empty. Rows listed in `boldRows` have bold fragments; when
// `styleAll` is set every other fragment carries a regular style.
inline ExtractedTable tableOf(const TextGrid& texts, int headerRowCount = 0,
                              const std::vector<int>& boldRows = {}, bool styleAll = false) {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        const bool bold =
            std::find(boldRows.begin(), boldRows.end(), static_cast<int>(r)) != boldRows.end();
        auto& cells = rows.emplace_back();
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            if (texts[r][c].empty()) {
                cells.push_back(emptyCell());
                continue;
            }
            const BoundingBox box = cellBox(static_cast<int>(r), static_cast<int>(c));
            TextFragment fragment = word(texts[r][c], box.x, box.y, box.width, box.height);
            if (bold || styleAll)
                fragment.style = TextStyle{bold, 9};
            cells.push_back(cellFromFragments({fragment}));
        }
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), headerRowCount,
                              false, std::nullopt);
}

// Row and column bands matching the cell boxes of tableOf.
inline GridGeometry geometryOf(int rows, int columns) {
    GridGeometry geometry;
    for (int c = 0; c < columns; ++c) {
        const BoundingBox box = cellBox(0, c);
        geometry.columns.push_back({box.x, box.maxX()});
    }
    for (int r = 0; r < rows; ++r) {
        const BoundingBox box = cellBox(r, 0);
        geometry.rows.push_back({box.y, box.maxY()});
    }
    return geometry;
}

} // namespace vx::testing
