// The window's texts and pieces: captions, chips and banners, the status bar
// and badge, panel, toolbar and stage, the review bar, the cell actions and
// the toast.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "../DarkPalette.h"
#include "DocumentViewFixtures.h"
#include "app/common/DesignTokens.h"
#include "app/documentview/CellActions.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/documentview/Panes.h"
#include "app/documentview/TableGrid.h"
#include "app/documentview/ViewTexts.h"

namespace vx {
namespace {

using testing::ViewWorld;

// A table with just an id and its zero-based page indexes. It has no rows, so a test that needs a
// row or column count fills them in itself.
ExtractedTable tableOnPages(std::vector<int> pages) {
    ExtractedTable table;
    table.id = Uuid::random();
    table.pages = std::move(pages);
    return table;
}

TEST(ViewTexts, CellAccessibleTexts) {
    // Row and column come in as zero-based indexes. Columns 0 to 25 take the letters A to Z, so 26
    // is the first with two letters, AA.
    EXPECT_EQ(cellAccessibleLabel(0, 1, true), "Header row 1, Column B");
    EXPECT_EQ(cellAccessibleLabel(2, 26, false), "Row 3, Column AA");
    // The text is trimmed before the marks are added, and text of nothing but white space reads as
    // Empty. The marks follow an order of their own: a cell both edited and of low confidence
    // names the low confidence first.
    EXPECT_EQ(cellAccessibleValue(" 12.50 \n", CellState::recovered | CellState::filledDown),
              "12.50, Recovered, Carried down");
    EXPECT_EQ(cellAccessibleValue(" \t", CellState::edited | CellState::lowConfidence),
              "Empty, Low confidence, Edited");
    EXPECT_EQ(cellAccessibleValue("", CellState()), "Empty");
}

TEST(ViewTexts, ChipsCaptionsAndBanners) {
    // Both numbers are shown one higher than the indexes passed. A span names just its first and
    // last page, so {4, 6, 7} gives p5–8 with no sign of the gap at index 5, and a table without
    // pages falls back to p1.
    EXPECT_EQ(chipLabel(4, tableOnPages({4})), "Table 5 · p5");
    EXPECT_EQ(chipLabel(0, tableOnPages({4, 5})), "Table 1 · p5\u20136");
    EXPECT_EQ(chipLabel(0, tableOnPages({4, 6, 7})), "Table 1 · p5\u20138");
    EXPECT_EQ(chipLabel(0, tableOnPages({})), "Table 1 · p1");
    EXPECT_EQ(reviewNoticeText(1), "1 cell needs a quick check");
    EXPECT_EQ(reviewNoticeText(4), "4 cells need a quick check");
    EXPECT_EQ(filterBannerText(CellState::edited, 1), "Showing edited by you · 1 cell");
    // The value 3 joins two marks, low confidence (1) and recovered (2). A single mark is named in
    // the banner, a mixture is called flagged cells.
    EXPECT_EQ(filterBannerText(CellState{3}, 2), "Showing flagged cells · 2 cells");
    EXPECT_EQ(cellReference(2, 1), "B3");
    EXPECT_EQ(cellReference(0, 26), "AA1");
    PageReport scanned;
    scanned.page = 1;
    scanned.route = "ocr-tesseract";
    // The report counts because its page equals the index asked for, 1, which the label shows as
    // page 2. With a page count of 0 the label still reads 1 of 1.
    EXPECT_EQ(stagePageLabel(1, 5, {scanned}), "Page 2 of 5 · OCR");
    EXPECT_EQ(stagePageLabel(0, 0, {}), "Page 1 of 1");

    Document document;
    document.documentType = DocumentType::bankStatement;
    Page page;
    document.pages = {page, page, page};
    ExtractedTable a = tableOnPages({0});
    ExtractedTable b = tableOnPages({1, 2});
    // The caption takes its counts from these rows: 41 of them with 5 cells each. The table's
    // place, 2 of 3, runs across the pages of the document, as table a on the page before counts
    // first.
    b.rows.assign(41, std::vector<Cell>(5));
    ExtractedTable c = tableOnPages({2});
    document.pages[0].tables = {a};
    document.pages[1].tables = {b, c};
    EXPECT_EQ(tableCaption(document, b), "Table 2 of 3 · 41 rows × 5 columns · pages 2\u20133");
    EXPECT_EQ(tableCaption(document, std::nullopt), "No tables");
    EXPECT_EQ(documentSubtitle(document, 5), "Bank statement · 3 pages · 3 tables · 5 to check");
    Document single;
    single.pages = {page};
    single.pages[0].tables = {a};
    // With nothing to check the last part is left out altogether, and a document without a type is
    // called just Document.
    EXPECT_EQ(documentSubtitle(single, 0), "Document · 1 page · 1 table");
}

// The counts of clean and low cells, with the percentage and the ring colour that they must lead
// to.
struct BadgeCase {
    const char* name;
    int clean;
    int low;
    int percent;
    RingColour ring;
};

class BadgeFigures : public ::testing::TestWithParam<BadgeCase> {};

// The non-empty count is the sum of the clean and low cells, so the clean count must come back out
// by subtraction. The ring is chosen from the fraction, not from the whole percentage shown.
TEST_P(BadgeFigures, CountsPercentAndRing) {
    const BadgeCase& c = GetParam();
    ReadCounts counts;
    counts.nonEmpty = c.clean + c.low;
    counts.low = c.low;
    EXPECT_EQ(counts.clean(), c.clean);
    EXPECT_EQ(counts.percent(), c.percent);
    EXPECT_EQ(ringColour(counts.fraction()), c.ring);
}

// Both limits belong to the better colour: 98 of 100 is already green and 90 of 100 already
// secondary, while 89 of 100 is orange. 999 of 1000 is 99.9 percent and must show 99, since 100
// would hide the one low cell. A table without filled cells must not divide by zero and counts as
// 100 percent, green.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadgeFigures,
    ::testing::Values(BadgeCase{"exactly98", 98, 2, 98, RingColour::green},
                      BadgeCase{"exactly90", 90, 10, 90, RingColour::secondary},
                      BadgeCase{"below90", 89, 11, 89, RingColour::orange},
                      BadgeCase{"fiftyEight", 58, 42, 58, RingColour::orange},
                      BadgeCase{"neverRoundedUp", 999, 1, 99, RingColour::green},
                      BadgeCase{"noCells", 0, 0, 100, RingColour::green}),
    [](const ::testing::TestParamInfo<BadgeCase>& value) { return std::string(value.param.name); });

// The bar is built once and then follows the workspace: each selection below must reach its texts
// without a call to the bar itself.
TEST(StatusBar, ReferenceValueProvenanceAndHint) {
    ViewWorld view;
    auto& ws = *view.workspace;
    StatusBar bar(view.workspace);
    EXPECT_EQ(bar.reference(), QStringLiteral("Click a cell to see where it came from"));
    EXPECT_FALSE(bar.hint().isEmpty());
    ws.selectCell(view.first, CellRef{view.first, 2, 0});
    EXPECT_EQ(bar.reference(), QStringLiteral("A3"));
    // The fixture leaves this cell blank, so the value is a word in place of an empty space.
    ws.selectCell(view.first, CellRef{view.first, 3, 1});
    EXPECT_EQ(bar.value(), QStringLiteral("Empty"));
    // The fixture does not replace this cell, so it keeps the text layer as its source. The page
    // index 0 is shown as page 1.
    ws.selectCell(view.first, CellRef{view.first, 4, 0});
    EXPECT_EQ(bar.provenance(), QStringLiteral("· Text layer · page 1 · High (0.95)"));
    EXPECT_FALSE(bar.provenanceIsOrange());
    // This cell was read by OCR at a confidence of 0.1, which turns the provenance orange.
    ws.selectCell(view.first, CellRef{view.first, 1, 1});
    EXPECT_TRUE(bar.provenanceIsOrange());
    // Row 9 and column 9 lie outside the table of five rows and three columns. The bar must then
    // read as if nothing were selected.
    ws.selectCell(view.first, CellRef{view.first, 9, 9});
    EXPECT_EQ(bar.reference(), QStringLiteral("Click a cell to see where it came from"));
}

TEST(TablesPane, ChipsBannersAndFollowingThePage) {
    ViewWorld view;
    auto& ws = *view.workspace;
    ws.selectCell(view.first, std::nullopt);
    TablesPane pane(view.workspace);
    const auto chips = pane.chipTexts();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_TRUE(chips[0].startsWith(QStringLiteral("Table 1 · p1")));
    EXPECT_TRUE(chips[1].startsWith(QStringLiteral("Table 2 · p2")));
    EXPECT_TRUE(pane.bannerText().endsWith(QStringLiteral("need a quick check")));
    // The two edited cells are Rent, which has only that mark, and 40.00, which is recovered as
    // well. A cell with several marks therefore passes the filter when one of them matches.
    ws.setIssueFilter(CellState::edited);
    EXPECT_EQ(pane.bannerText(), QStringLiteral("Showing edited by you · 2 cells"));
    // 5 is low confidence (1) with edited (4), a mixture again, so the banner uses the general
    // wording.
    ws.setIssueFilter(CellState{5});
    EXPECT_TRUE(pane.bannerText().startsWith(QStringLiteral("Showing flagged cells")));
    ws.setIssueFilter(std::nullopt);
    // Index 1 is the page of the second table, so the selected table must follow the page.
    ws.pageDidChange(1);
    EXPECT_EQ(ws.selectedTable(), view.second);
}

TEST(TablesPane, FollowingThePageAndEscapeLeaveTheCellAndTheViewerAlone) {
    ViewWorld view;
    auto& ws = *view.workspace;
    const CellRef cell{view.first, 1, 1};
    view.world.advance(1); // the flagged table's review opens by itself
    ws.finishReview();
    ws.selectCell(view.first, cell);
    view.world.advance(1);
    view.world.advance(1); // the viewer's own scroll has settled
    TablesPane pane(view.workspace);
    // The count is taken after the earlier moves have settled, so a rise from here on can only
    // come from the page change below.
    const int reveals = view.world.reveals;
    ws.pageDidChange(1); // the user scrolled the viewer to the second table's page
    view.world.advance(1);
    EXPECT_EQ(ws.selectedTable(), view.second);
    // The selected table and the selected cell part here: the table is now the second one, while
    // the cell is still the one in the first table.
    EXPECT_EQ(ws.selectedCell(), cell);
    EXPECT_EQ(view.world.reveals, reveals);
    // Selecting a cell may itself move the viewer. The clock is advanced before the count is read,
    // so that such a move is not blamed on Escape.
    ws.selectCell(view.second, CellRef{view.second, 1, 1});
    view.world.advance(1);
    const int before = view.world.reveals;
    // Escape goes straight to the grid. It must drop the cell, and the viewer must stay where it
    // is even after the clock has moved on.
    testing::sendKey(pane.grid(), Qt::Key_Escape);
    view.world.advance(1);
    EXPECT_FALSE(ws.selectedCell());
    EXPECT_EQ(view.world.reveals, before);
}

TEST(TablesPane, TheGridTakesFocusDrawsItsRingAndRevealsAKeyboardCellAfterLayout) {
    ViewWorld view;
    auto& ws = *view.workspace;
    const CellRef cell{view.first, 4, 2};
    ws.selectCell(view.first, cell); // as Next Issue does from another tab
    // The cell and its keyboard flag are set before the pane exists, so the pane has to act on a
    // state it finds and not on a change it is told of.
    ws.setSelectionFromKeyboard(true);
    TablesPane pane(view.workspace);
    pane.resize(500, 220);
    pane.show();
    QApplication::setActiveWindow(&pane);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    TableGrid* grid = pane.grid();
    EXPECT_TRUE(grid->hasFocus());
    QApplication::processEvents();
    // The flag is used up once the cell has been revealed. Left set, it would make a later
    // selection count as one from the keyboard.
    EXPECT_FALSE(ws.selectionFromKeyboard());
    const auto rect = grid->cellRect(cell);
    ASSERT_TRUE(rect);
    EXPECT_GE(rect->top(), TableGrid::bandHeight + TableGrid::rowHeight); // not under the header
    EXPECT_LE(rect->bottom(), grid->viewport()->height());
    // The ring runs along the viewport's edge while the grid has focus.
    const QPoint edge(grid->viewport()->width() / 2, 2);
    // The same pixel, two below the top edge and halfway across, is taken with and without focus.
    // Only the focus changes between the two pictures, so a difference in colour is the ring.
    const QColor focused = grid->viewport()->grab().toImage().pixelColor(edge);
    grid->clearFocus();
    const QColor plain = grid->viewport()->grab().toImage().pixelColor(edge);
    EXPECT_NE(focused, plain);
}

// The ring of the confidence badge is a symbol on the badge's capsule: its
// strongest pixel reads 3:1 on the capsule for a clean and a flagged table,
// in the toolkit's light palette and in a dark one.
TEST(ConfidenceBadge, TheRingReadsOnItsCapsuleInLightAndDark) {
    ViewWorld view;
    ConfidenceBadge badge(view.workspace);
    for (const QPalette& palette : {QPalette(), testing::darkPalette()})
        for (const Uuid& table : {view.first, view.second}) {
            view.workspace->selectCell(table, std::nullopt);
            badge.setPalette(palette);
            badge.refresh();
            // The width stays as the refresh left it and only the height is fixed, since the
            // columns scanned below are counted from the left edge.
            badge.resize(badge.width(), 22);
            const QImage image = badge.grab().toImage();
            // Column 4 lies to the left of the columns 7 to 20 searched for the ring, so it gives
            // the plain colour of the capsule.
            const QColor capsule = image.pixelColor(4, image.height() / 2);
            // 1 is the lowest contrast there is, that of two equal colours, so a ring that is not
            // drawn at all fails the check.
            double best = 1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 7; x < 21; ++x)
                    best = std::max(best,
                                    DesignTokens::contrastRatio(image.pixelColor(x, y), capsule));
            SCOPED_TRACE(::testing::Message() << "dark " << DesignTokens::isDark(palette) << " "
                                              << badge.percentText().toStdString());
            EXPECT_GE(best, DesignTokens::minimumSymbolContrast);
        }
}

