// The document context menu, the rename dialog and the export of library
// documents.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/LibraryViewFixtures.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Separators become "---", so one comparison of the list checks the wording, the order and the
// grouping of a menu.
std::vector<std::string> texts(QMenu* menu) {
    std::vector<std::string> shown;
    for (QAction* action : menu->actions())
        shown.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return shown;
}

// Compares the whole text, indentation included, and looks at this menu's own level only: an entry
// of a submenu has to be looked for in that submenu. Returns null if there is none.
QAction* find(QMenu* menu, const std::string& text) {
    for (QAction* action : menu->actions())
        if (action->text().toStdString() == text)
            return action;
    return nullptr;
}

// Replaces the name prompt, the save dialog and the error box by hooks that record what they were
// given, so the tests run without a dialog. The column is made in the constructor's body, when the
// members the hooks write to exist.
class MenuTest : public ::testing::Test {
protected:
    explicit MenuTest(bool folders = true)
        : library(folders) {
        DocumentListColumn::Hooks hooks;
        // Returns whatever the test last put in answer; an empty optional stands for Cancel.
        hooks.askName = [this](QWidget*, const std::string& name) {
            asked.push_back(name);
            return answer;
        };
        hooks.chooseDestination =
            [this](const ExportFlows::SaveRequest& request) -> std::optional<fs::path> {
            requests.push_back(request);
            // Only names a place under export/. The test that exports has to create that directory
            // first.
            return library.harness.path("export/" + request.suggestedName);
        };
        hooks.showError = [this](QWidget*, const std::string& message) {
            errors.push_back(message);
        };
        column = std::make_unique<DocumentListColumn>(
            *library.model, [this] { return &library.undo; }, hooks);
    }
    // The menu has no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QMenu> menuFor(const StoredDocument& record) {
        return std::unique_ptr<QMenu>(column->documentMenu(record, nullptr));
    }
    LibraryModel& model() { return *library.model; }

    viewtest::Library library;
    std::unique_ptr<DocumentListColumn> column;
    std::vector<std::string> asked;
    std::optional<std::string> answer;
    std::vector<ExportFlows::SaveRequest> requests;
    std::vector<std::string> errors;
};

// Passes on the flag for a library without folders, since the framework calls a fixture's
// constructor without arguments.
class NoFolderMenuTest : public MenuTest {
protected:
    NoFolderMenuTest()
        : MenuTest(false) {}
};

TEST_F(MenuTest, OutsideASelectionTheMenuActsOnTheDocumentAlone) {
    model().setSelection({library.march.id, library.april.id, library.scan.id});
    auto menu = menuFor(library.review);
    EXPECT_EQ(texts(menu.get()),
              (std::vector<std::string>{"Open", "Reveal Original in File Manager", "---", "Move To",
                                        "Add to Favorites", "Rename\u2026", "Export", "---",
                                        "Move to Trash"}));
    for (const char* item : {"Open", "Reveal Original in File Manager", "Rename\u2026"})
        EXPECT_TRUE(find(menu.get(), item)->isEnabled()) << item;
    // Building the menu leaves the three selected documents alone; only triggering Open below
    // moves the selection to Review.
    EXPECT_EQ(model().selection().size(), 3u);
    find(menu.get(), "Open")->trigger();
    EXPECT_EQ(model().selection(), std::unordered_set<Uuid>{library.review.id});
    EXPECT_NE(model().itemWithID(library.review.id)->lastOpenedAt, std::nullopt);
}

TEST_F(MenuTest, RightClickOnADocumentOutsideTheSelectionLeavesTheSelection) {
    model().setSelection({library.march.id});
    column->resize(300, 700);
    column->show();
    QListView* list = column->listView();
    QRect rect;
    // Rows that hold no document give null, so that is checked before the id is read.
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (column->listModel()->document(row) != nullptr &&
            column->listModel()->document(row)->id == library.review.id)
            rect = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid());

    std::vector<std::string> shown;
    bool openEnabled = false;
    // Set before the event is sent: if the menu runs its own event loop, sendEvent returns only
    // once the menu has closed, and reading it afterwards would be too late. The timer fires
    // inside that loop, notes the entries and closes the menu.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = texts(menu);
            openEnabled = find(menu, "Open")->isEnabled();
            menu->close();
        }
    });
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, rect.center());
    // Simulated mouse buttons do not produce a context menu event, so it is sent by hand between
    // press and release, as a real right click would bring it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                            list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &event);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, rect.center());

    // Still empty if no menu was open when the timer fired; back() below needs at least one entry.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Move to Trash"); // the clicked document alone
    EXPECT_TRUE(openEnabled);
    EXPECT_EQ(model().selection(), std::unordered_set<Uuid>{library.march.id});
}

