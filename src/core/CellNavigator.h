#pragma once

// Moves the review grid's keyboard cursor from cell to cell of one table, the
// way a spreadsheet does; the cursor never stops inside a merged block.

#include <optional>
#include <vector>

#include "core/Table.h"

namespace vx {

struct CellNavigator {
    struct Position {
        int row = 0;
        int column = 0;
        friend bool operator==(const Position&, const Position&) = default;
    };

    enum class Move { up, down, left, right, tab, backtab, returnKey, shiftReturn };

    int rows = 0;
    int columns = 0; // cells in the first row
    std::vector<CellSpan> spans;

    explicit CellNavigator(const ExtractedTable& table);

    // The next position, always the top-left cell of its block; nothing at the
    // table's edges (no wrapping). anchorColumn is where a run of Tab moves began.
    std::optional<Position> move(Move move, Position from,
                                 std::optional<int> anchorColumn = std::nullopt) const;

private:
    struct Block {
        int top;
        int left;
        int bottom;
        int right;
    };
    Block blockOf(int row, int column) const;
};

} // namespace vx