TEST(TablesPane, ChipsMarkTheFlaggedTableAndTintTheCurrentOne) {
    ViewWorld view;
    view.workspace->selectCell(view.first, std::nullopt);
    TablesPane pane(view.workspace);
    const auto chips = pane.chips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0]->text(), "Table 1 \u00B7 p1");
    EXPECT_FALSE(chips[0]->needsReview());
    EXPECT_TRUE(chips[1]->needsReview());
    EXPECT_TRUE(chips[0]->isChecked());
    EXPECT_FALSE(chips[1]->isChecked());
    // The search below asks for exactly this colour. Pixels blended at the edge of the symbol do
    // not count, so at least one must be covered in full.
    const QColor orange = DesignTokens::colour(DesignTokens::Colour::warningSymbol);
    const auto hasOrange = [&](TableChip* chip) {
        // The pane is not shown in this test, so the chip is given its preferred size by hand
        // before its picture is taken.
        chip->resize(chip->sizeHint());
        const QImage image = chip->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == orange)
                    return true;
        return false;
    };
    EXPECT_FALSE(hasOrange(chips[0]));
    EXPECT_TRUE(hasOrange(chips[1]));
    chips[0]->resize(chips[0]->sizeHint());
    const QPoint inside(chips[0]->width() - 6, chips[0]->height() / 2);
    const QColor current = chips[0]->grab().toImage().pixelColor(inside);
    // Only the checked state changes between the two pictures, so a new colour at this point near
    // the right edge shows that the tint belongs to the current chip.
    chips[0]->setChecked(false);
    EXPECT_NE(chips[0]->grab().toImage().pixelColor(inside), current);
}

