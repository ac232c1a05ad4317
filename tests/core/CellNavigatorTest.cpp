/*
 * Checks where a keyboard move lands in a table, with and without merged cells. Each row of the
 * table of moves is run on a fresh 3 x 3 grid, and the result is either a position or nothing when
 * the move would leave the table. A last test covers tables that have no cells at all.
 */
#include "core/CellNavigator.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using Move = CellNavigator::Move;
using Position = CellNavigator::Position;

// Builds a table of empty cells, since only its shape and spans matter here. The spans are set on
// the finished table because the factory call takes none.
ExtractedTable grid(int rows, int columns,
                    std::optional<std::vector<CellSpan>> spans = std::nullopt) {
    std::vector<std::vector<Cell>> cells(static_cast<std::size_t>(rows),
                                         std::vector<Cell>(static_cast<std::size_t>(columns)));
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(cells),
                                              0, false, std::nullopt);
    table.spans = std::move(spans);
    return table;
}

struct MoveCase {
    const char* name;
    bool merged; // a span over rows 0-1 and columns 0-1 of a 3 x 3 table
    Move move;
    Position from;
    // The column that return and shift-return go back to. From {1, 2}, return with anchor 0 gives
    // {2, 0}; without an anchor it keeps its column and gives {2, 2}.
    std::optional<int> anchor;
    std::optional<Position> expected;
};

// In the merged rows the block counts as one cell. Right from {1, 0} skips {1, 1} and lands on {1,
// 2}; down from {0, 1} keeps column 1. Backtab from {1, 1} has nowhere to go, because the block
// already starts at the first cell.
const MoveCase kMoves[] = {
    {"TabWrapsToNextRow", false, Move::tab, {0, 2}, {}, Position{1, 0}},
    {"TabFromLastCell", false, Move::tab, {2, 2}, {}, std::nullopt},
    {"BacktabWrapsToPreviousRow", false, Move::backtab, {1, 0}, {}, Position{0, 2}},
    {"BacktabFromFirstCell", false, Move::backtab, {0, 0}, {}, std::nullopt},
    {"UpFromFirstRow", false, Move::up, {0, 1}, {}, std::nullopt},
    {"LeftFromFirstColumn", false, Move::left, {1, 0}, {}, std::nullopt},
    {"ReturnToAnchorColumn", false, Move::returnKey, {1, 2}, 0, Position{2, 0}},
    {"ReturnWithoutAnchor", false, Move::returnKey, {1, 2}, {}, Position{2, 2}},
    {"ShiftReturnToAnchor", false, Move::shiftReturn, {2, 2}, 1, Position{1, 1}},
    {"RightLeavesTheBlock", true, Move::right, {1, 0}, {}, Position{1, 2}},
    {"DownLeavesTheBlockInItsColumn", true, Move::down, {0, 1}, {}, Position{2, 1}},
    {"UpIntoTheBlockGivesItsAnchor", true, Move::up, {2, 1}, {}, Position{0, 0}},
    {"LeftIntoTheBlockGivesItsAnchor", true, Move::left, {1, 2}, {}, Position{0, 0}},
    {"TabFromTheBlock", true, Move::tab, {0, 0}, {}, Position{0, 2}},
    {"BacktabFromTheBlockGoesUp", true, Move::backtab, {1, 1}, {}, std::nullopt},
};

class CellNavigatorMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CellNavigatorMoves, LandOnBlockAnchorsAndNeverWrapPastTheTable) {
    const auto& c = GetParam();
    const ExtractedTable table =
        c.merged ? grid(3, 3, std::vector<CellSpan>{{0, 0, 2, 2}}) : grid(3, 3);
    EXPECT_EQ(CellNavigator(table).move(c.move, c.from, c.anchor), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Navigation, CellNavigatorMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellNavigator, TablesWithoutCellsGiveNoPosition) {
    // Position {0, 0} exists in neither table. The second has rows but no columns, so a row count
    // above zero is not enough.
    EXPECT_FALSE(CellNavigator(grid(0, 0)).move(Move::down, {0, 0}));
    EXPECT_FALSE(CellNavigator(grid(2, 0)).move(Move::tab, {0, 0}));
}

} // namespace
} // namespace vx
