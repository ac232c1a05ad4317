// Commits, undo and redo, cell and header-row edits, and the review grid,
// with a recording save callback and a real undo stack.

#include <gtest/gtest.h>

#include "WorkspaceFixtures.h"
#include "app/workspace/HeaderRoles.h"

namespace vx {
namespace {

using testing::GridPlace;
using testing::TestWorld;

// One page, one 3 × 3 table: a header row and two body rows.
struct OneTable {
    TestWorld world;
    QUndoStack stack;
    // Declared after the world and the stack, so this hold on the workspace is let go before they
    // are destroyed.
    std::shared_ptr<Workspace> workspace;
    Uuid table;

    explicit OneTable(std::vector<std::vector<std::string>> texts = {{"Date", "Details", "Amount"},
                                                                     {"03/04", "Coffee", "12.50"},
                                                                     {"04/04", "Rent", ""}}) {
        Page page = testing::pageAt(0);
        ExtractedTable built = testing::gridTable(page, texts, GridPlace{}, 1);
        // Kept apart because the tests look the table up by id; an edit replaces its content but
        // leaves the id alone.
        table = built.id;
        page.tables.push_back(built);
        workspace = world.open(testing::recordOf({page}));
        // The stack is attached after opening and starts empty, so each test can count steps from
        // zero.
        workspace->setUndoStack(&stack);
    }
    // A copy, which a test may change and hand back to commitTable without touching the workspace.
    ExtractedTable current() const { return *workspace->tableWithID(table); }
    // A reference into the live document. To compare a cell with its state after an edit, copy it
    // first, as an edit changes what this refers to.
    const Cell& cell(int row, int column) const {
        return workspace->item().document.pages[0].tables[0].rows[static_cast<std::size_t>(row)]
                                                                 [static_cast<std::size_t>(column)];
    }
};

TEST(WorkspaceEdits, CellEditUndoRedoBringsTextFragmentsAndProvenanceBack) {
    OneTable fixture;
    const Cell before = fixture.cell(1, 2);
    fixture.workspace->commitEdit({fixture.table, 1, 2}, "  13.75 ");
    const Cell typed = fixture.cell(1, 2);
    // The spaces around the typed text are gone before it is stored.
    ASSERT_EQ(typed.text, "13.75");
    ASSERT_EQ(typed.fragments.size(), 1u);
    EXPECT_EQ(typed.fragments[0].provenance.source, TextSource::userEdit);
    // The new fragment is marked as the user's but keeps the old one's box, so the page can still
    // show where the value stands.
    EXPECT_EQ(typed.fragments[0].provenance.bbox, before.fragments[0].bbox());
    EXPECT_EQ(fixture.stack.undoText(), "Edit Cell");

    fixture.stack.undo();
    EXPECT_EQ(fixture.cell(1, 2), before);
    EXPECT_EQ(fixture.stack.redoText(), "Edit Cell");
    fixture.stack.redo();
    EXPECT_EQ(fixture.cell(1, 2), typed);
    // The commit, the undo and the redo each save once, so the stored document follows the stack
    // in both directions.
    ASSERT_EQ(fixture.world.saved.size(), 3u);
    EXPECT_EQ(fixture.world.saved.back(), fixture.workspace->item());
    // Redo runs the existing step again and must not push another.
    EXPECT_EQ(fixture.stack.count(), 1);
}

struct EditCase {
    const char* name;
    int row;
    int column;
    std::string typed;
    // True if the edit should add one undo step and one save; false means neither.
    bool commits;
    // The cell's text afterwards; empty stands for a cell without text, not for an empty string.
    std::optional<std::string> text;
};

const EditCase editCases[] = {
    {"UnchangedWithSpaces", 1, 2, "  12.50\t", false, "12.50"},
    {"BlankEmptiesTheCell", 1, 2, "   ", true, std::nullopt},
    {"EmptyCellTakesItsGridBox", 2, 2, "99.00", true, "99.00"},
    {"EmptyStaysEmpty", 2, 2, "", false, std::nullopt},
};

class CellEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(CellEdits, CommitOnlyRealChanges) {
    const EditCase& c = GetParam();
    OneTable fixture;
    fixture.workspace->commitEdit({fixture.table, c.row, c.column}, c.typed);
    EXPECT_EQ(fixture.stack.count(), c.commits ? 1 : 0);
    EXPECT_EQ(fixture.world.saved.size(), c.commits ? 1u : 0u);
    const Cell& cell = fixture.cell(c.row, c.column);
    EXPECT_EQ(cell.text, c.text);
    // A cell without text must have no fragments left, or its old words could come back from them.
    if (!c.text) {
        EXPECT_TRUE(cell.fragments.empty());
        return;
    }
    ASSERT_EQ(cell.fragments.size(), 1u);
    EXPECT_EQ(cell.fragments[0].provenance.page, 0);
    // Only the case typing 99.00 into the empty cell gets here. There is no earlier fragment to
    // take a box from, so the box comes from the table's grid.
    if (c.commits) {
        // A cell without fragments in a one-page ruled table: its grid box.
        const BoundingBox grid = testing::cellBoxAt(GridPlace{}, c.row, c.column);
        EXPECT_NEAR(cell.fragments[0].bbox().x, grid.x, 1e-9);
        EXPECT_NEAR(cell.fragments[0].bbox().y, grid.y, 1e-9);
        EXPECT_NEAR(cell.fragments[0].bbox().width, grid.width, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Workspace, CellEdits, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorkspaceEdits, CommitOfAVanishedTableChangesNothing) {
    OneTable fixture;
    ExtractedTable stranger = fixture.current();
    // A fresh id makes the copy unknown to the document. The commit must then do nothing at all:
    // no step, no save and no table added.
    stranger.id = Uuid::random();
    fixture.workspace->commitTable(stranger, "Edit Cell");
    EXPECT_EQ(fixture.stack.count(), 0);
    EXPECT_TRUE(fixture.world.saved.empty());
}

TEST(WorkspaceEdits, WithoutAStackTheEditIsSavedButNotUndoable) {
    OneTable fixture;
    // Without a stack the edit takes the same path to the document and the save, and only the undo
    // step is left out.
    fixture.workspace->setUndoStack(nullptr);
    fixture.workspace->commitEdit({fixture.table, 1, 1}, "Tea");
    EXPECT_EQ(fixture.cell(1, 1).text, "Tea");
    EXPECT_EQ(fixture.world.saved.size(), 1u);
    EXPECT_EQ(fixture.stack.count(), 0);
}

TEST(WorkspaceEdits, ACommitThatShrinksTheTableClearsAStrandedSelection) {
    OneTable fixture;
    // The selection is in the last of three rows. Once that row is popped, row index 2 no longer
    // exists and a kept selection would point outside the table.
    fixture.workspace->selectCell(fixture.table, CellRef{fixture.table, 2, 1});
    ExtractedTable shorter = fixture.current();
    shorter.rows.pop_back();
    fixture.workspace->commitTable(shorter, "Edit Cell");
    EXPECT_FALSE(fixture.workspace->selectedCell());
}

struct HeaderCase {
    const char* name;
    int rows;
    // The number of header rows set before the step under test.
    int headerRows;
    bool toggle; // else setHeaderRows
    // A row index when toggling, otherwise the wanted number of header rows.
    int argument;
    int expected;
};

// Toggling a body row makes it the last header row, so row 1 gives 2 header rows; row 5 would give
// 6 but is capped at 3. Setting a number has no such cap and is only held between 0 and the number
// of rows: 10 on four rows gives 4, and -1 gives 0.
const HeaderCase headerCases[] = {
    {"ToggleBodyRowFiveOfEightCapsAtThree", 8, 0, true, 5, 3},
    {"ToggleHeaderRowZeroClearsThem", 8, 2, true, 0, 0},
    {"ToggleBodyRowOneMakesTwo", 8, 0, true, 1, 2},
    {"SetTenOnFourRows", 4, 1, false, 10, 4},
    {"SetMinusOne", 4, 1, false, -1, 0},
};

class HeaderRows : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRows, OneStepWithRolesReadAgain) {
    const HeaderCase& c = GetParam();
    std::vector<std::vector<std::string>> texts{{"Date", "Description", "Balance"}};
    // With eight rows at most the row number is a single digit, so the dates run from 01/04 to
    // 07/04.
    for (int row = 1; row < c.rows; ++row)
        texts.push_back({"0" + std::to_string(row) + "/04", "Item", "1.00"});
    OneTable fixture(texts);
    ExtractedTable start = fixture.current();
    start.headerRowCount = c.headerRows;
    // The starting count is committed with the stack detached, so this preparation leaves no step
    // and the count of 1 below belongs to the change under test.
    fixture.workspace->setUndoStack(nullptr);
    fixture.workspace->commitTable(start, "Header Rows");
    fixture.workspace->setUndoStack(&fixture.stack);
    // Selects the table without a cell. The two header calls take no table, so one has to be
    // selected before them.
    fixture.workspace->selectCell(fixture.table, std::nullopt);

