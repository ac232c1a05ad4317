// The document list column: title and count, drags, Return and the delete
// keys, empty states, preferences, and the grid's click rules.

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/LibraryViewFixtures.h"
#include "app/widgets/EmptyStateView.h"
#include "verification/analysis/StatementFixture.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Shows a real column over the fixture library. The library is declared before the column and so
// destroyed after it, which matters because the column is given the library's model and hooks that
// reach into its undo stack.
class ListColumnTest : public ::testing::Test {
protected:
    explicit ListColumnTest(bool withSample = true) {
        DocumentListColumn::Hooks hooks;
        // The flag is captured by value, since the parameter is gone when the hook runs. The path
        // is only a name here: a test that imports the sample has to write the file first.
        hooks.sampleStatement = [this, withSample]() -> std::optional<fs::path> {
            if (!withSample)
                return std::nullopt;
            return library.harness.path("Sample Statement.pdf");
        };
        column = std::make_unique<DocumentListColumn>(
            *library.model, [this] { return &library.undo; }, hooks);
        column->resize(400, 700);
        // Without a shown window isVisible() is false for every child, and the visibility checks
        // below would mean nothing.
        column->show();
    }
    LibraryModel& model() { return *library.model; }
    // The cast picks the Qt::Key overload of keyClick, which also has one for char.
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    std::vector<Uuid> shownIDs() { return column->shownIDs(); }

    viewtest::Library library;
    std::unique_ptr<DocumentListColumn> column;
};

// The test framework builds fixtures without arguments, so the variant without a sample needs a
// class of its own that passes the flag on.
class NoSampleColumnTest : public ListColumnTest {
protected:
    NoSampleColumnTest()
        : ListColumnTest(false) {}
};

TEST_F(ListColumnTest, TitleAndCountFollowTheScope) {
    EXPECT_EQ(column->titleLabel()->text(), QStringLiteral("All Documents"));
    // Five documents are stored, but the trashed one is not counted under All Documents.
    EXPECT_EQ(column->subtitleLabel()->text(), QStringLiteral("4 documents"));
    model().setScope(LibraryScope::folder(library.cards.id));
    EXPECT_EQ(column->titleLabel()->text(), QStringLiteral("Cards"));
    EXPECT_EQ(column->subtitleLabel()->text(), QStringLiteral("1 document"));
    model().setScope(LibraryScope::folder(library.loans.id));
    // An empty folder leaves the subtitle blank instead of saying "0 documents".
    EXPECT_EQ(column->subtitleLabel()->text(), QString());
    EXPECT_FALSE(column->emptyTrashButton()->isVisible());
    model().setScope(LibraryScope::trash());
    EXPECT_TRUE(column->emptyTrashButton()->isVisible());
    model().setSearch("nothing matches this");
    // The scope is still the Trash and it still holds a document, but the search hides it, so the
    // button goes as well.
    EXPECT_FALSE(column->emptyTrashButton()->isVisible());
}

TEST_F(ListColumnTest, TheSearchPromptFitsTheNarrowestColumnAlsoInTheTrash) {
    model().setScope(LibraryScope::trash());
    column->resize(240, 700);
    // Lets the layout settle at the new width before the field is measured.
    QApplication::processEvents();
    QLineEdit* field = column->searchField();
    ASSERT_TRUE(column->emptyTrashButton()->isVisible());
    // The prompt, the leading glass and the clear button side by side.
    const int icons = 2 * field->style()->pixelMetric(QStyle::PM_SmallIconSize);
    // With small icons of 16 pixels, for instance, the field has to be at least 32 pixels wider
    // than its prompt.
    EXPECT_GE(field->width(),
              field->fontMetrics().horizontalAdvance(field->placeholderText()) + icons);
    // The field's right edge in the column's coordinates: being wide enough does not count if the
    // field runs out of the column.
    EXPECT_LE(field->mapTo(column.get(), QPoint(field->width(), 0)).x(), column->width());
}