TEST_F(MenuTest, InsideASelectionOfThreeItActsOnAllThree) {
    model().setSelection({library.march.id, library.april.id, library.scan.id});
    auto menu = menuFor(library.april);
    for (const char* item : {"Open", "Reveal Original in File Manager", "Rename\u2026"})
        EXPECT_FALSE(find(menu.get(), item)->isEnabled()) << item;
    // Taken by position, because the entry's text changes with the number of documents.
    QAction* trash = menu->actions().back();
    EXPECT_EQ(trash->text(), QStringLiteral("Move 3 Documents to Trash"));
    trash->trigger();
    for (const Uuid& id : {library.march.id, library.april.id, library.scan.id})
        EXPECT_NE(model().itemWithID(id)->trashedAt, std::nullopt);
    EXPECT_EQ(library.undo.undoText(), QStringLiteral("Move 3 Documents to Trash"));
}

TEST_F(MenuTest, TheFavoritesItemAddsUnlessEveryTargetIsAFavorite) {
    model().setSelection({library.march.id, library.scan.id}); // March is a favourite
    auto menu = menuFor(library.scan);
    // One of the two targets is not a favourite yet, so the entry adds. After that both are, and
    // the menu built next offers to remove.
    QAction* item = find(menu.get(), "Add to Favorites");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(model().itemWithID(library.scan.id)->favorite, std::optional<bool>(true));
    // The wording is chosen when the menu is built, so a new one is needed to see the change.
    menu = menuFor(library.scan);
    item = find(menu.get(), "Remove from Favorites");
    ASSERT_NE(item, nullptr);
    item->trigger();
    // Compared with a set true, so that both an empty value and a stored false pass as not a
    // favourite.
    EXPECT_NE(model().itemWithID(library.scan.id)->favorite, std::optional<bool>(true));
    EXPECT_NE(model().itemWithID(library.march.id)->favorite, std::optional<bool>(true));
}

TEST_F(MenuTest, InTheTrashOnlyPutBackWhichUndoes) {
    model().setScope(LibraryScope::trash());
    auto menu = menuFor(library.trashed);
    EXPECT_EQ(texts(menu.get()), std::vector<std::string>{"Put Back"});
    menu->actions().front()->trigger();
    EXPECT_EQ(model().itemWithID(library.trashed.id)->trashedAt, std::nullopt);
    // Put Back is a command of its own on the undo stack, and undoing it returns the document to
    // the Trash.
    EXPECT_EQ(library.undo.undoText(), QStringLiteral("Put Back"));
    library.undo.undo();
    EXPECT_NE(model().itemWithID(library.trashed.id)->trashedAt, std::nullopt);
}

TEST_F(MenuTest, MoveToListsEveryFolderIndentedByDepth) {
    model().createFolder(library.cards.id); // Bank / Cards / New Folder
    // A new folder starts out being renamed; this ends that state before the menu is built.
    model().setRenamingFolder(std::nullopt);
    model().setExpandedFolders({}); // collapsed in the sidebar, listed anyway
    model().setScope(LibraryScope::all());
    auto menu = menuFor(library.scan);
    QMenu* moveTo = find(menu.get(), "Move To")->menu();
    // Four spaces for each level: Cards lies one level down and gets four, the folder inside it
    // two levels down and gets eight.
    EXPECT_EQ(texts(moveTo),
              (std::vector<std::string>{"No Folder (All Documents)", "---", "Bank", "    Cards",
                                        "        New Folder", "Loans", "---", "New Folder\u2026"}));
    // The spaces are part of the entry's text, so they belong in the lookup too.
    find(moveTo, "    Cards")->trigger();
    EXPECT_EQ(model().itemWithID(library.scan.id)->folderID, library.cards.id);
    find(moveTo, "No Folder (All Documents)")->trigger();
    EXPECT_EQ(model().itemWithID(library.scan.id)->folderID, std::nullopt);
}

TEST_F(NoFolderMenuTest, WithoutFoldersNoDividerFollowsNoFolder) {
    auto menu = menuFor(library.scan);
    // The divider before the folders and the one after them would meet here, so only one may be
    // left.
    EXPECT_EQ(texts(find(menu.get(), "Move To")->menu()),
              (std::vector<std::string>{"No Folder (All Documents)", "---", "New Folder\u2026"}));
}

TEST_F(MenuTest, NewFolderTakesBothTargetsIntoTheNewFolderShownNow) {
    model().createFolder(std::nullopt); // "New Folder" is taken
    model().setRenamingFolder(std::nullopt);
    model().setScope(LibraryScope::all());
    model().setSelection({library.scan.id, library.review.id});
    auto menu = menuFor(library.scan);
    find(find(menu.get(), "Move To")->menu(), "New Folder\u2026")->trigger();
    // The new folder is the last in the list, behind the fixture's three and the one made above.
    const LibraryFolder created = model().folders().folders.back();
    EXPECT_EQ(created.name, "New Folder 2");
    // The new folder is shown at once and its name is open for editing, while both documents have
    // already moved into it.
    EXPECT_EQ(model().scope(), LibraryScope::folder(created.id));
    EXPECT_EQ(model().renamingFolder(), created.id);
    for (const Uuid& id : {library.scan.id, library.review.id})
        EXPECT_EQ(model().itemWithID(id)->folderID, created.id);
}