// A strip too short for nine chips keeps every chip whole and scrolls: each
// step to the next table, as Ctrl+] takes it, brings the current chip into view.
TEST(TablesPane, TheCurrentChipOfALongStripIsScrolledIntoView) {
    testing::TestWorld world;
    std::vector<Page> pages;
    for (int index = 0; index < 9; ++index) {
        Page page = testing::pageAt(index);
        // The tables at 0, 3 and 6 are flagged, so the strip mixes chips with and without the
        // review mark.
        page.tables = {testing::gridTable(page, {{"Date", "Amount"}, {"01/05", "3.50"}}, {}, 1,
                                          index % 3 == 0)};
        pages.push_back(std::move(page));
    }
    auto workspace = world.open(testing::recordOf(pages));
    TablesPane pane(workspace);
    pane.resize(420, 400);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    workspace->selectCell(workspace->tablesInOrder().front()->id, std::nullopt);
    // Tells whether the checked chip lies wholly inside the part of the strip on show. The chip's
    // parent is the strip's content and the parent of that is the viewport, so another layer in
    // between would make this measure the wrong widget. With no chip checked the answer is false.
    const auto inView = [&pane] {
        for (TableChip* chip : pane.chips())
            if (chip->isChecked()) {
                const QWidget* viewport = chip->parentWidget()->parentWidget();
                const QRect shown(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
                return viewport->rect().contains(shown);
            }
        return false;
    };
    // Each round checks the current chip first and steps afterwards. Eight steps lead from the
    // first table to the ninth, so the ninth step has nowhere to go and must stay on the last
    // table, as the check after the loop shows.
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE(step);
        QApplication::processEvents();
        const auto chips = pane.chips();
        ASSERT_EQ(chips.size(), 9u);
        // A chip narrower than its size hint would have been squeezed to fit, and the strip must
        // scroll instead.
        for (TableChip* chip : chips)
            EXPECT_EQ(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
        EXPECT_TRUE(inView());
        workspace->stepTable(1);
    }
    EXPECT_TRUE(pane.chips().back()->isChecked());
}

TEST(TablesPane, NoNoticeDuringAReview) {
    ViewWorld view;
    auto& ws = *view.workspace;
    TablesPane pane(view.workspace);
    // The pane already exists when the review begins, so it has to swap its banner for the review
    // bar while it is running.
    ws.beginReview(view.second);
    ASSERT_TRUE(ws.isReviewing());
    EXPECT_FALSE(pane.bannerShown());
    EXPECT_EQ(pane.reviewBar()->title(), QStringLiteral("Reviewing Table 2"));
    // The click goes to the bar and the result is read from the workspace, which holds the chosen
    // tool.
    pane.reviewBar()->toolButton(ReviewTool::addRow)->click();
    EXPECT_EQ(ws.reviewTool(), ReviewTool::addRow);
    EXPECT_TRUE(pane.reviewBar()->rereadButton()->isEnabled());
    const auto help = ReviewBar::helpRows();
    ASSERT_EQ(help.size(), 7u);
    EXPECT_EQ(help[0], std::make_pair(QStringLiteral("Drag"), QStringLiteral("Move a line")));
    EXPECT_EQ(help[4],
              std::make_pair(QStringLiteral("Row number"), QStringLiteral("Toggle header rows")));
    // The key is built in the same way as in the help, because its native text can differ from one
    // platform to another.
    EXPECT_EQ(
        help[5],
        std::make_pair(QKeySequence(QStringLiteral("Ctrl+Z")).toString(QKeySequence::NativeText),
                       QStringLiteral("Undo a change")));
    // Done must end the review in the workspace, not just hide the bar.
    pane.reviewBar()->doneButton()->click();
    EXPECT_FALSE(ws.isReviewing());
}

// However narrow the panel, the review bar's title and buttons are whole and
// inside the bar: the re-read button first gives up its label for its symbol
// (its name stays), then the buttons move to a second line.
TEST(TablesPane, TheReviewBarFitsANarrowPanel) {
    ViewWorld view;
    TablesPane pane(view.workspace);
    view.workspace->beginReview(view.second);
    pane.show();
    ReviewBar* bar = pane.reviewBar();
    QPushButton* reread = bar->rereadButton();
    for (int width : {300, 420, 1000}) {
        pane.resize(width, 500);
        QApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_EQ(reread->accessibleName(), "Re-read empty cells");
        for (QWidget* part :
             {static_cast<QWidget*>(bar->titleLabel()), static_cast<QWidget*>(reread),
              static_cast<QWidget*>(bar->doneButton())}) {
            // A part at least as wide as its size hint is not cut off. The second check maps its
            // right edge into the bar, as a whole button could still stick out of it.
            EXPECT_GE(part->width(), part->sizeHint().width());
            EXPECT_LE(part->mapTo(bar, QPoint(part->width(), 0)).x(), bar->width());
        }
        // The button counts as being on a second line only when it sits more than 10 pixels below
        // the title, so that a small difference in vertical alignment on one line is not taken for
        // a second one.
        const bool twoLines = bar->doneButton()->mapTo(bar, QPoint()).y() >
                              bar->titleLabel()->mapTo(bar, QPoint()).y() + 10;
        if (width != 420) { // there either way, as the fonts allow
            EXPECT_EQ(twoLines, width == 300);
            // The label is there at both ends: at 1000 one line has room for all the parts, and at
            // 300 the buttons have moved down and have room again.
            EXPECT_EQ(reread->text(), "Re-read empty cells");
        }
    }
}

TEST(DocumentWorkspaceView, PanelToolbarAndStage) {
    ViewWorld view;
    auto& ws = *view.workspace;
    QUndoStack undo;
    ws.setUndoStack(&undo);
    DocumentWorkspaceView window(view.workspace);
    ws.selectCell(view.second, std::nullopt);
    // The number to check is taken from the workspace, so the subtitle and the issue list must
    // agree whatever cells the fixture holds.
    EXPECT_EQ(window.subtitle(),
              QStringLiteral("Bank statement · 2 pages · 2 tables · ") +
                  QString::number(ws.issueCells(allTables(ws.item().document)).size()) +
                  QStringLiteral(" to check"));
    EXPECT_TRUE(window.windowTitleText().startsWith(QStringLiteral("statement.pdf \u2014 ")));
    // The help texts quote keys that reach the window on this desktop.
    QStringList helps;
    for (auto* button : window.findChildren<QAbstractButton*>())
        helps << button->toolTip();
    EXPECT_TRUE(helps.contains(QStringLiteral("Page thumbnails (F9)")));
    EXPECT_TRUE(helps.filter(QStringLiteral("Text (Alt+2)")).size() >= 2)
        << helps.join('|').toStdString();
    // The Statement tab is offered only with transactions.
    const bool transactions = !ws.statementAnalysis(std::nullopt).summary.transactions.empty();
    // Whether the Statement tab is there depends on the analysis of the generated tables, so the
    // count is two tabs, or three with transactions.
    EXPECT_EQ(window.panel()->availableTabs().size(), transactions ? 3u : 2u);
    EXPECT_EQ(window.panel()->tableCaption(),
              QStringLiteral("Table 2 of 2 · 3 rows × 2 columns · page 2"));
    EXPECT_EQ(window.toolbar()->pageCounter(), QStringLiteral("1 of 2"));
    // The signal is sent by hand in place of opening the menu, so the sections can be read without
    // a popup that would wait for the user.
    window.toolbar()->exportMenu()->menu()->aboutToShow();
    const auto sections = window.toolbar()->exportSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0], QStringLiteral("Current Table (Table 2)"));
    EXPECT_EQ(sections[1], QStringLiteral("All Tables (2)"));
    window.toolbar()->copyCurrentTable();
    // The copy offers the table in two formats: plain text for a program that knows nothing else,
    // and tab-separated values for a spreadsheet. The toast counts all three rows, the header row
    // among them.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/plain")));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/tab-separated-values")));
    EXPECT_EQ(ws.toast(),
              "Copied 3 rows × 2 columns · paste into LibreOffice Calc or another spreadsheet");
    // No original: the notice, the caption from the record's pages.
    EXPECT_NE(window.stage()->notice(), nullptr);
    EXPECT_EQ(window.stage()->pageLabel(), QStringLiteral("Page 1 of 2"));
}