    if (c.toggle)
        fixture.workspace->toggleHeaderRow(c.argument);
    else
        fixture.workspace->setHeaderRows(c.argument);
    const ExtractedTable after = fixture.current();
    EXPECT_EQ(after.headerRowCount, c.expected);
    // The roles have to be those read from the new header rows, since roles kept from the old ones
    // would describe headers that are no longer there.
    EXPECT_EQ(after.columnRoles, rolesFromHeaderRows(after, c.expected));
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), "Header Rows");
}

INSTANTIATE_TEST_SUITE_P(Workspace, HeaderRows, ::testing::ValuesIn(headerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Review grid ----

// Three tables in page order: on page 0 two, on page 1 one; the third flagged.
struct ThreeTables {
    TestWorld world;
    QUndoStack stack;
    std::shared_ptr<Workspace> workspace;
    std::vector<Uuid> ids;

    // The first switch flags the third table for review; the second makes the first table span
    // both pages.
    explicit ThreeTables(bool thirdFlagged = true, bool firstTwoPages = false) {
        Page first = testing::pageAt(0);
        Page second = testing::pageAt(1);
        const std::vector<std::vector<std::string>> texts{
            {"Date", "Details", "Amount"}, {"03/04", "Coffee", "12.50"}, {"04/04", "Rent", "800"}};
        ExtractedTable a = testing::gridTable(first, texts, GridPlace{0.1, 0.1}, 1);
        // Has to come before the table is copied into its page below.
        if (firstTwoPages)
            a.pages = {0, 1};
        ExtractedTable b = testing::gridTable(first, texts, GridPlace{0.1, 0.5}, 1);
        ExtractedTable c = testing::gridTable(second, texts, GridPlace{0.1, 0.2}, 1, thirdFlagged);
        // In page order, so the table at index i is the one that messages call "Table i + 1".
        ids = {a.id, b.id, c.id};
        first.tables = {a, b};
        second.tables = {c};
        workspace = world.open(testing::recordOf({first, second}));
        workspace->setUndoStack(&stack);
    }
};

TEST(ReviewGrid, ATwoPageTableDoesNotOpen) {
    ThreeTables fixture(true, true);
    // The review grid belongs to a single page, so a table on pages 0 and 1 is refused: no review
    // starts and there are no edges to read.
    fixture.workspace->beginReview(fixture.ids[0]);
    EXPECT_FALSE(fixture.workspace->isReviewing());
    EXPECT_FALSE(fixture.workspace->edges());
}

TEST(ReviewGrid, FinishingTheFlaggedThirdTableIsOneStepWithItsToast) {
    ThreeTables fixture;
    fixture.world.runDue(); // the automatic review of table 3
    ASSERT_EQ(fixture.workspace->reviewTable(), fixture.ids[2]);
    // The page is an index from 0, while the toast below numbers the tables from 1 and across the
    // whole document: this is the only table on its page and still "Table 3".
    EXPECT_EQ(fixture.workspace->reviewPage(), 1);
    fixture.workspace->finishReview();
    EXPECT_FALSE(fixture.workspace->isReviewing());
    EXPECT_FALSE(fixture.workspace->tableWithID(fixture.ids[2])->needsReview);
    EXPECT_EQ(fixture.stack.count(), 1);
    EXPECT_EQ(fixture.stack.undoText(), "Finish Review");
    EXPECT_EQ(fixture.workspace->toast(), "Table 3 marked as reviewed");
    // Undo flags it again but opens no review.
    fixture.stack.undo();
    // Undo restores the flag as data only. Were it to start a review as well, undoing would throw
    // the user back into the grid just left.
    EXPECT_TRUE(fixture.workspace->tableWithID(fixture.ids[2])->needsReview);
    EXPECT_FALSE(fixture.workspace->isReviewing());
}

TEST(ReviewGrid, FinishingAnUnflaggedTableToastsWithoutAStep) {
    // Nothing is flagged, so no review opens by itself and the test begins one by hand.
    ThreeTables fixture(false);
    fixture.workspace->beginReview(fixture.ids[1]);
    ASSERT_TRUE(fixture.workspace->isReviewing());
    fixture.workspace->finishReview();
    // Finishing would only clear a flag that is not set. The document stays as it was, so there is
    // no step and no save, but the user still gets the toast.
    EXPECT_EQ(fixture.stack.count(), 0);
    EXPECT_EQ(fixture.workspace->toast(), "Table 2 marked as reviewed");
    EXPECT_TRUE(fixture.world.saved.empty());
}

TEST(ReviewGrid, RevertAfterThreeMovesIsOneStepAndUndoBringsTheLinesBack) {
    ThreeTables fixture(false);
    Workspace& workspace = *fixture.workspace;
    workspace.beginReview(fixture.ids[0]);
    // A copy of the untouched lines, to compare with those after the revert.
    const GridEdges start = *workspace.edges();
    // Column edges 0.1, 0.25, 0.4, 0.55: each move carries text across a line.
    for (double x : {0.36, 0.3, 0.37}) {
        GridEdges moved = *workspace.edges();
        moved.moveColumnEdge(1, x);
        // Setting the edges only places the lines; the call after it rebuilds the table from them
        // and adds the undo step.
        workspace.setEdges(moved);
        workspace.moveGridLine();
    }
    ASSERT_EQ(fixture.stack.count(), 3);
    const GridEdges afterMoves = *workspace.edges();
    const ExtractedTable movedTable = *workspace.tableWithID(fixture.ids[0]);

    workspace.revertReview();
    EXPECT_EQ(fixture.stack.count(), 4);
    EXPECT_EQ(fixture.stack.undoText(), "Revert Review");
    // The snapshot is the table as it was when the review began, so one revert takes back all
    // three moves.
    EXPECT_EQ(*workspace.tableWithID(fixture.ids[0]), *workspace.reviewSnapshot());
    EXPECT_EQ(workspace.edges()->xs, start.xs);
    // A revert leaves the grid open, so the user can go on placing lines.
    EXPECT_TRUE(workspace.isReviewing());

    fixture.stack.undo();
    EXPECT_EQ(*workspace.tableWithID(fixture.ids[0]), movedTable);
    // The size is asserted before indexing. The table has to match exactly after undo, but its
    // lines only to within 1e-3.
    ASSERT_EQ(workspace.edges()->xs.size(), afterMoves.xs.size());
    EXPECT_NEAR(workspace.edges()->xs[1], afterMoves.xs[1], 1e-3);
}

TEST(ReviewGrid, ALineEditOrRevertThatChangesNothingAddsNoStep) {
    ThreeTables fixture(false);
    fixture.workspace->beginReview(fixture.ids[0]);
    // The table still equals its snapshot, so there is nothing to revert and no step is added.
    fixture.workspace->revertReview();
    EXPECT_EQ(fixture.stack.count(), 0);
    // The first rebuild may settle the table's roles and outline; a second on
    // the same lines changes nothing.
    fixture.workspace->moveGridLine();
    // Whatever the first rebuild added is taken as the baseline, so only a step from the second
    // one fails the test.
    const int settled = fixture.stack.count();
    fixture.workspace->moveGridLine();
    EXPECT_EQ(fixture.stack.count(), settled);
}

TEST(ReviewGrid, RemovingAColumnClearsASelectionBeyondIt) {
    ThreeTables fixture(false);
    Workspace& workspace = *fixture.workspace;
    workspace.beginReview(fixture.ids[0]);
    workspace.selectCell(fixture.ids[0], CellRef{fixture.ids[0], 1, 2});
    GridEdges fewer = *workspace.edges();
    // Of the edges 0.1, 0.25, 0.4 and 0.55 the one at 0.4 goes, which joins the last two columns.
    // Two are left, with indices 0 and 1, so the selection in column 2 has no cell.
    fewer.removeColumnEdge(2);
    workspace.setEdges(fewer);
    workspace.moveGridLine();
    EXPECT_EQ(workspace.tableWithID(fixture.ids[0])->columnCount(), 2);
    EXPECT_FALSE(workspace.selectedCell());
}

// A statement read by its template, whose description column the user parts
// with a new line: the words on both sides stay in the description, and the
// statement reads the same descriptions as before the line.
TEST(ReviewGrid, ALineThroughTheDescriptionKeepsEveryWordInTheStatement) {
    Page page = testing::pageAt(0);
    // The same fragment goes onto the page and into a cell, so page and table agree about the
    // words. Each call adds to the page, so it may run only once for each word.
    const auto word = [&](std::string text, double x, double y, double width) {
        TextFragment fragment =
            testing::fragmentAt(std::move(text), 0, {x, y, width, 0.012}, TextSource::textLayer, 1);
        page.fragments.push_back(fragment);
        return fragment;
    };
    // Laid out as the test template "test_signed_amounts" reads them.
    std::vector<std::vector<Cell>> rows;
    // Five texts a line for four columns: the second and third are the two pieces of the
    // description.
    const std::vector<std::vector<std::string>> lines{
        {"Date", "Description", "", "Amount", "Balance"},
        {"02 Mar 2026", "FASTER PAYMENT", "KOWALSKI REF", "10.00", "90.00"},
        {"03 Mar 2026", "STANDING ORDER", "POT", "-5.00", "95.00"}};
    const double xs[] = {0.08, 0.2, 0.42, 0.7, 0.85};
    const double widths[] = {0.09, 0.15, 0.08, 0.05, 0.05};
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const double y = 0.25 + 0.03 * static_cast<double>(r);
        const auto cell = [&](std::size_t c) {
            return cellFromFragments({word(lines[r][c], xs[c], y, widths[c])});
        };
        // The description column holds both of its pieces.
        Cell description = cell(1);
        // Takes the first piece from the cell already built instead of calling word again, which
        // would put it on the page twice. The header line has no second piece.
        if (!lines[r][2].empty())
            description = cellFromFragments(
                {description.fragments.front(), word(lines[r][2], xs[2], y, widths[2])});
        std::vector<Cell> cells{cell(0), description, cell(3), cell(4)};
        rows.push_back(std::move(cells));
    }
    // The columns, then the rows, as start and end pairs. The description spans 0.19 to 0.6 and so
    // holds the pieces at 0.2 to 0.35 and 0.42 to 0.5; the rows of text at 0.25, 0.28 and 0.31
    // each fall within one band.
    GridGeometry geometry{{{0.07, 0.19}, {0.19, 0.6}, {0.6, 0.8}, {0.8, 0.95}},
                          {{0.245, 0.27}, {0.27, 0.30}, {0.30, 0.33}},
                          0,
                          1};
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1, false, geometry);
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 1, "template"},
                                                     {ColumnRole::description, 1, "template"},
                                                     {ColumnRole::amount, 1, "template"},
                                                     {ColumnRole::balance, 1, "template"}};
    page.tables = {table};
    StoredDocument record = testing::recordOf({page});
    record.document.templateId = "test_signed_amounts";
    TestWorld world;
    auto workspace = world.open(record);
    // Asks the workspace anew at each call, so the second reading reflects the table after the
    // review.
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (const auto& transaction :
             workspace->statementAnalysis(std::nullopt).summary.transactions)
            texts.push_back(transaction.description);
        return texts;
    };
    const std::vector<std::string> read = descriptions();
    // Makes sure the template reads both pieces before the grid is touched; without this, two
    // equally wrong readings would pass the last check.
    ASSERT_EQ(read,
              (std::vector<std::string>{"FASTER PAYMENT KOWALSKI REF", "STANDING ORDER POT"}));

    workspace->beginReview(table.id);
    ASSERT_TRUE(workspace->isReviewing());
    GridEdges parted = *workspace->edges();
    // 0.38 lies in the space between the pieces, which end at 0.35 and start at 0.42, so the line
    // cuts no word but parts the description into two columns.
    ASSERT_TRUE(parted.insertColumnEdge(0.38));
    workspace->setEdges(parted);
    workspace->moveGridLine();
    workspace->finishReview();
    // Proves the line really split the column, since an unchanged table would also give the same
    // descriptions.
    ASSERT_EQ(workspace->tableWithID(table.id)->columnCount(), 5);
    EXPECT_EQ(descriptions(), read);
}