TEST_F(MenuTest, RenameTrimsClearsWhenBlankAndCancelStoresNothing) {
    auto menu = menuFor(library.scan);
    answer = "  Q3  ";
    find(menu.get(), "Rename\u2026")->trigger();
    // The prompt starts with the file name as long as the document has no name of its own.
    EXPECT_EQ(asked, std::vector<std::string>{"Scan.jpg"});
    EXPECT_EQ(model().itemWithID(library.scan.id)->displayName, "Q3");
    answer = std::nullopt; // Cancel
    // Rename is entry 5, counting from 0 with the separator at 2. The record is read again from
    // the model, because the prompt has to offer the new name, and the temporary menu lives until
    // the statement ends.
    menuFor(*model().itemWithID(library.scan.id))->actions()[5]->trigger();
    EXPECT_EQ(asked.back(), "Q3");
    EXPECT_EQ(model().itemWithID(library.scan.id)->displayName, "Q3");
    answer = " \n ";
    menuFor(*model().itemWithID(library.scan.id))->actions()[5]->trigger();
    // Only white space is left after " \n ", and trimming that gives nothing, so the name is
    // removed instead of being stored empty.
    EXPECT_EQ(model().itemWithID(library.scan.id)->displayName, std::nullopt);
}

TEST_F(MenuTest, RenameDialogShowsTheFieldAboveItsButtonsAndStoresTheTypedName) {
    // A second column with no hooks set, so Rename brings up the real dialog.
    DocumentListColumn plain(*library.model, [this] { return &library.undo; }, {});
    auto menu = std::unique_ptr<QMenu>(plain.documentMenu(library.scan, nullptr));
    int fieldBottom = -1;
    int buttonsTop = -1;
    // The dialog blocks inside trigger() below, so the timer has to be set first; it fires while
    // the dialog is open, measures it, types the name and presses Rename.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(field && buttons);
        EXPECT_EQ(field->text(), "Scan.jpg");
        fieldBottom = field->mapTo(dialog, QPoint(0, field->height())).y();
        buttonsTop = buttons->mapTo(dialog, QPoint(0, 0)).y();
        field->setText("Q4");
        // The button is found by its text among those of the box; clicking it ends the dialog and
        // lets trigger() return.
        for (QAbstractButton* button : buttons->buttons())
            if (button->text() == "Rename")
                button->click();
    });
    find(menu.get(), "Rename\u2026")->trigger();
    EXPECT_GE(buttonsTop, fieldBottom);
    // Both positions start at -1, and -1 >= -1 would pass the check above, so this one shows that
    // the dialog was really measured.
    EXPECT_GE(fieldBottom, 0);
    EXPECT_EQ(model().itemWithID(library.scan.id)->displayName, "Q4");
}

TEST_F(MenuTest, ExportUsesTheDisplayNameAndLeavesTrashedDocumentsOut) {
    fs::create_directories(library.harness.path("export"));
    // The record in library.march still has the old name. The suggested name below must follow the
    // model, not the record handed to the menu.
    model().setDisplayName({library.march.id}, "March 2026");
    auto menu = menuFor(library.march);
    QMenu* exportMenu = find(menu.get(), "Export")->menu();
    EXPECT_EQ(texts(exportMenu), (std::vector<std::string>{"Excel (.xlsx)", "CSV", "Markdown",
                                                           "JSON (vellumark.v1)", "Text (TSV)"}));
    find(exportMenu, "CSV")->trigger();
    // Stops here if the save hook was not called, since back() needs an entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests.back().suggestedName.starts_with("March 2026"))
        << requests.back().suggestedName;
    EXPECT_TRUE(fs::exists(library.harness.path("export/" + requests.back().suggestedName)));
    // Two documents make one file; a trashed one is left out.
    column->exportSelection({library.march.id, library.trashed.id}, ExportFormat::csv);
    ASSERT_EQ(requests.size(), 2u);
    // Leaving out the trashed document leaves one, so the file is named after March and not like
    // an export of several.
    EXPECT_TRUE(requests.back().suggestedName.starts_with("March 2026"));
    column->exportSelection({library.march.id, library.scan.id}, ExportFormat::json);
    ASSERT_EQ(requests.size(), 3u);
    // With two documents left no single name fits, so the general name for the format is
    // suggested.
    EXPECT_EQ(requests.back().suggestedName,
              ExportFlows::suggestedDocumentsFileName(ExportFormat::json));
    EXPECT_TRUE(errors.empty());
}

} // namespace
} // namespace vx