// In the room a 1600-pixel window leaves beside the sidebar and the list, the
// panel shows its caption and the review's instruction whole and leaves the
// Statement tab's description column room for a line of words; narrower, the
// caption drops whole parts and keeps the table's place.
TEST(DocumentWorkspaceView, ThePanelKeepsItsTextsWholeInALargeWindow) {
    ViewWorld view;
    DocumentWorkspaceView window(view.workspace);
    view.workspace->selectCell(view.second, std::nullopt);
    view.workspace->beginReview(view.second);
    window.resize(1085, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    ResultsPanel* panel = window.panel();
    const QString caption = panel->tableCaption();
    EXPECT_EQ(panel->shownCaption().toStdString(), caption.toStdString());

    // The Statement tab's gutter, date, amount and balance columns and their insets.
    const int fixedColumns = 40 + 96 + 96 + 96 + 16;
    const QFontMetrics body(DesignTokens::font(DesignTokens::Font::cellFont));
    // The fixed columns and insets add up to 344 pixels. What the panel has beyond that must hold
    // 32 characters of average width in the cell font.
    EXPECT_GE(panel->width() - fixedColumns, 32 * body.averageCharWidth()) << panel->width();

    // The content is taken as it stands in the panel, and the cast gives null if another tab than
    // the tables is on show.
    auto* pane = qobject_cast<TablesPane*>(panel->content());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->reviewBar(), nullptr);
    const QLabel* instruction = pane->reviewBar()->instruction();
    EXPECT_TRUE(instruction->text().endsWith("nothing is invented."));
    // The text is laid out again at the label's real width, with 10000 pixels of height as good as
    // no limit. The height that comes back is what the wrapped text needs, and a label lower than
    // that would cut off its last lines.
    const QRect needed = instruction->fontMetrics().boundingRect(
        QRect(0, 0, instruction->width(), 10000), Qt::TextWordWrap, instruction->text());
    EXPECT_LE(needed.height(), instruction->height());
    EXPECT_LE(instruction->mapTo(panel, QPoint(instruction->width(), 0)).x(), panel->width());

    // Narrower, the caption gives up whole parts from its end and keeps the
    // table's place; the whole caption is its tool tip.
    window.setSizes({window.width() - 420, 420});
    QApplication::processEvents();
    const QString shown = panel->shownCaption();
    // 0x2026 is the ellipsis. The caption must get shorter by leaving parts out, not by being cut
    // within a word.
    EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_NE(shown, caption);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Table 2 of 2"))) << shown.toStdString();
    // What was left out must begin with the separator, which proves that the cut fell between two
    // parts. "Table 2 of 2" passes, and so does the caption with only its page part missing, but
    // "Table 2 of 2 · 3 rows" does not.
    EXPECT_TRUE(caption.startsWith(shown) &&
                caption.mid(shown.size()).startsWith(QStringLiteral(" · ")))
        << shown.toStdString();
    const auto labels = panel->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&caption](const QLabel* label) {
        return label->toolTip() == caption;
    }));
}

