// Document rows, tiles and status badges; the job and failure rows of a
// running import.

#include <QHelpEvent>
#include <QListView>
#include <QTest>

#include "../DarkPalette.h"
#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/libraryview/DocumentDelegates.h"
#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/FolderRowDelegate.h"
#include "app/libraryview/LibraryViewFixtures.h"
#include "app/libraryview/StatusBadge.h"
#include "platform/text/LocaleDateFormat.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The count of documents to review in the sidebar reads as text, and the
// triangle, tick and cross of a document's status as symbols, on the window
// and on the lists, in the toolkit's light palette and in a dark one.
TEST(StatusBadgeTest, TheWarningCountAndStatusSymbolsReadInLightAndDark) {
    // The light palette is a default-made one, so it counts as light only if the test run provides
    // one. The two assertions below stop the test early when that fails, since the loop would
    // otherwise measure dark colours twice and report nothing about light.
    const QPalette dark = testing::darkPalette();
    const QPalette light;
    ASSERT_FALSE(DesignTokens::isDark(light));
    ASSERT_TRUE(DesignTokens::isDark(dark));
    // Two palettes and two grounds give four rounds, and the trace added inside names the round
    // that failed.
    for (const QPalette& palette : {light, dark})
        for (const auto ground : {QPalette::Window, QPalette::Base}) {
            const QColor under = palette.color(QPalette::Active, ground);
            // The colour is laid over the ground before it is measured, so a partly transparent
            // colour is judged as it appears there and not by its raw value.
            const auto ratio = [&under](const QColor& shown) {
                return DesignTokens::contrastRatio(DesignTokens::over(shown, under), under);
            };
            SCOPED_TRACE(::testing::Message()
                         << "dark " << DesignTokens::isDark(palette) << " ground " << ground);
            EXPECT_GE(ratio(FolderRowDelegate::countColour(palette, true, false)),
                      DesignTokens::minimumTextContrast);
            // Symbols are held to their own minimum, apart from the one for text above. The
            // processing status is not measured here; the next test ties its colour to the
            // palette's placeholder text.
            for (const auto status :
                 {DocumentStatus::needsReview, DocumentStatus::done, DocumentStatus::failed})
                EXPECT_GE(ratio(StatusBadge{status}.colour(palette)),
                          DesignTokens::minimumSymbolContrast)
                    << toRaw(status);
        }
}

TEST(StatusBadgeTest, EachStatusHasItsSymbolColourAndTitle) {
    QPalette palette;
    struct Case {
        DocumentStatus status;
        const char* symbol;
        QColor colour;
        const char* title;
    };
    // Expected colours are looked up in the same palette the badge gets, not written as fixed
    // values, so a changed token does not break this test while a status mapped to the wrong token
    // does.
    const Case cases[] = {
        {DocumentStatus::processing, "hourglass",
         palette.color(QPalette::Active, QPalette::PlaceholderText), "Processing"},
        {DocumentStatus::needsReview, "exclamationmark.triangle.fill",
         DesignTokens::colour(DesignTokens::Colour::warningSymbol, palette), "Needs Review"},
        {DocumentStatus::done, "checkmark.circle.fill",
         DesignTokens::colour(DesignTokens::Colour::statusDone, palette), "Done"},
        {DocumentStatus::failed, "xmark.octagon.fill",
         DesignTokens::colour(DesignTokens::Colour::statusFailed, palette), "Failed"},
    };
    for (const Case& c : cases) {
        const StatusBadge badge{c.status};
        EXPECT_EQ(badge.symbol(), c.symbol);
        EXPECT_EQ(badge.colour(palette), c.colour) << c.title;
        EXPECT_EQ(badge.title(), c.title);
        // A matching name alone would not show that a picture exists for it, so the symbol is also
        // looked up in the icon set.
        EXPECT_TRUE(Icons::has(badge.symbol())) << c.symbol;
    }
}