TEST_F(ListColumnTest, TheDragTextOfThreeSelectedDocumentsNamesThemAll) {
    model().setSelection({library.march.id, library.scan.id, library.review.id});
    // The caller owns the returned data, so it is held in a unique_ptr. The drag starts on Scan,
    // yet has to carry the whole selection.
    std::unique_ptr<QMimeData> data(column->dragData(library.scan.id));
    const std::string text = data->text().toStdString();
    ASSERT_TRUE(text.starts_with("vellumark-docs:"));
    // The selection is an unordered set, so the ids are looked for one by one and their order in
    // the text is left open.
    for (const Uuid& id : {library.march.id, library.scan.id, library.review.id})
        EXPECT_NE(text.find(id.text()), std::string::npos);
    // A document outside the selection drags alone.
    data.reset(column->dragData(library.april.id));
    // With a single id the text is fully determined, so here it is compared whole.
    EXPECT_EQ(data->text().toStdString(), "vellumark-docs:" + library.april.id.text());
}

TEST_F(ListColumnTest, ListSelectionAndTheModelsSelectionFollowEachOther) {
    model().setSelection({library.scan.id});
    QListView* list = column->listView();
    EXPECT_TRUE(list->selectionModel()->isRowSelected(column->listModel()->rowOf(library.scan.id)));
    // Select adds the row without clearing the others, just as a Control click would. The model
    // should therefore end up with Scan, set from its own side, and April, set from the view's.
    list->selectionModel()->select(
        column->listModel()->index(column->listModel()->rowOf(library.april.id)),
        QItemSelectionModel::Select);
    EXPECT_EQ(model().selection(), (std::unordered_set<Uuid>{library.scan.id, library.april.id}));
}

TEST_F(ListColumnTest, ReturnOpensOnlyASingleSelectedDocument) {
    QListView* list = column->listView();
    // Nothing is selected yet, so Return must leave every document without an opening time, which
    // is the trace that opening leaves in the model.
    press(list, Qt::Key_Return);
    for (const StoredDocument& record : model().items())
        EXPECT_EQ(record.lastOpenedAt, std::nullopt);
    model().setSelection({library.march.id, library.scan.id});
    // Two selected documents are refused with false rather than opening one of them. The last line
    // of the test confirms that March was not opened on the way.
    EXPECT_FALSE(column->openSelected());
    model().setSelection({library.scan.id});
    press(list, Qt::Key_Return);
    EXPECT_NE(model().itemWithID(library.scan.id)->lastOpenedAt, std::nullopt);
    EXPECT_EQ(model().itemWithID(library.march.id)->lastOpenedAt, std::nullopt);
}

TEST_F(ListColumnTest, DeleteTrashesTheWholeSelectionAsOneUndoStepButNotInTheTrash) {
    model().setSelection({library.march.id, library.scan.id});
    model().setSearch("Scan"); // March is selected but hidden
    // Makes sure that the search really hides March; otherwise the test would not show that Delete
    // follows the selection and not the visible rows.
    ASSERT_EQ(column->shownIDs().size(), 1u);
    press(column->listView(), Qt::Key_Delete);
    EXPECT_NE(model().itemWithID(library.march.id)->trashedAt, std::nullopt);
    EXPECT_NE(model().itemWithID(library.scan.id)->trashedAt, std::nullopt);
    // Two documents, but one command, so that a single undo brings both back.
    EXPECT_EQ(library.undo.count(), 1);
    EXPECT_EQ(library.undo.undoText(), QStringLiteral("Move 2 Documents to Trash"));
    library.undo.undo();
    EXPECT_EQ(model().itemWithID(library.march.id)->trashedAt, std::nullopt);
    // In the Trash the key does nothing.
    model().setSearch("");
    model().setScope(LibraryScope::trash());
    model().setSelection({library.trashed.id});
    press(column->listView(), Qt::Key_Backspace);
    // The index is checked and not the count: a new command would replace the undone one and leave
    // the count at 1, but it would move the index from 0 to 1.
    EXPECT_EQ(library.undo.index(), 0);
    EXPECT_NE(model().itemWithID(library.trashed.id)->trashedAt, std::nullopt);
}