TEST(DocumentWorkspaceView, TheStatementPaneIsMadeOnceAndKeptHiddenBehindOtherTabs) {
    ViewWorld view;
    auto& ws = *view.workspace;
    int made = 0;
    QWidget* statement = nullptr;
    // The window is handed a maker for the pane. It counts its calls and keeps the widget, so the
    // loop can recognise the same pane later.
    DocumentWorkspaceView window(view.workspace, [&](std::shared_ptr<Workspace>, QWidget* parent) {
        ++made;
        statement = new QWidget(parent);
        return statement;
    });
    window.resize(1200, 800);
    window.show();
    // Statement comes first so that the pane exists before its visibility is asked for in each
    // round. It comes back as the fourth tab, where a pane made anew would raise the count to 2.
    for (const PanelTab tab : {PanelTab::statement, PanelTab::tables, PanelTab::text,
                               PanelTab::statement, PanelTab::tables}) {
        ws.setPanelTab(tab);
        QApplication::processEvents();
        const bool onStatement = tab == PanelTab::statement;
        EXPECT_EQ(window.panel()->content() == statement, onStatement);
        EXPECT_EQ(statement->isVisible(), onStatement);
    }
    EXPECT_EQ(made, 1);
}

// The stage's page counter names the page the view shows. Zoomed out, two
// whole pages fit in the view: at the top the first one is shown, although
// the middle of the view is on the second. A move to a place already in view
// (a line at the top of the second page, picked in the Text pane) scrolls
// nothing and leaves the counter, also once another pane is shown; page
// steps go to their page, the last one included.
TEST(DocumentWorkspaceView, PageCounterFollowsTheView) {
    testing::TemporaryPdf pdf(5);
    testing::TestWorld world;
    std::vector<Page> pages;
    for (int page = 0; page < 5; ++page)
        pages.push_back(testing::pageAt(page));
    auto workspace =
        Workspace::create(testing::recordOf(pages), pdf.path, world.persist(), world.services());
    DocumentWorkspaceView window(workspace);
    window.resize(1200, 1000);
    window.show();
    QApplication::processEvents();
    window.stage()->pill()->choosePreset(50);
    const PDFViewerController& viewer = workspace->viewer();
    // The first 11 characters are exactly "Page 1 of 5", so whatever else the label may add after
    // the count does not matter here.
    const auto counter = [&] { return window.stage()->pageLabel().left(11).toStdString(); };
    // The rest depends on this: the page at index 1 must already be wholly in view, or the move
    // below would have to scroll.
    ASSERT_TRUE(viewer.visibleRect().contains(viewer.pageRect(1)));
    EXPECT_EQ(counter(), "Page 1 of 5");

    const BoundingBox top{0.1, 0.05, 0.3, 0.02};
    workspace->setPanelTab(PanelTab::text);
    // The index 1 is the second page, yet the counter has to stay on the first, since the view has
    // not moved.
    workspace->showPage(1, top);
    EXPECT_EQ(counter(), "Page 1 of 5");
    workspace->setPanelTab(PanelTab::statement);
    QApplication::processEvents();
    EXPECT_EQ(counter(), "Page 1 of 5");

    // Unlike the move above, a step must change the counter even though its page was already in
    // view.
    workspace->stepPage(1);
    EXPECT_EQ(counter(), "Page 2 of 5");
    // Three of these steps lead from page 2 to page 5. The other two find no further page and must
    // leave the counter at the last one.
    for (int step = 0; step < 5; ++step)
        workspace->stepPage(1);
    EXPECT_EQ(counter(), "Page 5 of 5");
    workspace->stepPage(-1);
    EXPECT_EQ(counter(), "Page 4 of 5");
}