// A tile's name stays inside the tile: words wrap, a word longer than a line
// breaks inside it, and what two lines cannot hold ends in an ellipsis.
TEST(DocumentTileTest, ANameWrapsInsideTheTileAndEndsInAnEllipsis) {
    // The lines are measured below with this same font and width. Measuring with another font
    // would make the width check meaningless.
    const QFont font = DesignTokens::font(DesignTokens::Font::tileCaptionFont);
    const int width = 142;
    const QString ellipsis(QChar(0x2026));
    // The line count is exact, not an upper limit, and the last field says whether the final line
    // must end in an ellipsis.
    struct Case {
        const char* name;
        QString text;
        int lines;
        bool shortened;
    };
    const Case cases[] = {
        {"short", "March.pdf", 1, false},
        {"two words", "Current account statement of March.pdf", 2, false},
        {"one long word", "statement_current_account_12345678_20240108_final_copy.pdf", 2, true},
        {"words then a long word",
         "March statement_current_account_12345678_20240108_final_copy.pdf", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = DocumentTileDelegate::nameLines(c.text, font, width);
        ASSERT_EQ(lines.size(), c.lines) << lines.join('|').toStdString();
        // The width is checked for each line, because a long word broken in the wrong place could
        // overflow on the first line as well as on the last.
        for (const QString& line : lines)
            EXPECT_LE(QFontMetrics(font).horizontalAdvance(line), width) << line.toStdString();
        // The first line must be a plain prefix of the name, so text may be lost at the end but
        // not at the start.
        EXPECT_TRUE(c.text.startsWith(lines.front())) << lines.front().toStdString();
        EXPECT_EQ(lines.back().endsWith(ellipsis), c.shortened) << lines.back().toStdString();
        // A wrap may drop the space it breaks at, so both sides are compared without spaces:
        // "Current account statement of March.pdf" must give back
        // "CurrentaccountstatementofMarch.pdf". The name is copied first because remove changes
        // the string it is called on.
        if (!c.shortened) {
            EXPECT_EQ(lines.join(QString()).remove(' '), QString(c.text).remove(' '));
        }
    }
}

TEST(DocumentFactsTest, CountsPluralsDatesNamesAndStatus) {
    StoredDocument record = libraryfixtures::recordNamed("March.pdf", 700'000'000);
    DocumentFacts facts = DocumentFacts::of(record);
    EXPECT_EQ(facts.name, "March.pdf");
    EXPECT_EQ(facts.status, DocumentStatus::done);
    EXPECT_FALSE(facts.date.empty());
    // In the row, "page" and "table" both follow their number. The tile writes "pp" even for one
    // page, and only its table count changes form.
    EXPECT_EQ(facts.rowDetail(), "1 page \u00B7 1 table \u00B7 " + facts.date);
    EXPECT_EQ(facts.tileCounts(), "1 pp \u00B7 1 table");
    const std::string imported = facts.date;
    // A modification date wins; a display name is shown as it stands.
    record.modifiedAt = Date{700'000'000 + 90 * 86400.0};
    record.displayName = "  Q3 ";
    // Open questions alone turn the status from done to needing review; nothing else about the
    // status is set on the record.
    record.pendingQuestions = 2;
    facts = DocumentFacts::of(record);
    EXPECT_NE(facts.date, imported);
    EXPECT_EQ(facts.name, "  Q3 ");
    EXPECT_EQ(facts.status, DocumentStatus::needsReview);
    // No tables, several pages.
    record.document = libraryfixtures::statementDocument("Blank.pdf", 3, 0, 0);
    // The tables are cleared page by page so that the zero below does not depend on what the
    // fixture puts there. Zero takes the plural, as in "0 tables".
    for (Page& page : record.document.pages)
        page.tables.clear();
    record.pendingQuestions = 0;
    facts = DocumentFacts::of(record);
    EXPECT_EQ(facts.rowDetail(), "3 pages \u00B7 0 tables \u00B7 " + facts.date);
    EXPECT_EQ(facts.tileCounts(), "3 pp \u00B7 0 tables");
}

TEST(DocumentFactsTest, DatesAreTheLocalesMediumStyle) {
    // 2026-03-04 12:00 UTC.
    EXPECT_EQ(text::mediumDate(1772625600, "en_US"), "Mar 4, 2026");
    EXPECT_EQ(text::mediumDate(1772625600, "en_GB"), "4 Mar 2026");
}

// A shown document list over a fixture library. The column works on the library's model and
// reaches its undo through a callback, so tests change the model and then look at the rows.
class QueueRowsTest : public ::testing::Test {
protected:
    QueueRowsTest()
        : column(*library.model, [this] { return &library.undo; }, {}) {
        // The column needs a size and must be shown, as the tests use row rectangles, click into
        // the viewport and ask whether its parts are visible.
        column.resize(400, 700);
        column.show();
    }
    // The library is declared before the column because the column is built from it and, being
    // destroyed first, never outlives it.
    viewtest::Library library;
    DocumentListColumn column;
};

TEST_F(QueueRowsTest, JobRowsThenFailureRowsThenDocumentsWhileFilesImport) {
    const fs::path one =
        modeltest::writeFile(library.harness.path("in/One.pdf"), modeltest::statementPdf(4));
    const fs::path two =
        modeltest::writeFile(library.harness.path("in/Two.pdf"), modeltest::statementPdf(5));
    // Both broken files start with a PDF header but have no usable content, so they are taken up
    // as jobs and then fail while being read.
    const fs::path broken =
        modeltest::writeFile(library.harness.path("in/Broken.pdf"), "%PDF-1.4\nnot really\n");
    const fs::path broken2 =
        modeltest::writeFile(library.harness.path("in/Broken2.pdf"), "%PDF-1.4\nnor this\n");
    library.model->importFiles({one, two, broken, broken2});
    DocumentListModel& rows = *column.listModel();
    // The rows are read straight after the call, with no events run between, so the jobs must be
    // listed at once.
    ASSERT_EQ(rows.kind(0), DocumentListModel::Kind::job);
    EXPECT_EQ(rows.data(rows.index(0), Qt::DisplayRole).toString(), QStringLiteral("One.pdf"));
    EXPECT_FALSE(rows.flags(rows.index(0)) & Qt::ItemIsSelectable);
    // badgeRect gets false for a job row and true for the failure row further down, which is the
    // kind that also has a place to dismiss it.
    EXPECT_EQ(
        DocumentRowDelegate::helpAt(
            rows.index(0), column.listView()->visualRect(rows.index(0)),
            DocumentRowDelegate::badgeRect(column.listView()->visualRect(rows.index(0)), false)
                .center()),
        QStringLiteral("Processing"));
    // Select-all takes documents only.
    column.listView()->selectAll();
    // Four documents were there before the import. The job rows add nothing to the selection, and
    // each selected id must belong to a document row.
    EXPECT_EQ(library.model->selection().size(), 4u);
    for (const Uuid& id : library.model->selection())
        EXPECT_GE(rows.rowOf(id), 0);

    // Both conditions are needed: an empty job list alone would not show that the two failures
    // have been recorded.
    ASSERT_TRUE(viewtest::waitUntil(
        [&] { return library.model->jobs().empty() && library.model->failures().size() == 2; }));
    viewtest::drainEvents();
    ASSERT_EQ(rows.kind(0), DocumentListModel::Kind::failure);
    ASSERT_EQ(rows.kind(1), DocumentListModel::Kind::failure);
    EXPECT_EQ(rows.kind(2), DocumentListModel::Kind::document);
    // Two failures, then the four earlier documents and the two that imported.
    EXPECT_EQ(rows.count(), 2 + 6);
    const auto& failure = std::get<LibraryModel::Failure>(rows.entry(0));
    EXPECT_FALSE(failure.message.empty());
    // The rectangle is taken only now, after the events have run, because the rows moved when the
    // jobs gave way to failures.
    QRect rect = column.listView()->visualRect(rows.index(0));
    EXPECT_EQ(DocumentRowDelegate::helpAt(rows.index(0), rect,
                                          DocumentRowDelegate::badgeRect(rect, true).center()),
              QStringLiteral("Failed"));
    EXPECT_EQ(DocumentRowDelegate::helpAt(rows.index(0), rect,
                                          DocumentRowDelegate::dismissRect(rect).center()),
              QStringLiteral("Dismiss"));
    // Dismiss removes that failure alone.
    const Uuid other = std::get<LibraryModel::Failure>(rows.entry(1)).id;
    QTest::mouseClick(column.listView()->viewport(), Qt::LeftButton, {},
                      DocumentRowDelegate::dismissRect(rect).center());
    ASSERT_EQ(library.model->failures().size(), 1u);
    EXPECT_EQ(library.model->failures().front().id, other);
    EXPECT_EQ(rows.kind(0), DocumentListModel::Kind::failure);
    EXPECT_EQ(rows.kind(1), DocumentListModel::Kind::document);

    // The grid shows no failure, but the failure keeps the empty state away.
    library.model->setViewMode(LibraryModel::ViewMode::grid);
    // The search empties the grid, so the remaining failure is the one thing that can hold back
    // the empty state.
    library.model->setSearch("no document has this text");
    EXPECT_EQ(column.gridModel()->count(), 0);
    EXPECT_FALSE(column.emptyState()->isVisible());
    EXPECT_TRUE(column.gridView()->isVisible());
    // The search still matches nothing, so removing the last failure is what brings the empty
    // state up.
    library.model->dismissFailure(other);
    EXPECT_TRUE(column.emptyState()->isVisible());
}

TEST_F(QueueRowsTest, AJobShowsProcessingUntilItHasATotalThenABar) {
    // A total of zero stands for a total not yet known; the later change to 1 of 3 is what gives
    // the bar something to show.
    LibraryModel::Job job{Uuid::random(), "Queued.pdf", std::nullopt, 0, 0};
    library.model->setJobs({job});
    QImage before(column.listView()->viewport()->size(), QImage::Format_RGB32);
    column.listView()->viewport()->render(&before);
    job.done = 1;
    job.total = 3;
    // The same job is sent again with its id unchanged, so the rendering differs through its
    // progress and not through another row.
    library.model->setJobs({job});
    QImage after(column.listView()->viewport()->size(), QImage::Format_RGB32);
    column.listView()->viewport()->render(&after);
    EXPECT_NE(before, after);
    EXPECT_EQ(column.listModel()->kind(0), DocumentListModel::Kind::job);
    // With the jobs gone, the first row is a document again and no job row lingers.
    library.model->setJobs({});
    EXPECT_EQ(column.listModel()->kind(0), DocumentListModel::Kind::document);
}

} // namespace
} // namespace vx
