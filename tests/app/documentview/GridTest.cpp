// The tables grid: editing through the view, keyboard control, the marks of
// each cell state drawn in pixels, and the column band.

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "../DarkPalette.h"
#include "DocumentViewFixtures.h"
#include "app/common/DesignTokens.h"
#include "app/documentview/TableGrid.h"

namespace vx {
namespace {

using testing::sendKey;
using testing::ViewWorld;

// Opens a workspace with the first table's selection set to no particular cell, and shows a 600 x
// 300 grid over it. The tests send real mouse and key events to the grid or its editor, then read
// the outcome from the workspace, the undo stack and the grid's geometry. The grid is declared
// last, so it is destroyed before the stack and the world it works on.
struct GridFixture : ::testing::Test {
    ViewWorld view;
    QUndoStack undo;
    std::unique_ptr<TableGrid> grid;

    void SetUp() override {
        view.workspace->setUndoStack(&undo);
        view.workspace->selectCell(view.first, std::nullopt);
        grid = std::make_unique<TableGrid>(view.workspace);
        grid->resize(600, 300);
        grid->show();
    }
    Workspace& ws() { return *view.workspace; }
    // Rows and columns count from 0 and row 0 is the header row, so ref(3, 2) is the cell spoken
    // as "Row 4, Column C".
    CellRef ref(int row, int column) const { return CellRef{view.first, row, column}; }
    // Aims at the middle of the cell's painted rectangle, so the cell must have one in the grid at
    // that moment. With twice set, a plain click comes first and the double-click follows at the
    // same point.
    void click(const CellRef& cell, bool twice = false) {
        const QPoint point = grid->cellRect(cell)->center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
    }
    // Reads the stored table, not the editor, so a value that is still being typed doesn't show
    // here. A cell with no text and a cell with empty text both come back as "".
    std::string text(int row, int column) {
        return ws()
            .tableWithID(view.first)
            ->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
            .text.value_or("");
    }
};

// A typed character opens the editor and replaces the old text instead of being added to it.
// Return then makes one undo step and one save and moves the selection from row 1 to row 2 in the
// same column.
TEST_F(GridFixture, TypingEditsAndReturnCommitsOneStepAndMovesDown) {
    click(ref(1, 2));
    ASSERT_EQ(ws().selectedCell(), ref(1, 2));
    sendKey(grid.get(), Qt::Key_7, {}, QStringLiteral("7"));
    ASSERT_TRUE(grid->editor()->isVisible());
    EXPECT_EQ(grid->editor()->text(), QStringLiteral("7"));
    // Counted after the editor has opened, so the difference of one belongs to the commit alone.
    const auto saved = view.world.saved.size();
    // Goes to the editor, not the grid: while a cell is edited the editor is the widget that
    // handles the keys.
    sendKey(grid->editor(), Qt::Key_Return);
    EXPECT_EQ(text(1, 2), "7");
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Edit Cell"));
    EXPECT_EQ(view.world.saved.size(), saved + 1);
    EXPECT_EQ(ws().selectedCell(), ref(2, 2));
    EXPECT_FALSE(grid->editor()->isVisible());
}

// Covers the ways in and out of the editor: Escape drops the typed text, Tab and Shift+Tab commit
// and move one column, and F2 and a double-click start from the cell's present text.
TEST_F(GridFixture, EscapeF2TabAndDoubleClick) {
    click(ref(1, 0));
    sendKey(grid.get(), Qt::Key_X, {}, QStringLiteral("x"));
    // The "x" must leave no trace: the cell keeps "01/05", no undo step is made and the editing
    // state ends.
    sendKey(grid->editor(), Qt::Key_Escape);
    EXPECT_EQ(text(1, 0), "01/05");
    EXPECT_EQ(undo.count(), 0);
    EXPECT_FALSE(ws().editingCell());

    sendKey(grid.get(), Qt::Key_F2);
    EXPECT_EQ(grid->editor()->text(), QStringLiteral("01/05"));
    grid->editor()->setText(QStringLiteral("05/05"));
    sendKey(grid->editor(), Qt::Key_Tab);
    EXPECT_EQ(text(1, 0), "05/05");
    EXPECT_EQ(ws().selectedCell(), ref(1, 1));
    // Opens the neighbouring cell and leaves it unchanged with Shift+Tab. The move back to column
    // 0 still happens, but the undo count stays at the one step made by "05/05".
    sendKey(grid.get(), Qt::Key_F2);
    sendKey(grid->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ws().selectedCell(), ref(1, 0));
    EXPECT_EQ(undo.count(), 1); // the same text adds no step

    click(ref(4, 1), true);
    EXPECT_EQ(ws().selectedCell(), ref(4, 1));
    EXPECT_EQ(ws().editingCell(), ref(4, 1));
    EXPECT_EQ(grid->editor()->text(), QStringLiteral("Books"));
}

// Arrows move by one cell and Ctrl+arrows go to the end of the row or column. The first table's
// last row is 4, so Ctrl+Down from (1, 2) lands on (4, 2), and Ctrl+Left then Ctrl+Up lead by (4,
// 0) to (0, 0).
TEST_F(GridFixture, KeyboardNavigation) {
    click(ref(2, 1));
    sendKey(grid.get(), Qt::Key_Right);
    EXPECT_EQ(ws().selectedCell(), ref(2, 2));
    sendKey(grid.get(), Qt::Key_Up);
    EXPECT_EQ(ws().selectedCell(), ref(1, 2));
    sendKey(grid.get(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ws().selectedCell(), ref(4, 2));
    sendKey(grid.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(ws().selectedCell(), ref(4, 0));
    sendKey(grid.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ws().selectedCell(), ref(0, 0));
    // Ctrl+letter is ignored.
    sendKey(grid.get(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    EXPECT_FALSE(ws().editingCell());
    // Down from the last row goes into the next table.
    sendKey(grid.get(), Qt::Key_Down, Qt::ControlModifier);
    // The Ctrl+Down before it stopped at row 4, the last of the first table, so one plain Down has
    // to cross into the second.
    sendKey(grid.get(), Qt::Key_Down);
    ASSERT_TRUE(ws().selectedCell());
    EXPECT_EQ(ws().selectedCell()->table, view.second);
    // Escape clears the filter, then the selection; a held Escape does no more.
    ws().setIssueFilter(CellState::lowConfidence);
    // With a filter on, Escape takes only the filter away; the selection has to survive this first
    // press.
    sendKey(grid.get(), Qt::Key_Escape);
    EXPECT_FALSE(ws().issueFilter());
    EXPECT_TRUE(ws().selectedCell());
    // The last argument marks the key as auto-repeated. Without that distinction, holding Escape
    // to clear a filter would lose the selection too.
    sendKey(grid.get(), Qt::Key_Escape, {}, {}, true);
    EXPECT_TRUE(ws().selectedCell());
    sendKey(grid.get(), Qt::Key_Escape);
    EXPECT_FALSE(ws().selectedCell());
}

// A key still held after Escape keeps sending repeats. They must not open the editor again, or a
// cancelled edit would restart at once.
TEST_F(GridFixture, HeldLetterOpensTheEditorOnce) {
    click(ref(1, 1));
    sendKey(grid.get(), Qt::Key_Q, {}, QStringLiteral("q"));
    ASSERT_TRUE(ws().editingCell());
    sendKey(grid->editor(), Qt::Key_Escape);
    sendKey(grid.get(), Qt::Key_Q, {}, QStringLiteral("q"), true);
    EXPECT_FALSE(ws().editingCell());
}

// The low window can't show every row, so moving down has to scroll. Four steps from row 1 pass
// rows 2, 3 and 4 and end in the next table, which is why all tables are shown.
TEST_F(GridFixture, KeyboardSelectionScrollsAndAClickDoesNot) {
    grid->resize(600, 150);
    ws().setShowAllTables(true);
    click(ref(1, 0));
    // The clicked row was already in view under the pointer; scrolling on a click would move the
    // cell away from it.
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    for (int step = 0; step < 4; ++step)
        sendKey(grid.get(), Qt::Key_Down);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    const auto rect = grid->cellRect(*ws().selectedCell());
    ASSERT_TRUE(rect);
    // Scrolling somewhere isn't enough: the bottom of the newly selected cell must lie within the
    // viewport.
    EXPECT_LE(rect->bottom(), grid->viewport()->height());
}

// Rows moved on screen by a keyboard scroll, with the pinned header, the
// selected cell and the focus ring, look as the grid drawn afresh.
TEST_F(GridFixture, ARowsScrolledOnScreenLookAsDrawnAfresh) {
    grid->resize(600, 120);
    QApplication::setActiveWindow(grid.get());
    // The screen can be read back only once the window is really exposed on it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    click(ref(1, 0));
    ASSERT_TRUE(grid->hasFocus());
    // Takes what is on the screen now, after the pending paint events have run. This picture can
    // hold rows that were shifted by a scroll and not painted again.
    const auto screen = [&] {
        QApplication::processEvents();
        return grid->screen()
            ->grabWindow(grid->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Renders the whole grid anew into a pixmap. Both pictures are turned into RGB32 because
    // QImage counts images of different formats as unequal.
    const auto fresh = [&] { return grid->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Three steps down and two up take the selection from row 1 to row 4 and back to row 2, with
    // the two pictures compared after each key.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up}) {
        sendKey(grid.get(), key);
        EXPECT_EQ(screen(), fresh())
            << "after a key, scrolled to " << grid->verticalScrollBar()->value();
    }
    // Proves that the grid had room to scroll; if all rows fitted, the comparisons above would say
    // nothing about shifted rows.
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
}

// A keyboard move scrolls sideways only to bring a cell's hidden left edge into
// view; a wide cell whose left edge shows is left where it is.
TEST_F(GridFixture, KeyboardRevealKeepsACellsLeftEdgeInView) {
    // The three columns add up to 700, more than the 600 wide window, so the grid can scroll
    // sideways. The 500 wide middle column begins in view but ends past the right edge.
    ws().setColumnWidth(view.first, 0, 100);
    ws().setColumnWidth(view.first, 1, 500);
    ws().setColumnWidth(view.first, 2, 100);
    click(ref(1, 0));
    auto* horizontal = grid->horizontalScrollBar();
    const int viewWidth = grid->viewport()->width();
    sendKey(grid.get(), Qt::Key_Right); // wide cell, left edge in view
    EXPECT_EQ(horizontal->value(), 0);
    sendKey(grid.get(), Qt::Key_Down);
    EXPECT_EQ(horizontal->value(), 0);
    // Column 2 begins 600 to the right of the gutter's edge, beyond the view, so this move must
    // scroll. Its cell then has to lie wholly between the gutter and the view's right edge.
    sendKey(grid.get(), Qt::Key_Right); // left edge past the view's right
    auto rect = grid->cellRect(ref(2, 2));
    ASSERT_TRUE(rect);
    EXPECT_GT(horizontal->value(), 0);
    EXPECT_GE(rect->left(), TableGrid::gutterWidth);
    EXPECT_LT(rect->right(), viewWidth);
    // After the scroll to column 2, the wide cell's left edge is hidden. Going back must scroll
    // just far enough to put that edge exactly against the gutter.
    sendKey(grid.get(), Qt::Key_Left); // left edge under the gutter
    rect = grid->cellRect(ref(2, 1));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left(), TableGrid::gutterWidth);
}

// The painted cells reach assistive technology as the grid's children, each
// with its label, value (marks named), hint and states.
TEST_F(GridFixture, EachCellIsAnAccessibleElement) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    // Finds a child by its spoken name, since the order of the children isn't what is tested. It
    // gives nullptr when none matches, so callers assert on the result before using it.
    const auto named = [&](const QString& name) -> QAccessibleInterface* {
        for (int index = 0; index < table->childCount(); ++index)
            if (QAccessibleInterface* child = table->child(index);
                child && child->text(QAccessible::Name) == name)
                return child;
        return nullptr;
    };
    QAccessibleInterface* header = named("Header row 1, Column B");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(header->text(QAccessible::Value), "Details");
    ASSERT_NE(named("Row 4, Column B"), nullptr);
    // A cell without text is spoken as "Empty" rather than as an empty value.
    EXPECT_EQ(named("Row 4, Column B")->text(QAccessible::Value), "Empty");

    // The same interface pointer is kept through the selection and the edit below, so its answers
    // have to follow the live state instead of a copy made when it was first asked for.
    QAccessibleInterface* cell = named("Row 4, Column C");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Value), "12.00, Low confidence, Recovered");
    EXPECT_EQ(cell->text(QAccessible::Help), "Double-click, press F2, or type to edit");
    EXPECT_EQ(cell->parent(), table);
    // Index and child must agree both ways, and the point at the centre of the cell's own
    // rectangle must lead back to the same cell.
    EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
    EXPECT_EQ(table->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    EXPECT_FALSE(cell->state().selected);

    click(ref(3, 2));
    EXPECT_TRUE(cell->state().selected);
    sendKey(grid.get(), Qt::Key_F2);
    ASSERT_TRUE(ws().editingCell());
    grid->editor()->setText("13.00");
    // During an edit the value is the text in the editor, before anything is committed, and the
    // hint changes from how to start to how to finish.
    EXPECT_EQ(cell->text(QAccessible::Value), "13.00");
    EXPECT_EQ(cell->text(QAccessible::Help),
              "Editing cell value. Press Return to save or Escape to cancel");
}

// Drags the right edge of column 1 in the band above the table, first far to the left and then far
// to the right, and double-clicks it to go back to the automatic width.
TEST_F(GridFixture, ColumnBandDragsAndRestores) {
    ws().setColumnWidth(view.first, 1, 120);
    const int edge = *grid->columnEdge(view.first, 1);
    const int y = TableGrid::bandHeight / 2;
    // Pressing 2 pixels beside the edge still takes hold of it. The distances below count from
    // this point, not from the edge itself.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(edge - 2, y));
    // The pointer is now 100 to the left of the press. 120 - 100 would give 20, which is held at
    // the least width of 48.
    QMouseEvent move(QEvent::MouseMove, QPointF(edge - 102, y), QPointF(edge - 102, y),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &move);
    EXPECT_DOUBLE_EQ(ws().columnWidths().at(view.first).at(1), 48);
    // The pointer is now 500 to the right of the press, and 120 + 500 gives 620. The width is
    // worked out from where the drag began, so the earlier stop at 48 leaves no offset. The cap of
    // 280 on automatic widths doesn't bind a drag.
    QMouseEvent far(QEvent::MouseMove, QPointF(edge + 498, y), QPointF(edge + 498, y), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(grid->viewport(), &far);
    EXPECT_DOUBLE_EQ(ws().columnWidths().at(view.first).at(1), 620);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(edge + 498, y));

    // The edge moved with the drag, so its place is asked for again before the double-click.
    const int restored = *grid->columnEdge(view.first, 1);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(restored - 2, y));
    // Restoring removes the column's stored width instead of storing the automatic one. The
    // table's own entry stays, now empty, and at() relies on that.
    EXPECT_TRUE(ws().columnWidths().at(view.first).empty());
    const QFontMetricsF metrics(DesignTokens::font(DesignTokens::Font::cellHeaderFont));
    // The automatic width is the text width rounded up plus 22, kept within 48 and 280: a text 10
    // wide gives 32 and so 48, one 300 wide gives 322 and so 280.
    const double expected = std::clamp(
        std::ceil(metrics.horizontalAdvance(QStringLiteral("Details"))) + 22, 48.0, 280.0);
    const QFontMetricsF body(DesignTokens::font(DesignTokens::Font::cellFont));
    const double bodyWidth =
        std::clamp(std::ceil(std::max({body.horizontalAdvance(QStringLiteral("Coffee")),
                                       body.horizontalAdvance(QStringLiteral("Books")),
                                       metrics.horizontalAdvance(QStringLiteral("Details"))})) +
                       22,
                   48.0, 280.0);
    EXPECT_DOUBLE_EQ(grid->widths(view.first)[1], std::max(expected, bodyWidth));
}

// ------------------------------------------------------------------ marks

QColor pixelAt(const QImage& image, QPointF point) {
    // The cast cuts the fraction off, so the point (59.5, 3.5) reads pixel (59, 3).
    return image.pixelColor(static_cast<int>(point.x()), static_cast<int>(point.y()));
}

// Adds up the differences of the three channels and ignores alpha. Differences of 10, 20 and 10
// make 40 and still pass with the default tolerance; 41 fails.
bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <=
           tolerance;
}

// One row of the table of states: state and differentiate are the input, and the five flags after
// them say which marks must be found in the picture.
struct MarkCase {
    const char* name;
    // A set of bits: 1 is low confidence, 2 recovered, 4 edited and 8 filled, so 3 is low
    // confidence and recovered together.
    std::int64_t state;
    // When set, marks must differ by shape as well as colour: the triangle gains a black mark and
    // the blue dot gives way to a pencil.
    bool differentiate;
    bool triangle;
    bool blackMark;
    bool purple;
    bool dot;
    bool pencil;
};

class MarkPixels : public ::testing::TestWithParam<MarkCase> {};

// Draws the marks alone on a white 60 x 24 image and samples fixed points: the right corner for
// the triangle and purple glyph, the left corner for the dot and pencil.
TEST_P(MarkPixels, DrawsTheMarksOfTheState) {
    const MarkCase& c = GetParam();
    QImage image(60, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF cell(0, 0, 60, 24);
    const QPalette palette;
    drawCellMarks(painter, cell, CellState{c.state}, c.differentiate, palette, Qt::white);
    // The painter must be finished before the image's pixels are read.
    painter.end();
    // Gives the expected colour after the same kind of adjustment for contrast on white; the raw
    // token colour could be too far from what is painted.
    const auto ink = [&palette](DesignTokens::Colour token) {
        return DesignTokens::readableInk(DesignTokens::colour(token, palette), Qt::white,
                                         DesignTokens::minimumSymbolContrast);
    };
    const QColor orange = ink(DesignTokens::Colour::markLowConfidence);
    const QColor purple = ink(DesignTokens::Colour::markRecovered);
    const QColor blue = ink(DesignTokens::Colour::markEdited);
    EXPECT_EQ(near(pixelAt(image, {59.5, 3.5}), orange), c.triangle) << "triangle";
    EXPECT_EQ(pixelAt(image, {58.5, 1.5}).lightness() < 60, c.blackMark) << "black mark";
    // The purple glyph isn't tested at one point: any pixel in the 10 x 10 corner that comes close
    // to purple counts as a find.
    bool anyPurple = false;
    for (int x = 50; x < 60; ++x)
        for (int y = 0; y < 10; ++y)
            anyPurple = anyPurple || near(image.pixelColor(x, y), purple, 80);
    EXPECT_EQ(anyPurple, c.purple) << "purple glyph";
    EXPECT_EQ(near(pixelAt(image, {4, 4}), blue, 60), c.dot) << "dot";
    // The dot is blue at this pixel as well, so the pencil is looked for only in cases that expect
    // no dot.
    EXPECT_EQ(near(pixelAt(image, {5.5, 5.5}), blue, 120) && !c.dot, c.pencil) << "pencil";
    // Plain and filled cells carry no mark at all, which is checked on every pixel and not just at
    // the sampled points.
    if (c.state == 0 || c.state == 8) {
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 24; ++y)
                ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white));
    }
}

// For state 3 the triangle takes the corner and the purple glyph is left out. For state 6 the
// marks sit in opposite corners, so both show. The last argument names each test after its row, so
// the names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, MarkPixels,
    ::testing::Values(MarkCase{"plain", 0, false, false, false, false, false, false},
                      MarkCase{"low", 1, false, true, false, false, false, false},
                      MarkCase{"lowPlain", 1, true, true, true, false, false, false},
                      MarkCase{"recovered", 2, false, false, false, true, false, false},
                      MarkCase{"edited", 4, false, false, false, false, true, false},
                      MarkCase{"editedPlain", 4, true, false, false, false, false, true},
                      MarkCase{"filled", 8, false, false, false, false, false, false},
                      MarkCase{"lowRecovered", 3, false, true, false, false, false, false},
                      MarkCase{"recoveredEdited", 6, false, false, false, true, true, false},
                      MarkCase{"recoveredEditedPlain", 6, true, false, false, true, false, true}),
    [](const ::testing::TestParamInfo<MarkCase>& value) { return std::string(value.param.name); });

