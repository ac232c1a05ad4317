/*
 * Checks the pane that lists a statement's transactions, from PDF extraction to painted pixels.
 * The fixture tests call open() first: it writes a generated PDF, extracts it with the real
 * pipeline, puts the result in a workspace and builds the pane on it. They then act through
 * workspace selections, edits, key events or mouse clicks and read the outcome from the pane's row
 * model, banner, preview or the workspace itself. The tests outside the fixture build their input
 * by hand and give it to the row model, list, delegate, banner or pane without a PDF. Settings
 * live in memory, so no stored preference affects a result.
 */
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "../DarkPalette.h"
#include "app/common/DesignTokens.h"
#include "app/statement/StatementPane.h"
#include "app/statement/StatementRowView.h"
#include "app/widgets/EmptyStateView.h"
#include "app/workspace/Workspace.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/settings/Settings.h"
#include "statementpdf/StatementPdf.h"

namespace vx {
namespace {

// A generated statement of eight transactions whose last printed balance is
// 1.00 off, read by the real pipeline, in a workspace with the file as its original.
struct PaneFixture : ::testing::Test {
    // The process id keeps test processes running side by side from overwriting each other's PDF.
    // Tests within one process reuse the path, which works because TearDown removes the file after
    // each.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("vx-statement-pane-" + std::to_string(::getpid()) + ".pdf");
    // Declared before the workspace and the pane so that it outlives them: members are destroyed
    // in reverse order. Values a test stores here later are seen by the workspace, as the date
    // order test relies on.
    InMemorySettings settings;
    std::shared_ptr<Workspace> workspace;
    std::unique_ptr<StatementPane> pane;