TEST(ReviewGrid, OpensByItselfOncePerDocumentOnItsFirstQualifyingTable) {
    // The first flagged table spans two pages; the second flagged one qualifies.
    Page first = testing::pageAt(0);
    Page second = testing::pageAt(1);
    const std::vector<std::vector<std::string>> texts{{"Date", "Amount"}, {"03/04", "1.00"}};
    ExtractedTable wide = testing::gridTable(first, texts, GridPlace{}, 1, true);
    // Flagged but on two pages, so it can't be reviewed in the grid and the search has to go on to
    // the next table.
    wide.pages = {0, 1};
    ExtractedTable single = testing::gridTable(second, texts, GridPlace{}, 1, true);
    first.tables = {wide};
    second.tables = {single};
    const StoredDocument record = testing::recordOf({first, second});

    TestWorld world;
    auto opened = world.open(record);
    world.runDue();
    EXPECT_EQ(opened->reviewTable(), single.id);
    // The first workspace is gone before the second opens, so what stops another review is
    // remembered outside the workspace, by the document's id.
    opened.reset();
    auto again = world.open(record);
    world.runDue();
    EXPECT_FALSE(again->isReviewing());

    // Without a qualifying table the document is not remembered.
    StoredDocument plain = testing::recordOf({testing::pageAt(0)});
    auto none = world.open(plain);
    world.runDue();
    EXPECT_FALSE(none->isReviewing());
    EXPECT_FALSE(Workspace::automaticReviews().contains(plain.id));
}