// A cell's marks are symbols: each reads at 3:1 on the cell's own colour (its
// tint over the base, or the selection's), in the toolkit's light palette and
// in a dark one. The darkest (in the dark, lightest) pixel of the mark counts.
TEST(CellMarkContrast, EachMarkReadsOnItsCellInLightAndDark) {
    struct Case {
        const char* name;
        std::int64_t state;
        bool selected;
        QRect mark; // where the mark is drawn in a 60 x 24 cell
    };
    // Covers x 54 to 59 and y 0 to 5. QRect's right() and bottom() are the last pixels inside,
    // which is why the loops below run up to and including them.
    const QRect corner(54, 0, 6, 6);
    const QRect dot(2, 2, 4, 4);
    const Case cases[] = {
        {"low", 1, false, corner},
        {"lowSelected", 1, true, corner},
        {"lowRecovered", 3, false, corner},
        {"lowEdited", 5, false, corner},
        {"recovered", 2, false, QRect(52, 1, 8, 8)},
        {"edited", 4, false, dot},
    };
    for (const QPalette& palette : {QPalette(), testing::darkPalette()})
        for (const Case& c : cases) {
            const bool dark = DesignTokens::isDark(palette);
            SCOPED_TRACE(::testing::Message() << c.name << " dark " << dark);
            const QColor base = palette.color(QPalette::Active, QPalette::Base);
            QColor fill = DesignTokens::cellTint(dark, CellState{c.state});
            // In a selected cell the highlight at 18 % takes the place of the state's tint; the
            // two aren't laid over each other.
            if (c.selected) {
                fill = palette.color(QPalette::Active, QPalette::Highlight);
                fill.setAlphaF(0.18f);
            }
            // Blends the fill into the base and drops the alpha, because the contrast has to be
            // measured against the opaque colour that is really seen.
            const QColor ground(DesignTokens::over(fill, base).rgb());
            QImage image(60, 24, QImage::Format_ARGB32);
            image.fill(ground);
            QPainter painter(&image);
            drawCellMarks(painter, QRectF(0, 0, 60, 24), CellState{c.state}, false, palette,
                          ground);
            painter.end();
            // A ratio of 1 means two equal colours, so a mark that wasn't drawn stays at 1 and
            // fails. Smoothed edge pixels are mixed with the ground, so they can't speak for the
            // mark's own colour.
            double best = 1;
            for (int y = c.mark.top(); y <= c.mark.bottom(); ++y)
                for (int x = c.mark.left(); x <= c.mark.right(); ++x)
                    best =
                        std::max(best, DesignTokens::contrastRatio(image.pixelColor(x, y), ground));
            EXPECT_GE(best, DesignTokens::minimumSymbolContrast);
        }
}