    // Called by each test instead of from SetUp, so a test can store settings beforehand or choose
    // to go without the original file.
    void open(bool misprint = true, bool keepFile = true) {
        StatementPdf::Statement statement = StatementPdf::generatedStatement(8, 25);
        if (misprint)
            statement.misprintedBalance = 7;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the pipeline reads it below.
        std::ofstream(path, std::ios::binary) << StatementPdf::write(statement);
        const ExtractionPipeline pipeline =
            makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder());
        StoredDocument record;
        record.id = Uuid::random();
        record.sourceFileName = "March.pdf";
        record.document = extractDocument(pipeline, path, {}).document;
        // The file on disk carries the process id in its name, so the document gets a fixed name
        // here. The export test expects a suggestion built from "March".
        record.document.sourceName = "March.pdf";
        WorkspaceServices services = WorkspaceServices::ofProcess(settings);
        services.harness = {};
        services.schedule = {}; // no automatic review opening the Tables tab
        // Removed only after extraction: the record still has all its rows, and just what needs
        // the original page is unavailable.
        if (!keepFile)
            std::filesystem::remove(path);
        workspace =
            Workspace::create(record, keepFile ? std::optional(path) : std::nullopt, {}, services);
        // Starting on the statement tab lets the tests tell a mere selection, which leaves the tab
        // alone, from opening a row, which switches to Tables.
        workspace->setPanelTab(PanelTab::statement);
        pane = std::make_unique<StatementPane>(workspace);
        pane->resize(900, 600);
    }
    // Runs even when an ASSERT ended the test early. The pane goes before the workspace it shows.
    // The error_code form of remove does not throw, and a file already gone, as after open(true,
    // false), does not count as an error.
    void TearDown() override {
        pane.reset();
        workspace.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // This is a reference into the model, whose contents change when a table is edited. Tests
    // therefore copy a transaction before they commit an edit and still need its old values.
    const std::vector<StatementRow>& rows() const { return pane->rowModel()->rows(); }
    std::optional<int> selected() const { return pane->rowModel()->selectedIndex(); }
    // sendEvent delivers to the list view directly and returns once the event is handled, so the
    // pane needs neither focus nor a visible window and the result can be checked on the next
    // line. With repeat set, the press looks like one from a key held down.
    void key(int key, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(pane->listView(), &press);
    }
    // Looks only at the first check of each row and compares the whole sentence. Callers assert
    // that the result is not -1 before they cast it to an index, since the cast would turn -1 into
    // a huge number.
    int brokenRow() const {
        for (const StatementRow& row : rows())
            if (!row.checks.empty() &&
                row.checks.front() == "Balance does not follow from the row before")
                return row.index;
        return -1;
    }
};

TEST_F(PaneFixture, TheBrokenRowIsMarkedCountedAndFollowsTheWorkspaceSelection) {
    open();
    ASSERT_EQ(rows().size(), 8u);
    const int broken = brokenRow();
    ASSERT_GE(broken, 0);
    EXPECT_EQ(pane->countText(), QString::fromUtf8("8 transactions \u00B7 1 marked"));
    EXPECT_EQ(pane->hintText(), "Click a row to see it on the page");
    EXPECT_NE(pane->banner()->title(), "Safe to import");

    // A transaction knows the table and row it was read from. That pair leads from a selected cell
    // back to a row of the pane, and the column plays no part: column 0 is used here and column 1
    // further down.
    const StatementTransaction t = rows()[static_cast<std::size_t>(broken)].transaction;
    workspace->selectCell(t.table, CellRef{t.table, t.row, 0});
    EXPECT_EQ(selected(), broken);
    EXPECT_EQ(pane->hintText(), "Double-click or press Return to open the row in Tables");
    EXPECT_TRUE(pane->rowModel()
                    ->data(pane->rowModel()->index(broken), Qt::AccessibleTextRole)
                    .toString()
                    .contains("Marked: Balance does not follow from the row before"));

    // Another row: exactly the two rows whose selected flag changes are reported.
    QSignalSpy spy(pane->rowModel(), &QAbstractItemModel::dataChanged);
    const StatementTransaction& first = rows()[0].transaction;
    workspace->selectCell(first.table, CellRef{first.table, first.row, 1});
    // Must stop the test on failure, because the lines below index both recorded signals.
    ASSERT_EQ(spy.count(), 2);
    // The first argument of dataChanged is the top-left index. Row 0, which gains the selection,
    // is reported first, then the broken row that loses it.
    EXPECT_EQ(spy[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(spy[1][0].value<QModelIndex>().row(), broken);
}

TEST_F(PaneFixture, AnEditedTableIsShownAtOnce) {
    open();
    const StatementTransaction t = rows()[0].transaction;
    const auto table = workspace->tableWithID(t.table);
    ASSERT_TRUE(table);
    const auto& cells = table->rows[static_cast<std::size_t>(t.row)];
    // The column order comes from the extraction, so the description's column is found by its
    // text. If several cells matched, the last would win; -1 means none did.
    int column = -1;
    for (int c = 0; c < static_cast<int>(cells.size()); ++c)
        if (cells[static_cast<std::size_t>(c)].text == t.description)
            column = c;
    ASSERT_GE(column, 0);
    workspace->commitEdit(CellRef{t.table, t.row, column}, "Standing order Edited");
    // No event loop runs between the edit and this check, so the pane has to update within
    // commitEdit itself.
    EXPECT_EQ(rows()[0].transaction.description, "Standing order Edited");
}

TEST_F(PaneFixture, AHiddenPaneWaitsAndCatchesUpWhenShownAgain) {
    open();
    // Showing first matters. A pane that was never shown follows the workspace at once, as the
    // tests above depend on; only one that was shown and then hidden puts its updates off.
    pane->show();
    pane->hide();
    const StatementTransaction t = rows()[3].transaction;
    workspace->selectCell(t.table, CellRef{t.table, t.row, 0});
    EXPECT_EQ(selected(), std::nullopt); // nothing done while hidden
    const auto table = workspace->tableWithID(t.table);
    ASSERT_TRUE(table);
    const auto& cells = table->rows[static_cast<std::size_t>(t.row)];
    for (int c = 0; c < static_cast<int>(cells.size()); ++c)
        if (cells[static_cast<std::size_t>(c)].text == t.description)
            workspace->commitEdit(CellRef{t.table, t.row, c}, "Edited while away");
    // This one call has to bring in both the selection and the edit, as no events are processed
    // before the checks.
    pane->show();
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(rows()[3].transaction.description, "Edited while away");
    EXPECT_EQ(pane->hintText(), "Double-click or press Return to open the row in Tables");
}

TEST(StatementRowModelTest, MeasuresARowsNotesOnceUntilTheRowOrTheWidthChanges) {
    StatementAnalysis analysis;
    for (const char* description : {"Rent", "Coffee", "Salary"}) {
        StatementTransaction t;
        t.description = description;
        t.amount = 2;
        analysis.summary.transactions.push_back(t);
    }
    StatementRowModel model;
    model.setRows(statementRows(analysis), std::nullopt);
    std::vector<int> measured;
    // Stands in for real text measuring: it records which rows were asked for, and its result
    // depends on both width and text, so a stale cached height would show up as a wrong number.
    // "Rent" at width 400 gives 400 / 100 + 4 = 8.
    const auto measure = [&](const StatementRow& row, int width) {
        measured.push_back(row.index);
        return width / 100 + static_cast<int>(row.transaction.description.size());
    };
    const auto heights = [&](int width) {
        std::vector<int> all;
        for (int row = 0; row < 3; ++row)
            all.push_back(model.notesHeight(row, width, measure));
        return all;
    };
    EXPECT_EQ(heights(400), (std::vector<int>{8, 10, 10}));
    // The same width again must be answered from the cache: the list of measured rows checked
    // below still holds each row once.
    EXPECT_EQ(heights(400), (std::vector<int>{8, 10, 10}));
    EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
    measured.clear();
    // A new width makes all the cached heights void: 600 / 100 + 4 = 10 for "Rent", and 6 + 6 = 12
    // for the two six-letter words.
    EXPECT_EQ(heights(600), (std::vector<int>{10, 12, 12}));
    EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
    measured.clear();
    // A copy, changed in one row and handed back whole. The model must notice that rows 0 and 2
    // are the same as before and keep their heights, and a changed selection must not drop any.
    auto rows = model.rows();
    rows[1].transaction.description = "Coffee shop";
    model.setRows(rows, std::nullopt);
    model.setSelected(2);
    // Only row 1 is measured again: "Coffee shop" has 11 characters, so 6 + 11 = 17.
    EXPECT_EQ(heights(600), (std::vector<int>{10, 17, 12}));
    EXPECT_EQ(measured, (std::vector<int>{1}));
}

TEST_F(PaneFixture, ArrowKeysAndReturnMoveAndOpenTheSelection) {
    open();
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    // With nothing selected, Return has no row to open and must change neither the selection nor
    // the tab.
    key(Qt::Key_Return);
    EXPECT_EQ(selected(), std::nullopt);
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    // Down without a selection starts at the first row.
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), 0);
    // Repeats from a held arrow key count as moves: 0 to 1 to 2.
    key(Qt::Key_Down, true);
    key(Qt::Key_Down, true);
    EXPECT_EQ(selected(), 2);
    // Ten steps from row 2 would reach 12; the selection stops at 7, the last of eight rows, and
    // does not wrap.
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(selected(), 7);
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    key(Qt::Key_Up);
    EXPECT_EQ(selected(), 6);
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    // Unlike the arrows, Return ignores repeats, so a key held down does not open Tables; only the
    // fresh press below does.
    key(Qt::Key_Return, true);
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    key(Qt::Key_Return);
    EXPECT_EQ(workspace->panelTab(), PanelTab::tables);
    ASSERT_TRUE(workspace->selectedCell());
    // The selected cell carries the row number within its table, which need not equal the pane's
    // index 6.
    EXPECT_EQ(workspace->selectedCell()->row, rows()[6].transaction.row);
}

TEST_F(PaneFixture, AClickSelectsAndADoubleClickOpensTables) {
    open();
    // The list must be laid out before visualRect gives a usable position for the click.
    pane->show();
    QApplication::processEvents();
    auto* list = pane->listView();
    const QRect second = list->visualRect(pane->rowModel()->index(1));
    // Sent to the viewport, not the list, because visualRect is in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(workspace->panelTab(), PanelTab::statement);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(workspace->panelTab(), PanelTab::tables);
}

TEST_F(PaneFixture, TheBannerShowsTheVerdictAndExportsUnderTheDocumentName) {
    open();
    auto* banner = pane->banner();
    // The expected icon is worked out from the workspace's own analysis, so the test does not fix
    // which verdict this statement gets, only that the banner agrees with it.
    EXPECT_EQ(banner->icon(), VerdictBanner::iconName(workspace->statementAnalysis({}).verdict()));
    EXPECT_EQ(banner->textColumn()->accessibleName(), "Import verdict: " + banner->title());
    EXPECT_FALSE(banner->adviceText().isEmpty());
    EXPECT_TRUE(banner->textColumn()->accessibleDescription().endsWith(banner->adviceText()));
    QStringList items;
    for (QAction* action : banner->exportButton()->menu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"CSV", "Excel (.xlsx)", "JSON"}));