TEST(WorkspaceState, MergeTakesOnlyTheLibraryFieldsAndSettersNotifyOnChange) {
    OneTable fixture;
    int changes = 0;
    int widths = 0;
    // Counts the notifications of every property, and those for column widths separately.
    QObject::connect(fixture.workspace.get(), &Workspace::propertyChanged,
                     [&](Workspace::Property property) {
                         ++changes;
                         widths += property == Workspace::Property::columnWidths ? 1 : 0;
                     });
    StoredDocument newer = fixture.workspace->item();
    newer.displayName = "March";
    newer.favorite = true;
    // Emptied so that a merge taking more than the library fields would be seen: the open document
    // has to keep its one page.
    newer.document.pages.clear();
    fixture.workspace->mergeLibraryFields(newer);
    EXPECT_EQ(fixture.workspace->item().displayName, "March");
    EXPECT_EQ(fixture.workspace->item().favorite, true);
    EXPECT_EQ(fixture.workspace->item().document.pages.size(), 1u);
    // One notification for the merged item is not enough here: the two changed fields lead to two.
    EXPECT_EQ(changes, 2);

    // The tables tab is already the current one, so setting it again is no change and sends
    // nothing.
    fixture.workspace->setPanelTab(PanelTab::tables);
    EXPECT_EQ(changes, 2);
    fixture.workspace->setColumnWidth(fixture.table, 0, 80);
    fixture.workspace->setColumnWidth(fixture.table, 0, 80);
    // Column widths behave differently from the tab: the second call sends a notification too,
    // although the width is 80 both times.
    EXPECT_EQ(widths, 2);
}

} // namespace
} // namespace vx
