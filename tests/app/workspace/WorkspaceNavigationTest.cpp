// Keyboard moves, reveals and page following; the cells to check and the walk
// through them.

#include <gtest/gtest.h>

#include "WorkspaceFixtures.h"

namespace vx {
namespace {

using Move = CellNavigator::Move;
using testing::GridPlace;
using testing::TestWorld;

// Table A (3 rows × 6 columns) on page 0, table B (2 rows × 3 columns) on page 1.
struct TwoTables {
    // The services hold a pointer to this world and callbacks that capture it, so it is declared
    // before the workspace and destroyed after it. For the same reason the fixture must stay where
    // it was built and not be copied or moved.
    TestWorld world;
    std::shared_ptr<Workspace> workspace;
    std::vector<Uuid> ids;

    // The tables are built before the pages go into the record, because gridTable also appends
    // each cell's fragment to the page it is given. The copies placed in the pages keep their
    // random ids, so the ids noted here still find them in the workspace.
    TwoTables() {
        Page first = testing::pageAt(0);
        Page second = testing::pageAt(1);
        std::vector<std::vector<std::string>> wide(3, std::vector<std::string>(6, "x"));
        std::vector<std::vector<std::string>> narrow(2, std::vector<std::string>(3, "y"));
        // Six columns of 0.1 starting at 0.05 end at 0.65; with the default width of 0.15 from 0.1
        // they would run to 1.0.
        ExtractedTable a = testing::gridTable(first, wide, GridPlace{0.05, 0.1, 0.1, 0.03});
        ExtractedTable b = testing::gridTable(second, narrow);
        ids = {a.id, b.id};
        first.tables = {a};
        second.tables = {b};
        workspace = world.open(testing::recordOf({first, second}));
    }
};

// The table is an index into TwoTables::ids, since the ids themselves are random and unknown while
// the case list is written.
struct Position {
    int table;
    int row;
    int column;
};

// Without a start the moves begin with nothing selected. The moves must not be empty, because the
// test reads the last one.
struct MoveCase {
    const char* name;
    std::optional<Position> start;
    std::vector<Move> moves;
    Position expected;
};

// The last cell is row 2, column 5 in table A and row 1, column 2 in table B. Going down from
// column 4 of A therefore lands in column 2 of B, the nearest column it has. In the anchor case
// three tabs go from column 2 to column 5, and return then drops one row and comes back to column
// 2, where the tabs began.
const MoveCase moveCases[] = {
    {"NoSelectionStartsAtTheFirstCell", std::nullopt, {Move::right}, {0, 0, 0}},
    {"DownIntoTheNextTableKeepsTheColumnWithinIt", Position{0, 2, 4}, {Move::down}, {1, 0, 2}},
    {"DownOnTheLastTableStays", Position{1, 1, 1}, {Move::down}, {1, 1, 1}},
    {"TabOffTheLastCellEntersTheNextTable", Position{0, 2, 5}, {Move::tab}, {1, 0, 0}},
    {"BacktabOffTheFirstCellEntersThePreviousTable", Position{1, 0, 0}, {Move::backtab}, {0, 2, 5}},
    {"UpIntoThePreviousTableLastRow", Position{1, 0, 1}, {Move::up}, {0, 2, 1}},
    {"TabsThenReturnGoBackToTheAnchor",
     Position{0, 0, 2},
     {Move::tab, Move::tab, Move::tab, Move::returnKey},
     {0, 1, 2}},
    {"LeftAtTheEdgeStays", Position{0, 1, 0}, {Move::left}, {0, 1, 0}},
    {"RightAtTheEdgeStays", Position{0, 1, 5}, {Move::right}, {0, 1, 5}},
    {"ShiftReturnMovesUp", Position{0, 2, 3}, {Move::shiftReturn}, {0, 1, 3}},
};

class KeyboardMoves : public ::testing::TestWithParam<MoveCase> {};

// Each case gets its own workspace, so no selection or tab anchor carries over from the case
// before.
TEST_P(KeyboardMoves, LandOnTheExpectedCell) {
    const MoveCase& c = GetParam();
    TwoTables fixture;
    Workspace& workspace = *fixture.workspace;
    // With no start the first move has to pick a cell itself, and it takes the first cell of the
    // first table instead of moving one to the right of it.
    if (c.start) {
        const Uuid id = fixture.ids[static_cast<std::size_t>(c.start->table)];
        workspace.selectCell(id, CellRef{id, c.start->row, c.start->column});
    }
    // A move stopped by an edge still has to report true: the key was handled even though the
    // selection stayed.
    for (Move move : c.moves)
        EXPECT_TRUE(workspace.moveSelection(move));
    const Uuid id = fixture.ids[static_cast<std::size_t>(c.expected.table)];
    EXPECT_EQ(workspace.selectedCell(), (CellRef{id, c.expected.row, c.expected.column}));
    EXPECT_TRUE(workspace.selectionFromKeyboard());
    // Return uses up the anchor that tabs leave behind and down drops it, so neither may leave one
    // for a later return to jump back to.
    if (c.moves.back() == Move::returnKey || c.moves.back() == Move::down) {
        EXPECT_FALSE(workspace.tabAnchor());
    }
}

INSTANTIATE_TEST_SUITE_P(Workspace, KeyboardMoves, ::testing::ValuesIn(moveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The move reports false because there is no cell to go to, yet the selection still counts as
// coming from the keyboard.
TEST(KeyboardMoves, ADocumentWithoutTablesHandlesNothing) {
    TestWorld world;
    auto workspace = world.open(testing::recordOf({testing::pageAt(0)}));
    EXPECT_FALSE(workspace->moveSelection(Move::down));
    EXPECT_TRUE(workspace->selectionFromKeyboard());
    EXPECT_FALSE(workspace->selectedCell());
}

TEST(Reveal, AHeldArrowRevealsAtMostEveryTenthOfASecondAndEndsOnTheLastCell) {
    TwoTables fixture;
    Workspace& workspace = *fixture.workspace;
    // Column 1 exists in both tables, so crossing into the narrower one does not change the column
    // and the expected end is easy to follow.
    workspace.selectCell(fixture.ids[0], CellRef{fixture.ids[0], 0, 1});
    // Calls deferred by the selection run first, so their reveals land in the count taken before
    // the key is held.
    fixture.world.runDue();
    const int before = fixture.world.reveals;
    workspace.setKeyRepeating(true);
    // Five repeats 0.03 s apart: down, down, then into table B on page 1.
    for (int press = 0; press < 5; ++press) {
        // From row 0 of table A the presses give rows 1 and 2, then rows 0 and 1 of table B; the
        // fifth finds no further row and stays.
        workspace.moveSelection(Move::down);
        fixture.world.advance(0.03);
    }
    // The extra time lets a reveal still waiting when the presses end run, so the view reaches the
    // final cell. Five steps of 0.03 s and this 0.2 s make 0.35 s.
    fixture.world.advance(0.2);
    const int reveals = fixture.world.reveals - before;
    // The lower bound matters as much as the upper one: holding back reveals until none happens
    // would also keep the count small.
    EXPECT_GE(reveals, 1);
    EXPECT_LE(reveals, 3); // 0.35 s of holding
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[1], 1, 1}));
    EXPECT_EQ(workspace.currentPage(), 1);
}

// A page change reported just after the workspace moved the view itself is an echo of that move.
// It updates the current page but gives no page to follow; one reported 0.7 s later counts as the
// user's own.
TEST(Reveal, TheWorkspacesOwnNavigationLeavesFollowPageAlone) {
    TwoTables fixture;
    Workspace& workspace = *fixture.workspace;
    workspace.selectCell(fixture.ids[1], CellRef{fixture.ids[1], 0, 0});
    fixture.world.runDue();
    EXPECT_EQ(workspace.currentPage(), 1);
    workspace.pageDidChange(0);
    EXPECT_EQ(workspace.currentPage(), 0);
    EXPECT_FALSE(workspace.followPage());
    fixture.world.advance(0.7);
    workspace.pageDidChange(1);
    EXPECT_EQ(workspace.followPage(), 1);
}

// A new layout of the pages (the view resized as the panes beside it change)
// that brings another page to the middle of the view is no page the user went
// to: following it would change the panes, and with them the layout, again.
TEST(Reveal, APageALayoutBringsIntoViewIsNotFollowed) {
    TwoTables fixture;
    Workspace& workspace = *fixture.workspace;
    // The same wait as in the test above rules out the quiet time after a navigation, so only the
    // false argument can explain why nothing is followed.
    fixture.world.advance(0.7);
    workspace.pageDidChange(1, false);
    EXPECT_EQ(workspace.currentPage(), 1);
    EXPECT_FALSE(workspace.followPage());
    // Without the second argument the change counts as the user's, which shows that the earlier
    // layout change did not switch following off.
    workspace.pageDidChange(0);
    EXPECT_EQ(workspace.followPage(), 0);
}

// Steps are clamped rather than refused or wrapped: five pages forward from page 0 of two ends on
// page 1. Table steps also work when a table is selected without a cell.
TEST(Navigation, PageAndTableStepsStopAtTheEnds) {
    TwoTables fixture;
    Workspace& workspace = *fixture.workspace;
    workspace.stepPage(-1);
    EXPECT_EQ(workspace.currentPage(), 0);
    workspace.stepPage(5);
    EXPECT_EQ(workspace.currentPage(), 1);
    workspace.selectCell(fixture.ids[1], std::nullopt);
    workspace.stepTable(1);
    EXPECT_EQ(workspace.selectedTable(), fixture.ids[1]);
    workspace.stepTable(-1);
    EXPECT_EQ(workspace.selectedTable(), fixture.ids[0]);
}

// ---- Issues ----

Cell cellOf(std::vector<std::pair<TextSource, double>> readings, std::string text = "7.00") {
    // The readings share one text and one box, so the cells differ only in where their fragments
    // came from and how sure each one is.
    std::vector<TextFragment> fragments;
    for (const auto& [source, confidence] : readings)
        fragments.push_back(
            testing::fragmentAt(text, 0, {0.1, 0.1, 0.05, 0.01}, source, confidence));
    return cellFromFragments(std::move(fragments));
}

// The expected pairs are row and column, with rows counted from the header row, so the first body
// row is 1.
struct IssueCase {
    const char* name;
    // The table's rows; header row count 1.
    std::vector<std::vector<Cell>> rows;
    bool needsReview;
    std::optional<CellState> filter;
    std::vector<std::pair<int, int>> expected;
};

// The default source and confidence of 0.95 keep this cell from being an issue by itself, which
// makes it the neutral filler of the cases.
Cell text(const std::string& value) {
    return cellFromFragments({testing::fragmentAt(value, 0, {0.1, 0.1, 0.05, 0.01})});
}

// The text is set but has no characters, unlike emptyCell(), because the rule for missing amounts
// must tell the two apart.
Cell presentButEmpty() {
    Cell cell;
    cell.text = "";
    return cell;
}

const std::string longText(45, 'a');

const IssueCase issueCases[] = {
    {"LowConfidenceInTheHeaderIsNoIssue",
     {{cellOf({{TextSource::ocr, 0.25}})}, {cellOf({{TextSource::ocr, 0.25}})}},
     false,
     std::nullopt,
     {{1, 0}}},
    {"TheLowestConfidenceCountsUntilEdited",
     {{text("Amount"), text("Note")},
      {cellOf({{TextSource::ocr, 0.9}, {TextSource::ocr, 0.2}}),
       cellOf({{TextSource::ocr, 0.2}, {TextSource::userEdit, 1.0}})}},
     false,
     std::nullopt,
     {{1, 0}}},
    {"EmptyAmountInADatedRowOfAFlaggedTable",
     {{text("Date"), text("Amount")},
      {text("03/04/2024"), emptyCell()},
      {text("04/04/2024"), text("5.00")},
      {text("05/04/2024"), text("6.00")}},
     true,
     std::nullopt,
     {{1, 1}}},
    {"TheSameTableUnflagged",
     {{text("Date"), text("Amount")},
      {text("03/04/2024"), emptyCell()},
      {text("04/04/2024"), text("5.00")}},
     false,
     std::nullopt,
     {}},
    {"APresentEmptyTextIsNoIssue",
     {{text("Date"), text("Amount")},
      {text("03/04/2024"), presentButEmpty()},
      {text("04/04/2024"), text("5.00")}},
     true,
     std::nullopt,
     {}},
    {"OnlyLongTextsInTheRow",
     {{text("Note"), text("Amount")}, {text(longText), emptyCell()}, {text("1.00"), text("5.00")}},
     true,
     std::nullopt,
     {}},
    {"FilterOnRecoveredCells",
     {{text("Amount")}, {cellOf({{TextSource::recovered, 0.8}})}, {text("3.00")}},
     false,
     CellState::recovered,
     {{1, 0}}},
};

class IssueRules : public ::testing::TestWithParam<IssueCase> {};

TEST_P(IssueRules, FindTheCellsToCheck) {
    const IssueCase& c = GetParam();
    TestWorld world;
    // The opened document has no tables; the table under test goes straight to issueCells, so the
    // result depends only on it and on the filter.
    auto workspace = world.open(testing::recordOf({testing::pageAt(0)}));
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt, c.rows, 1,
                                              c.needsReview, std::nullopt);
    workspace->setIssueFilter(c.filter);
    std::vector<std::pair<int, int>> found;
    for (const CellRef& ref : workspace->issueCells({table}))
        found.emplace_back(ref.row, ref.column);
    EXPECT_EQ(found, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Workspace, IssueRules, ::testing::ValuesIn(issueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three tables; tables 1 and 3 hold two low-confidence cells each.
struct IssueTables {
    TestWorld world;
    std::shared_ptr<Workspace> workspace;
    std::vector<Uuid> ids;

    IssueTables() {
        Page page = testing::pageAt(0);
        for (int index = 0; index < 3; ++index) {
            // The middle table stays free of issues so that the walk has to pass over a whole
            // table in both directions.
            const bool issues = index != 1;
            std::vector<std::vector<Cell>> rows{{text("A"), text("B")}};
            // These become rows 1 and 2 below the header, so the cells to find are (1, 0) and (2,
            // 0) of the first and third tables.
            for (int row = 0; row < 2; ++row)
                rows.push_back(
                    {issues ? cellOf({{TextSource::ocr, 0.1}}) : text("1.00"), text("2.00")});
            ExtractedTable table =
                makeExtractedTable(Uuid::random(), {0}, std::nullopt, rows, 1, false, std::nullopt);
            ids.push_back(table.id);
            page.tables.push_back(table);
        }
        workspace = world.open(testing::recordOf({page}));
    }
};

TEST(NextIssue, WalksForwardAndBackWithWrapAround) {
    IssueTables fixture;
    Workspace& workspace = *fixture.workspace;
    // With nothing selected, a forward step takes the first issue of the document.
    ASSERT_TRUE(workspace.stepToIssue(true));
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[0], 1, 0}));
    EXPECT_GT(workspace.pulseUntil(), 0);
    // Stepping back from the first issue wraps to the last one, row 2 of the third table, and the
    // next forward step wraps to the start again.
    workspace.stepToIssue(false);
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[2], 2, 0}));
    workspace.stepToIssue(true);
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[0], 1, 0}));

    // From table 2, which holds none: forward to table 3, back to table 1.
    workspace.selectCell(fixture.ids[1], CellRef{fixture.ids[1], 1, 1});
    // The search goes on from the selected cell's place in the document even though that cell is
    // no issue itself.
    workspace.stepToIssue(true);
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[2], 1, 0}));
    workspace.selectCell(fixture.ids[1], CellRef{fixture.ids[1], 1, 1});
    workspace.stepToIssue(false);
    EXPECT_EQ(workspace.selectedCell(), (CellRef{fixture.ids[0], 2, 0}));
    EXPECT_EQ(workspace.panelTab(), PanelTab::tables);
}

// The cells of TwoTables have a confidence of 0.95 and their tables are not flagged, so the step
// finds nothing, shows the message and leaves the selection empty.
TEST(NextIssue, NothingLeftToCheckAndReduceMotion) {
    TwoTables fixture;
    EXPECT_FALSE(fixture.workspace->stepToIssue(true));
    EXPECT_EQ(fixture.workspace->toast(), "Nothing left to check");
    EXPECT_FALSE(fixture.workspace->selectedCell());

    IssueTables still;
    // The setting changes after the workspace was opened, so it has to take effect on an open
    // document.
    still.world.settings.setBool("reduceMotion", true);
    still.workspace->stepToIssue(true);
    EXPECT_EQ(still.workspace->pulseUntil(), 0);
}

} // namespace
} // namespace vx