TEST(DocumentWorkspaceView, ZoomPillActsOnTheViewer) {
    testing::TemporaryPdf pdf(2);
    testing::TestWorld world;
    StoredDocument record = testing::recordOf({testing::pageAt(0), testing::pageAt(1)});
    auto workspace = Workspace::create(record, pdf.path, world.persist(), world.services());
    // The pill acts on a real page view, so the test needs a workspace that has opened its PDF.
    ASSERT_TRUE(workspace->pdf());
    DocumentWorkspaceView window(workspace);
    window.resize(1200, 800);
    ZoomPill* pill = window.stage()->pill();
    ASSERT_NE(pill, nullptr);
    // Choosing a fixed percentage has to switch off the automatic scaling, which would otherwise
    // replace it at the next change of size. Fitting the width switches it on again.
    pill->choosePreset(150);
    EXPECT_FALSE(workspace->viewer().autoScales());
    EXPECT_EQ(pill->percentText(), QStringLiteral("150%"));
    pill->fitWidth();
    EXPECT_TRUE(workspace->viewer().autoScales());
}

TEST(CellActions, BindingCases) {
    ViewWorld view;
    auto& ws = *view.workspace;
    QUndoStack undo;
    ws.setUndoStack(&undo);
    // Watches the workspace without keeping it alive, so the test can tell when the last owner has
    // gone.
    std::weak_ptr<Workspace> weak = view.workspace;
    ws.selectCell(view.first, CellRef{view.first, 1, 0});
    {
        CellActions actions = makeCellActions(view.workspace);
        // Once trimmed, the text is what the cell already holds, so there must be no undo step.
        // The selection still moves down from row 1 to row 2.
        actions.commitAndMove(CellRef{view.first, 1, 0}, " 01/05 ", CellNavigator::Move::down);
        EXPECT_EQ(undo.count(), 0);
        EXPECT_EQ(ws.selectedCell(), (CellRef{view.first, 2, 0}));

        int notified = 0;
        QObject::connect(&ws, &Workspace::changed, [&] { ++notified; });
        ws.beginEditing(std::string("x"));
        // Starting to edit may send notices of its own, so the count begins again here and covers
        // only the taking of the seed.
        notified = 0;
        EXPECT_EQ(actions.takeSeed(), std::optional<std::string>("x"));
        EXPECT_EQ(notified, 1);
        // The seed can be taken once. The second call finds nothing and must not send a notice, as
        // nothing has changed.
        EXPECT_EQ(actions.takeSeed(), std::nullopt);
        EXPECT_EQ(notified, 1);
        actions.cancel();
        notified = 0;
        // The call before this one ended the editing, so there is nothing left to cancel and
        // nothing to announce.
        actions.cancel();
        EXPECT_EQ(notified, 0);

        // The cell is in the table that is not selected, so editing it has to select that table as
        // well.
        actions.edit(CellRef{view.second, 1, 1});
        EXPECT_EQ(ws.selectedTable(), view.second);
        EXPECT_EQ(ws.editingCell(), (CellRef{view.second, 1, 1}));

        // A removed table: nothing stored, the move still made.
        ws.selectCell(view.first, CellRef{view.first, 1, 1});
        actions.commitAndMove(CellRef{Uuid::random(), 0, 0}, "gone", CellNavigator::Move::down);
        EXPECT_EQ(undo.count(), 0);
        // The move starts from the selected cell, row 1 of the first table, because the cell
        // passed in belongs to no table that exists.
        EXPECT_EQ(ws.selectedCell(), (CellRef{view.first, 2, 1}));

        // The copy must own the workspace as much as the original does: the test gives up its own
        // pointer and then the original actions, and the workspace is still there each time.
        CellActions copy = actions;
        view.workspace.reset();
        EXPECT_FALSE(weak.expired());
        actions = CellActions{};
        EXPECT_FALSE(weak.expired());
        undo.clear();
        // The workspace has to let go of the stack while the copy still keeps it alive. After the
        // block, ws refers to an object that is gone.
        ws.setUndoStack(nullptr);
    }
    // The copy was the last owner and ended with the block. If the workspace and something it
    // holds kept each other alive, the weak pointer would not have expired.
    EXPECT_TRUE(weak.expired());
}