TEST_F(ListColumnTest, ACheckSettledInTheBackgroundBringsItsDocumentUnderNeedsReview) {
    // A record kept before its check was, whose balances do not follow.
    const testing::Grid rows{{"Date", "Description", "Amount", "Balance"},
                             {"03/04/2024", "Coffee", "-3.00", "97.00"},
                             {"04/04/2024", "Refund", "10.00", "150.00"},
                             {"05/04/2024", "Books", "-7.00", "143.00"}};
    using R = ColumnRole;
    const StoredDocument broken = makeStoredDocument(
        Uuid::random(), Date{5000}, "Broken.pdf",
        testing::statementDocument(
            {{{"Statement"}, rows, std::vector{R::date, R::description, R::amount, R::balance}}}),
        {}, 0, 1);
    // Works on a copy of the list and hands it back whole, so the broken record joins the five
    // stored ones without passing through an import.
    std::vector<StoredDocument> items = model().items();
    items.push_back(broken);
    model().setItems(items);
    model().setScope(LibraryScope::needsReview());
    // Reads the shown ids anew on each call, because waitUntil below calls it repeatedly until the
    // sweep has changed them.
    const auto shown = [&] {
        const auto ids = shownIDs();
        return std::find(ids.begin(), ids.end(), broken.id) != ids.end();
    };
    // The record must not be listed before the sweep, or its appearance afterwards would prove
    // nothing.
    ASSERT_FALSE(shown());
    model().startVerdictSweep();
    EXPECT_TRUE(viewtest::waitUntil(shown));
}

TEST_F(ListColumnTest, EmptyStatesPerScopeAndForASearch) {
    // What each scope shows once it holds nothing: the title doubles as the message when a check
    // in the loop fails.
    struct Case {
        LibraryScope scope;
        const char* title;
        const char* symbol;
    };
    // Every document to the Trash but one kept in Loans' sibling: the scopes empty out.
    model().setSearch("zzz no such words");
    EXPECT_TRUE(column->emptyState()->isVisible());
    EXPECT_EQ(column->emptyStateView()->title(),
              QStringLiteral("No Results for \u201Czzz no such words\u201D"));
    // A search without results offers no import, even though the scope is All Documents, where an
    // empty library does offer it.
    EXPECT_FALSE(column->importButton()->isVisible());
    model().setSearch("");
    model().moveToTrash({library.march.id, library.april.id, library.scan.id, library.review.id},
                        nullptr);
    // The four documents just moved and the one trashed by the fixture all go for good; otherwise
    // the Trash scope would not be empty below.
    model().emptyTrash();
    const Case cases[] = {
        {LibraryScope::folder(library.loans.id), "Empty Folder", "folder"},
        {LibraryScope::all(), "No Documents", "tray.and.arrow.down"},
        {LibraryScope::recents(), "No Recent Documents", "clock"},
        {LibraryScope::needsReview(), "Nothing to Review", "checkmark.seal"},
        {LibraryScope::favorites(), "No Favorites", "star"},
        {LibraryScope::trash(), "Trash Is Empty", "trash"},
    };
    for (const Case& c : cases) {
        model().setScope(c.scope);
        EXPECT_TRUE(column->emptyState()->isVisible()) << c.title;
        EXPECT_EQ(column->emptyStateView()->title().toStdString(), c.title);
        EXPECT_EQ(column->emptyStateView()->symbol(), c.symbol);
        // Import and the sample are offered under All Documents alone; the other five scopes show
        // only their words.
        const bool all = c.scope == LibraryScope::all();
        EXPECT_EQ(column->importButton()->isVisible(), all) << c.title;
        EXPECT_EQ(column->sampleButton()->isVisible(), all) << c.title;
    }
    model().setScope(LibraryScope::folder(library.loans.id));
    EXPECT_EQ(column->emptyStateView()->description().toStdString(),
              "Drag documents here from the list, or drop PDFs from the file manager to import "
              "them into this folder.");
    model().setScope(LibraryScope::all());
    EXPECT_EQ(column->emptyStateView()->description().toStdString(),
              "Drop PDFs or scans here, or choose Import (Ctrl+O). On-device: no upload, no "
              "account.");
    // The actions stand right under the words, however tall the column.
    for (const int height : {500, 900}) {
        column->resize(300, height);
        QApplication::processEvents();
        const QWidget* words = column->emptyStateView();
        // Measures to the lower end of the words themselves, through childrenRect, since the
        // widget around them may stretch with the column.
        const int wordsBottom = words->mapTo(column.get(), words->childrenRect().bottomLeft()).y();
        const int gap = column->importButton()->mapTo(column.get(), QPoint()).y() - wordsBottom;
        EXPECT_GE(gap, 0) << height;
        // The same limit holds at 500 and at 900 pixels, so a gap that grew with the column's
        // height would fail.
        EXPECT_LE(gap, 32) << height;
    }
    column->importButton()->click();
    EXPECT_TRUE(model().showImporter());
    // The sample is imported like any file, into no folder.
    modeltest::writeFile(library.harness.path("Sample Statement.pdf"), modeltest::statementPdf(2));
    column->sampleButton()->click();
    ASSERT_EQ(model().jobs().size(), 1u);
    EXPECT_EQ(model().jobs().front().folderID, std::nullopt);
    // The library still has no document, but the queued import fills a row of the list, which is
    // enough to hide the empty state.
    EXPECT_FALSE(column->emptyState()->isVisible()); // the job row
    // The test does not wait for the import, so the queue is stopped before the fixture is torn
    // down.
    model().stopQueue();
}