TEST_F(GridFixture, TintsHeadersAndFilterDimming) {
    ws().setShowAllTables(false);
    // Taken before the filter is set, as the picture that the dimmed one is compared with further
    // down.
    const QImage plain = grid->viewport()->grab().toImage();
    const auto low = *grid->cellRect(ref(1, 1));
    const auto header = *grid->cellRect(ref(0, 1));
    const QPoint lowPoint(low.center().x(), low.bottom() - 3);
    const QColor tint = DesignTokens::cellTint(false, CellState::lowConfidence);
    const QColor base = grid->palette().color(QPalette::Base);
    const double alpha = static_cast<double>(tint.alphaF());
    // Works out one channel of the tint laid over the base. With an alpha of 0.25, 200 under 100
    // gives 150 + 25 = 175. The result is cut to a whole number, so the comparison allows a small
    // tolerance.
    auto mix = [alpha](int under, int over) {
        return static_cast<int>(under * (1 - alpha) + over * alpha);
    };
    const QColor blended(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                         mix(base.blue(), tint.blue()));
    EXPECT_TRUE(near(plain.pixelColor(QPoint(low.left() + 3, low.bottom() - 3)), blended, 12));
    // Header cells carry no marks: the top-trailing corner is not orange.
    const QColor orange =
        DesignTokens::colour(DesignTokens::Colour::markLowConfidence, grid->palette());
    EXPECT_FALSE(near(plain.pixelColor(QPoint(header.right() - 2, header.top() + 1)), orange));
    // With the filter on low confidence, a recovered cell is drawn at 35 %.
    const auto recovered = *grid->cellRect(ref(1, 2));
    const QPoint purpleCorner(recovered.right() - 4, recovered.top() + 2);
    ws().setIssueFilter(CellState::lowConfidence);
    const QImage filtered = grid->viewport()->grab().toImage();
    // On the light base, fading the mark lets more of the background through, so the same pixel
    // must turn lighter.
    EXPECT_GT(filtered.pixelColor(purpleCorner).lightness(),
              plain.pixelColor(purpleCorner).lightness());
    // The low confidence cell matches the filter, so it must look the same as before.
    EXPECT_TRUE(near(filtered.pixelColor(lowPoint), plain.pixelColor(lowPoint), 6));
}

} // namespace
} // namespace vx