// A message's time that the test ends by hand.
class HandEndedTime : public ToastView::ShownTime {
public:
    // The length of time is ignored. Each start is counted, so a test can tell a new start from a
    // time that simply runs on.
    void start(std::chrono::milliseconds) override {
        ++starts;
        running_ = true;
    }
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    // The time stops running before the callback is called, as with a timer that has run out. The
    // other way round, a start made inside the callback would be undone straight away.
    void end() {
        running_ = false;
        ended();
    }
    int starts = 0;

private:
    bool running_ = false;
};

TEST(Toast, ReplacingGetsItsOwnTimeAndTheSameTextDoesNotRestart) {
    ViewWorld view;
    auto& ws = *view.workspace;
    QWidget panel;
    panel.resize(400, 300);
    auto owned = std::make_unique<HandEndedTime>();
    // The reference is taken before the toast becomes the owner. It stays valid for as long as the
    // toast lives.
    HandEndedTime& time = *owned;
    ToastView toast(view.workspace, &panel, std::move(owned));
    ws.setToast("one");
    EXPECT_TRUE(toast.timerRunning());
    EXPECT_EQ(time.starts, 1);
    ws.setToast("two");
    EXPECT_EQ(time.starts, 2); // the new text gets its own time
    ws.setToast("two");
    EXPECT_EQ(time.starts, 2); // the same text does not start it again
    EXPECT_EQ(ws.toast(), std::optional<std::string>("two"));
    // The end of the time has to clear the text in the workspace as well as hide the view.
    time.end();
    EXPECT_EQ(ws.toast(), std::nullopt);
    EXPECT_TRUE(toast.isHidden());

    // A message cleared before its time is up stops the time.
    ws.setToast("three");
    ws.setToast(std::nullopt);
    EXPECT_FALSE(toast.timerRunning());
}

TEST(Toast, ItsOwnTimerClearsTheMessage) {
    ViewWorld view;
    auto& ws = *view.workspace;
    QWidget panel;
    // No time is passed in here, so the toast uses its own timer and the test needs an event loop
    // for it to fire.
    ToastView toast(view.workspace, &panel);
    QEventLoop cleared;
    QObject::connect(view.workspace.get(), &Workspace::propertyChanged, &cleared,
                     [&](Workspace::Property property) {
                         // Setting the text changes this property too, so the loop ends only when
                         // the text is gone. Should the guard end it first, the text is still
                         // there and the check after the loop fails.
                         if (property == Workspace::Property::toast && !ws.toast())
                             cleared.quit();
                     });
    // Only a guard against a timer that never fires.
    QTimer::singleShot(std::chrono::minutes(1), &cleared, &QEventLoop::quit);
    ws.setToast("saved");
    EXPECT_TRUE(toast.timerRunning());
    cleared.exec();
    EXPECT_EQ(ws.toast(), std::nullopt);
    EXPECT_TRUE(toast.isHidden());
}

} // namespace
} // namespace vx
