/*
 * Works out where the cursor lands after a key press. The constructor copies the table's size and
 * merged spans, so later changes to the table go unseen. A move widens the current cell to its
 * block, steps off that block's edge, checks the bounds, then snaps to the top-left of the block
 * it reaches.
 */
#include "core/CellNavigator.h"

namespace vx {

CellNavigator::CellNavigator(const ExtractedTable& table)
    : rows(table.rowCount())
    , columns(table.columnCount())
    , spans(table.spans.value_or(std::vector<CellSpan>{})) {}

CellNavigator::Block CellNavigator::blockOf(int row, int column) const {
    // The first span that holds the cell wins. A span at row 2 with rowSpan 3 covers rows 2 to 4,
    // so its bottom is 4.
    for (const auto& span : spans) {
        const bool inRows = row >= span.row && row - span.row < span.rowSpan;
        const bool inColumns = column >= span.column && column - span.column < span.columnSpan;
        if (inRows && inColumns)
            return {span.row, span.column, span.row + span.rowSpan - 1,
                    span.column + span.columnSpan - 1};
    }
    return {row, column, row, column};
}

std::optional<CellNavigator::Position> CellNavigator::move(Move move, Position from,
                                                           std::optional<int> anchorColumn) const {
    if (rows < 1 || columns < 1)
        return std::nullopt;
    const Block block = blockOf(from.row, from.column);
    int row = from.row;
    int column = from.column;
    switch (move) {
    case Move::up:
        row = block.top - 1;
        break;
    case Move::down:
        row = block.bottom + 1;
        break;
    case Move::left:
        column = block.left - 1;
        break;
    case Move::right:
        column = block.right + 1;
        break;
    case Move::tab:
        // Tab leaves a merged block along its top row, but wraps to the row below its bottom so
        // that it does not re-enter the block.
        if (block.right + 1 < columns) {
            row = block.top;
            column = block.right + 1;
        } else {
            row = block.bottom + 1;
            column = 0;
        }
        break;
    case Move::backtab:
        if (block.left - 1 >= 0) {
            row = block.top;
            column = block.left - 1;
        } else {
            row = block.top - 1;
            column = columns - 1;
        }
        break;
    case Move::returnKey:
        row = block.bottom + 1;
        column = anchorColumn.value_or(from.column);
        break;
    case Move::shiftReturn:
        row = block.top - 1;
        column = anchorColumn.value_or(from.column);
        break;
    }
    // Tab from the last block gives row == rows, which ends here.
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return std::nullopt;
    const Block target = blockOf(row, column);
    return Position{target.top, target.left};
}

} // namespace vx