TEST_F(NoSampleColumnTest, OpenSampleStatementNeedsTheResource) {
    // The Trash is not emptied here: trashed documents do not count under All Documents, so moving
    // them is enough to bring up the empty state.
    model().moveToTrash({library.march.id, library.april.id, library.scan.id, library.review.id},
                        nullptr);
    EXPECT_TRUE(column->emptyState()->isVisible());
    EXPECT_TRUE(column->importButton()->isVisible());
    // The hook returned no path, so the sample button stays hidden while Import next to it is
    // still offered.
    EXPECT_FALSE(column->sampleButton()->isVisible());
}

TEST_F(ListColumnTest, PreferencesAreSavedOnChangesOnly) {
    // Building and showing the column must not write a preference; the value appears only after
    // the first change.
    EXPECT_FALSE(library.harness.settings.stringValue("LibraryViewMode"));
    model().setViewMode(LibraryModel::ViewMode::grid);
    EXPECT_EQ(library.harness.settings.stringValue("LibraryViewMode"), "grid");
    EXPECT_TRUE(column->gridView()->isVisible());
    // The mode changed through the model before, now through the button; both ways have to end in
    // the saved setting.
    column->listButton()->click();
    EXPECT_EQ(library.harness.settings.stringValue("LibraryViewMode"), "list");
    model().setSort(LibrarySort::name);
    EXPECT_EQ(library.harness.settings.stringValue("LibrarySort"), "Name");
    model().setAscending(true);
    EXPECT_EQ(library.harness.settings.boolValue("LibraryAscending"), true);
    EXPECT_EQ(column->sortButton()->toolTip(), QStringLiteral("Sort by name"));
}

TEST_F(ListColumnTest, FilesDroppedOnTheColumnGoToTheScopesFolder) {
    const fs::path file =
        modeltest::writeFile(library.harness.path("drop/In.pdf"), modeltest::statementPdf(2));
    QMimeData text;
    text.setText(QString::fromStdString(model().dragPayload(library.scan.id)));
    // Text dragged from the list itself carries no files, so the file drop turns it down and
    // leaves it to other handlers.
    EXPECT_FALSE(column->dropFiles(text));
    // A link that names no local file is answered, not passed over in silence.
    QMimeData link;
    link.setUrls({QUrl("https://example.invalid/In.pdf")});
    // The drop counts as handled although nothing is imported; the answer is the error message
    // checked next.
    EXPECT_TRUE(viewtest::drop(column.get(), link, QPoint(200, 300)));
    EXPECT_EQ(model().lastError(), std::string(LibraryModel::nothingToImport));
    // Clears the message, so that the error from the link does not linger into the real import.
    model().setLastError(std::nullopt);
    model().setScope(LibraryScope::folder(library.loans.id));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_TRUE(viewtest::drop(column.get(), files, QPoint(200, 300)));
    // The import runs in the background. Six is the fixture's five documents, the trashed one
    // included, plus the new file.
    ASSERT_TRUE(viewtest::waitUntil([&] { return model().items().size() == 6; }));
    const auto imported =
        std::find_if(model().items().begin(), model().items().end(),
                     [](const StoredDocument& d) { return d.title() == "In.pdf"; });
    ASSERT_NE(imported, model().items().end());
    // No folder was named in the drop: the import took it from the scope set above.
    EXPECT_EQ(imported->folderID, library.loans.id);
}