    const auto folder = std::filesystem::temp_directory_path() /
                        ("vx-statement-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string suggested;
    // Takes the place of asking the user for a destination, so the test does not wait for an
    // answer, and records the name the pane suggests.
    pane->setChooseDestination([&](const ExportFlows::SaveRequest& request) {
        suggested = request.suggestedName;
        return std::optional(folder / request.suggestedName);
    });
    // Action 0 is CSV, as the list checked above established.
    banner->exportButton()->menu()->actions()[0]->trigger();
    EXPECT_EQ(suggested, "March transactions.csv");
    EXPECT_TRUE(std::filesystem::exists(folder / suggested));

    std::string error;
    pane->setShowError([&](const std::string& text) { error = text; });
    // The folder "missing" is never created, so the file cannot be opened for writing and the
    // failure has to arrive through the error callback.
    pane->setChooseDestination([&](const ExportFlows::SaveRequest&) {
        return std::optional(folder / "missing" / "file.csv");
    });
    pane->exportAs(TransactionExportFormat::csv);
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(folder);
}

TEST_F(PaneFixture, TheMarkedRowIsPreviewedAsPrinted) {
    open();
    const int broken = brokenRow();
    ASSERT_GE(broken, 0);
    const StatementTransaction t = rows()[static_cast<std::size_t>(broken)].transaction;
    workspace->selectCell(t.table, CellRef{t.table, t.row, 0});
    // isHidden rather than isVisible: the pane is never shown here, so isVisible would be false
    // for every child, whatever the pane decided.
    ASSERT_FALSE(pane->preview()->isHidden());
    const auto image = workspace->rowImage({t.table, t.row});
    ASSERT_TRUE(image);
    EXPECT_EQ(pane->preview()->title(), QString::fromStdString(previewTitle(broken, image->page)));
    EXPECT_EQ(pane->preview()->image().size(), image->image.size());
    // A blank image of the right size would pass the checks above. One pixel with a grey value
    // below 100 of 255 shows that something printed is in it, and both loops stop at the first.
    bool dark = false;
    const QImage shown = pane->preview()->image();
    for (int y = 0; y < shown.height() && !dark; ++y)
        for (int x = 0; x < shown.width() && !dark; ++x)
            dark = qGray(shown.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
    EXPECT_EQ(pane->preview()->notes(),
              QStringList{QString::fromUtf8("\u2022 Balance does not follow from the row before")});

    // An unmarked row has no preview.
    const StatementTransaction& first = rows()[0].transaction;
    workspace->selectCell(first.table, CellRef{first.table, first.row, 0});
    EXPECT_TRUE(pane->preview()->isHidden());
}

TEST_F(PaneFixture, WithoutTheOriginalThereIsNoPreview) {
    open(true, false);
    const int broken = brokenRow();
    ASSERT_GE(broken, 0);
    const StatementTransaction t = rows()[static_cast<std::size_t>(broken)].transaction;
    workspace->selectCell(t.table, CellRef{t.table, t.row, 0});
    // The selection needs only the extracted rows, so it works without the file; just the preview
    // depends on the original.
    EXPECT_EQ(selected(), broken);
    EXPECT_TRUE(pane->preview()->isHidden());
}

TEST_F(PaneFixture, TheStoredDateOrderIsReadUnderEitherKey) {
    settings.setString("DateOrderPreference", "dayFirst"); // the older key alone
    open();
    EXPECT_EQ(workspace->statementCacheKey(), "dayFirst");
    // Both spellings are now stored with different values, and the one with the small first letter
    // has to win.
    settings.setString("dateOrderPreference", "monthFirst");
    pane->refresh();
    EXPECT_EQ(workspace->statementCacheKey(), "monthFirst");
}

// Drawn in pixels: a row the balance chain corrected carries the purple tint,
// the purple gutter mark, a purple mark beside the corrected balance only and a
// purple note icon; the plain row above it has none of them.
TEST(StatementRowPaintTest, ACorrectedRowIsTintedAndMarkedInPurple) {
    StatementAnalysis analysis;
    // Two rows alike except for the balance, so any difference in colour between them comes from
    // the correction, not from the text.
    for (double balance : {10.0, 12.0}) {
        StatementTransaction t;
        t.date = "01/02";
        t.description = "Rent";
        t.amount = 2;
        t.balance = balance;
        analysis.summary.transactions.push_back(t);
    }
    // Index 1 is the second transaction, here and in the repair below. The first gets neither
    // entry and serves as the plain row for comparison.
    analysis.verification.rows = {
        {1, std::nullopt, {StatementVerification::Flag::repairedByChain}}};
    analysis.summary.repairs = {{1, 3, "l2.00", 12.0, true}};
    StatementRowModel model;
    model.setRows(statementRows(analysis), std::nullopt);
    StatementListView list(&model, {});
    list.resize(600, 200);
    list.show();
    // Grabbing before the window is exposed could catch the list without its final layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The viewport is grabbed, so pixel positions in the image match the rectangles from
    // visualRect, given one image pixel per widget unit.
    const QImage image = list.viewport()->grab().toImage();
    const QPalette palette = list.palette();
    const QColor purple = DesignTokens::colour(DesignTokens::Colour::markRecovered, palette);
    const QColor base = palette.color(QPalette::Base);
    // Compares each channel separately. The marks are searched with a tolerance of 60, since
    // smoothed edges mix with the background; the flat tint is held to 3, enough for rounding.
    const auto near = [](const QColor& a, const QColor& b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance &&
               std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    };
    // The bottom and right of a QRect are its last pixels, not one past them, hence the <= in both
    // loops.
    const auto anyPurple = [&](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (near(image.pixelColor(x, y), purple, 60))
                    return true;
        return false;
    };
    const QRect plain = list.visualRect(model.index(0));
    const QRect repaired = list.visualRect(model.index(1));
    ASSERT_GT(repaired.height(), plain.height()); // the note under it
    const StatementColumns columns{repaired.width()};
    // Covers part of a row's first line, from left to right as offsets from the row's edge. It
    // leaves out the top and bottom pixel rows of the line and never reaches the notes beneath.
    const auto line = [](const QRect& row, int left, int right) {
        return QRect(row.left() + left, row.top() + 1, right - left,
                     StatementColumns::lineHeight - 2);
    };

    // The tint: base with purple at 8 %, against the untinted row above.
    const int blankX = columns.amountLeft() - 4;
    const double alpha = DesignTokens::isDark(palette) ? 0.128 : 0.08;
    // Mixes one channel as the painter should. At 0.08, a base of 255 under a purple channel of
    // 155 gives 255 * 0.92 + 155 * 0.08 = 247.
    const auto blend = [&](int under, int over) {
        return static_cast<int>(std::lround(under * (1 - alpha) + over * alpha));
    };
    const QColor expected(blend(base.red(), purple.red()), blend(base.green(), purple.green()),
                          blend(base.blue(), purple.blue()));
    EXPECT_TRUE(near(image.pixelColor(blankX, repaired.top() + 2), expected, 3));
    EXPECT_EQ(image.pixelColor(blankX, plain.top() + 2), base);

    // The marks: gutter, balance (not amount), note.
    EXPECT_TRUE(anyPurple(line(repaired, 0, StatementColumns::gutter)));
    EXPECT_FALSE(anyPurple(line(plain, 0, StatementColumns::gutter)));
    EXPECT_TRUE(anyPurple(line(repaired, columns.balanceLeft(), repaired.width())));
    // This stretch lies on the tint too, so it also shows that the tint alone is not taken for a
    // mark.
    EXPECT_FALSE(anyPurple(line(repaired, columns.amountLeft(), columns.balanceLeft())));
    EXPECT_TRUE(anyPurple(QRect(repaired.left() + StatementColumns::notesLeft,
                                repaired.top() + StatementColumns::lineHeight, 9,
                                repaired.height() - StatementColumns::lineHeight)));

    // The corrected cell explains itself; the amount beside it does not.
    auto* delegate = static_cast<StatementRowDelegate*>(list.itemDelegate());
    EXPECT_EQ(
        delegate->toolTipAt(model.rows()[1], {columns.balanceLeft() + 10, 10}, repaired.width()),
        "Corrected so the balances add up. The printed text is under the description.");
    EXPECT_TRUE(
        delegate->toolTipAt(model.rows()[1], {columns.amountLeft() + 10, 10}, repaired.width())
            .isEmpty());
}

// Every text of a row, and the verdict's sentences, keep at least 4.5:1
// against what they are painted on (the small texts of a tinted row 7:1): plain,
// flagged, corrected and selected rows, in a light and in a dark palette; so
// do their marks.
TEST(StatementContrastTest, RowAndVerdictTextsReadOnTheirTints) {
    const QPalette dark = testing::darkPalette();
    const QPalette light = QApplication::palette();
    // Without these two checks, a dark default palette would make the loop test the dark scheme
    // twice and the light one not at all.
    ASSERT_FALSE(DesignTokens::isDark(light));
    ASSERT_TRUE(DesignTokens::isDark(dark));

    StatementRow plain;
    plain.transaction.description = "Rent";
    StatementRow flagged = plain;
    flagged.checks = {"Balance does not follow from the row before"};
    StatementRow corrected = plain;
    corrected.repairs = {"Balance corrected from 12.00"};
    for (const QPalette& palette : {light, dark}) {
        const char* scheme = DesignTokens::isDark(palette) ? "dark" : "light";
        // Three rows in three states for each palette make 18 combinations. The states are
        // unselected in an active window, then selected in an active and in an inactive one.
        for (const StatementRow* row : {&plain, &flagged, &corrected})
            for (const auto& [selected, active] :
                 {std::pair{false, true}, std::pair{true, true}, std::pair{true, false}}) {
                const StatementRowColours shades =
                    StatementRowDelegate::colours(*row, selected, active, palette);
                // A text colour may be partly transparent, so it is first laid over the
                // background; the ratio is then taken from the colour as seen.
                const auto ratio = [&](const QColor& text) {
                    return DesignTokens::contrastRatio(DesignTokens::over(text, shades.background),
                                                       shades.background);
                };
                SCOPED_TRACE(::testing::Message()
                             << scheme << " checks " << row->checks.size() << " repairs "
                             << row->repairs.size() << " selected " << selected << " active "
                             << active);
                EXPECT_GE(ratio(shades.text), DesignTokens::minimumTextContrast);
                // The row number and the notes are small text: on the tints
                // they get the stricter level, which a mid-tone selection
                // colour may not allow.
                EXPECT_GE(ratio(shades.secondary), selected ? DesignTokens::minimumTextContrast
                                                            : DesignTokens::smallTextContrast);
                // The warning triangle and the repair mark are symbols.
                EXPECT_GE(ratio(shades.warning), DesignTokens::minimumSymbolContrast);
                EXPECT_GE(ratio(shades.repair), DesignTokens::minimumSymbolContrast);
            }

        StatementAnalysis analysis;
        StatementTransaction t;
        t.description = "Rent";
        t.amount = -2;
        t.balance = 10;
        // Both rows print 10 although each takes 2 away, so the second would be expected to show
        // 8. The flag is nevertheless set by hand below, since no verification runs here.
        analysis.summary.transactions = {t, t};
        analysis.verification.rows = {
            {1, std::nullopt, {StatementVerification::Flag::balanceBreak}}};
        VerdictBanner banner({});
        // Set before the analysis, so the palette under test is in place when the banner fills in
        // its verdict.
        banner.setPalette(palette);
        banner.setAnalysis(analysis);
        const auto labels = banner.textColumn()->findChildren<QLabel*>();
        // With no labels the loop would check nothing and the test would pass.
        ASSERT_FALSE(labels.empty());
        for (const QLabel* label : labels) {
            // Labels without visible text have no contrast to measure. isHidden is used because
            // the banner itself is never shown.
            if (label->isHidden() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(::testing::Message() << scheme << ": " << label->text().toStdString());
            const QColor shown = DesignTokens::over(label->palette().color(QPalette::WindowText),
                                                    banner.background());
            EXPECT_GE(DesignTokens::contrastRatio(shown, banner.background()),
                      DesignTokens::minimumTextContrast);
        }
    }
}

TEST(StatementPaneEmptyTest, ADocumentThatIsNoStatementShowsOnlyTheEmptyState) {
    InMemorySettings settings;
    StoredDocument record;
    record.id = Uuid::random();
    record.document.sourceName = "letter.pdf";
    // A page without tables gives the analysis nothing to read transactions from.
    Page page;
    page.index = 0;
    record.document.pages = {page};
    WorkspaceServices services = WorkspaceServices::ofProcess(settings);
    services.harness = {};
    auto workspace = Workspace::create(record, std::nullopt, {}, services);
    StatementPane pane(workspace);
    EXPECT_FALSE(pane.emptyState()->isHidden());
    EXPECT_EQ(pane.emptyState()->title(), "No transactions found");
    EXPECT_EQ(pane.emptyState()->symbol(), "list.bullet.rectangle");
    // The banner may be hidden itself or sit inside a hidden parent. isVisibleTo covers the second
    // case, and it works although the pane was never shown.
    EXPECT_TRUE(pane.banner()->isHidden() || !pane.banner()->isVisibleTo(&pane));
}

} // namespace
} // namespace vx