TEST_F(ListColumnTest, GridClickRules) {
    model().setSort(LibrarySort::name);
    model().setAscending(true);
    // April, March, Review.pdf, Scan.jpg
    const std::vector<Uuid> order = shownIDs();
    ASSERT_EQ(order.size(), 4u);
    const Uuid april = order[0], march = order[1], review = order[2], scan = order[3];
    using Set = std::unordered_set<Uuid>;
    // Control toggles and never opens.
    model().setSelection({march, review});
    // The last argument is the click count. Even as the second click of a pair, Control only takes
    // March out of the selection.
    column->clickTile(march, Qt::ControlModifier, 2);
    EXPECT_EQ(model().selection(), Set{review});
    EXPECT_EQ(model().itemWithID(march)->lastOpenedAt, std::nullopt);
    column->clickTile(scan, Qt::ControlModifier, 1);
    EXPECT_EQ(model().selection(), (Set{review, scan}));
    // Shift with an empty selection is a plain click.
    model().setSelection({});
    column->clickTile(march, Qt::ShiftModifier, 1);
    // The click also makes March the anchor for the Shift click that follows.
    EXPECT_EQ(model().selection(), Set{march});
    // Shift from the anchor replaces the selection with the range.
    column->clickTile(scan, Qt::ShiftModifier, 1);
    // March is row 1 and Scan row 3, so the range takes in rows 1 to 3, with Review between them.
    EXPECT_EQ(model().selection(), (Set{march, review, scan}));
    // An anchor that is not listed changes nothing.
    model().setSelection({library.trashed.id});
    column->clickTile(april, Qt::ShiftModifier, 1);
    // The trashed document is not shown under All Documents, so there is no row to start a range
    // from.
    EXPECT_EQ(model().selection(), Set{library.trashed.id});
    // A double click selects alone and opens; the third click only selects.
    column->clickTile(april, {}, 1);
    EXPECT_EQ(model().itemWithID(april)->lastOpenedAt, std::nullopt);
    column->clickTile(april, {}, 2);
    const auto opened = model().itemWithID(april)->lastOpenedAt;
    EXPECT_NE(opened, std::nullopt);
    EXPECT_EQ(model().selection(), Set{april});
    column->clickTile(april, {}, 1);
    // The time is compared with the one kept from the double click: a further plain click must not
    // open the document a second time.
    EXPECT_EQ(model().itemWithID(april)->lastOpenedAt, opened);
}

TEST_F(ListColumnTest, GridClicksReachTheRulesThroughTheView) {
    model().setViewMode(LibraryModel::ViewMode::grid);
    QListView* grid = column->gridView();
    const QModelIndex first = column->gridModel()->index(0);
    // The click has to land inside the tile, so its centre is taken from the view's own geometry.
    const QPoint at = grid->visualRect(first).center();
    const Uuid id = column->gridModel()->document(0)->id;
    // Sent to the viewport, where an item view receives its mouse events, so the view's own
    // handling has to work out the double click that the test before passed in by hand.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(model().selection(), std::unordered_set<Uuid>{id});
    EXPECT_NE(model().itemWithID(id)->lastOpenedAt, std::nullopt);
    EXPECT_TRUE(grid->visualRect(first).width() >= DocumentListColumn::gridMinimumColumn);
    // The cell may exceed the widest column by the spacing, so the upper limit is the sum of both.
    EXPECT_TRUE(grid->visualRect(first).width() <=
                DocumentListColumn::gridMaximumColumn + DocumentListColumn::gridSpacing);
}

} // namespace
} // namespace vx
