// The sidebar over a real library: its rows, badges, selection, folder rows,
// renaming, menus, and drops through the drag texts.

#include <QFocusEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>

#include "app/libraryview/FolderRowDelegate.h"
#include "app/libraryview/LibrarySidebar.h"
#include "app/libraryview/LibraryViewFixtures.h"

namespace vx {
namespace {

using viewtest::Library;

// The shortcut handed to the sidebar under test. Its text appears as Ctrl+Shift+N in the expected
// button help and in the empty-state hint, so a change here must be made in both places.
QKeySequence newFolderKey() {
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
}

// Runs a shown sidebar over a fixture library. Tests act either on the model or on the list with
// mouse, keys and drags, then check that the other side followed. The helpers lead from a scope to
// its row and from there to its rectangle, so most tests need no fixed row numbers.
class SidebarTest : public ::testing::Test {
protected:
    // With folders, the library holds Bank, Cards inside Bank, and Loans; without them it has no
    // folder. The events are run once after showing, so the list is laid out before a test asks
    // for a rectangle.
    explicit SidebarTest(bool folders = true)
        : library(folders)
        , sidebar(
              *library.model, [this] { return &library.undo; }, newFolderKey()) {
        sidebar.resize(260, 600);
        sidebar.show();
        viewtest::drainEvents();
    }

    LibraryModel& model() { return *library.model; }
    QListView* list() { return sidebar.listView(); }
    // Gives -1 for a scope that has no row, such as a folder hidden under a collapsed parent.
    int rowOf(const LibraryScope& scope) { return sidebar.model()->rowOf(scope); }
    // The rectangle is in the viewport's coordinates, which is why clicks and drags are sent to
    // the viewport and not to the list itself. It must be asked for again after rows move.
    QRect rectOf(int row) { return list()->visualRect(sidebar.model()->index(row)); }
    QRect folderRect(const LibraryFolder& folder) {
        return rectOf(rowOf(LibraryScope::folder(folder.id)));
    }
    // The rename field is the widget the list holds at the folder's row. A row without one gives
    // null, which is how tests tell that no rename field is open there.
    QLineEdit* editorOf(const LibraryFolder& folder) {
        return qobject_cast<QLineEdit*>(
            list()->indexWidget(sidebar.model()->index(rowOf(LibraryScope::folder(folder.id)))));
    }
    // Headers count as rows here too, so the result shows the exact order and position of
    // everything listed.
    std::vector<std::string> titles() {
        std::vector<std::string> shown;
        for (int row = 0; row < sidebar.model()->count(); ++row)
            shown.push_back(sidebar.model()
                                ->data(sidebar.model()->index(row), Qt::DisplayRole)
                                .toString()
                                .toStdString());
        return shown;
    }
    // An unknown id gives no value, so a comparison with a name fails cleanly if the folder has
    // gone.
    std::optional<std::string> folderName(const Uuid& id) {
        const auto folder = model().folders().folder(id);
        return folder ? std::optional(folder->name) : std::nullopt;
    }
    // A separator becomes "---", so a comparison also fixes where the menu is divided.
    static std::vector<std::string> actionTexts(QMenu* menu) {
        std::vector<std::string> texts;
        for (QAction* action : menu->actions())
            texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
        return texts;
    }
    // Finds the first entry with exactly this text, the ellipsis character included, or gives
    // null. Callers trigger the result directly, so the text must match the menu's own.
    QAction* action(QMenu* menu, const char* text) {
        for (QAction* item : menu->actions())
            if (item->text() == QString::fromUtf8(text))
                return item;
        return nullptr;
    }

    // The library comes first because the sidebar is built from its model and calls back into its
    // undo; in this order the sidebar is also destroyed before them.
    Library library;
    LibrarySidebar sidebar;
};

// The same sidebar over a library without folders, for the hint that depends on there being none.
class EmptySidebarTest : public SidebarTest {
protected:
    EmptySidebarTest()
        : SidebarTest(false) {}
};

TEST_F(SidebarTest, ListsHeadersScopesAndVisibleFoldersInOrder) {
    // Counting from 0, the headers are rows 0 and 6, followed by Bank at 7, Cards at 8 and Loans
    // at 9. Other tests use 0 and 6 directly for the headers, so a new scope row would shift those
    // numbers.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Library", "All Documents", "Recents",
                                                  "Needs Review", "Favorites", "Trash", "Folders",
                                                  "Bank", "Cards", "Loans"}));
    // Row 8 is Cards, one level in because it lies inside Bank.
    EXPECT_EQ(sidebar.model()->entry(8).depth, 1);
    // Headers cannot be selected.
    EXPECT_FALSE(sidebar.model()->flags(sidebar.model()->index(0)) & Qt::ItemIsSelectable);
    EXPECT_FALSE(sidebar.model()->flags(sidebar.model()->index(6)) & Qt::ItemIsSelectable);
    EXPECT_EQ(sidebar.newFolderHelp(), QStringLiteral("New Folder (Ctrl+Shift+N)"));
}

TEST(ScopeBadgeTest, ShowsCountsWithTheirColourExceptForRecentsAndTrash) {
    struct Case {
        LibraryScope::Kind kind;
        int count;
        std::optional<ScopeBadge> badge;
    };
    // A badge is absent for a zero count, and for recents and trash even when they hold something.
    // The flag is true for needsReview alone. Large numbers stay plain digits, 12345 without a
    // separator.
    const Case cases[] = {
        {LibraryScope::Kind::all, 4, ScopeBadge{"4", false}},
        {LibraryScope::Kind::all, 0, std::nullopt},
        {LibraryScope::Kind::recents, 3, std::nullopt},
        {LibraryScope::Kind::needsReview, 1, ScopeBadge{"1", true}},
        {LibraryScope::Kind::needsReview, 0, std::nullopt},
        {LibraryScope::Kind::favorites, 12345, ScopeBadge{"12345", false}},
        {LibraryScope::Kind::trash, 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scopeBadge(c.kind, c.count), c.badge) << scopeRowTitle(c.kind) << " " << c.count;
}

TEST_F(SidebarTest, CountsFollowTheLibrary) {
    // The library holds five documents and one of them is trashed, which leaves four here.
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::all())), 4);
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::needsReview())), 1);
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::favorites())), 1);
    // A folder counts its subfolders.
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::folder(library.bank.id))), 2);
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::folder(library.loans.id))), 0);
}

TEST_F(SidebarTest, ChevronTogglesOnlyFoldersWithChildrenAndCollapsingHidesEveryDescendant) {
    // The new folder sits two levels below the top, inside Cards. It is read from the end of the
    // folder list, where a newly created folder is put.
    const LibraryFolder deep = [&] {
        model().createFolder(library.cards.id);
        return model().folders().folders.back();
    }();
    // Ends any rename begun by creating the folder, so that no field lies over the rows clicked
    // next.
    model().setRenamingFolder(std::nullopt);
    // The deepest folder must be visible first, or its absence after the collapse would prove
    // nothing.
    ASSERT_GE(rowOf(LibraryScope::folder(deep.id)), 0);
    // Loans has no children: its chevron's place does nothing.
    const auto expandedBefore = model().expandedFolders();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      FolderRowDelegate::chevronRect(folderRect(library.loans), 0).center());
    EXPECT_EQ(model().expandedFolders(), expandedBefore);
    // Collapsing Bank hides Cards and the folder below it, although Cards stays expanded.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      FolderRowDelegate::chevronRect(folderRect(library.bank), 0).center());
    EXPECT_FALSE(model().expandedFolders().contains(library.bank.id));
    // Cards keeps its own expanded state. A row therefore depends on each ancestor being expanded,
    // not just on its parent.
    EXPECT_TRUE(model().expandedFolders().contains(library.cards.id));
    EXPECT_EQ(rowOf(LibraryScope::folder(library.cards.id)), -1);
    EXPECT_EQ(rowOf(LibraryScope::folder(deep.id)), -1);
    // There were ten rows and the new folder made eleven; Cards and the folder inside it are
    // hidden, which leaves nine.
    EXPECT_EQ(sidebar.model()->count(), 9);
}

TEST_F(EmptySidebarTest, TheHintShowsOnlyWhileThereIsNoFolder) {
    // Visibility holds only inside a shown parent, which the fixture provides.
    EXPECT_TRUE(sidebar.hint()->isVisible());
    EXPECT_EQ(sidebar.hint()->text().toStdString(),
              "Create folders with + or Ctrl+Shift+N.\nThey group documents here only; the file "
              "manager is untouched.");
    model().createFolder(std::nullopt);
    EXPECT_FALSE(sidebar.hint()->isVisible());
    // The folder just created is the only one, so deleting the first empties the list and the hint
    // must return.
    model().deleteFolder(model().folders().folders.front().id);
    EXPECT_TRUE(sidebar.hint()->isVisible());
}

TEST_F(SidebarTest, SelectionIsTheScopeAndAClearedSelectionKeepsIt) {
    // The selection is changed as the view would change it, without touching the model, so the
    // scope can only have followed from the list.
    list()->selectionModel()->select(sidebar.model()->index(rowOf(LibraryScope::favorites())),
                                     QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(model().scope(), LibraryScope::favorites());
    // An empty selection is not a scope. The model keeps its own, and the sidebar selects the
    // matching row again so that list and model agree.
    list()->selectionModel()->clearSelection();
    EXPECT_EQ(model().scope(), LibraryScope::favorites());
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(rowOf(LibraryScope::favorites())));
    // A click on a header leaves the scope.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rectOf(0).center());
    EXPECT_EQ(model().scope(), LibraryScope::favorites());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, folderRect(library.cards).center());
    EXPECT_EQ(model().scope(), LibraryScope::folder(library.cards.id));
    // A scope chosen elsewhere shows here.
    model().setScope(LibraryScope::trash());
    // The other direction: here the model changes first and the selected row follows it.
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(rowOf(LibraryScope::trash())));
}

TEST_F(SidebarTest, EmptyTrashIsTheTrashRowsOnlyMenuAndNeedsATrashedDocument) {
    // The menu is made without a parent, so the caller owns it and the smart pointer deletes it.
    std::unique_ptr<QMenu> menu(sidebar.contextMenu(rowOf(LibraryScope::trash()), nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(actionTexts(menu.get()), std::vector<std::string>{"Empty Trash\u2026"});
    EXPECT_TRUE(menu->actions().front()->isEnabled());
    // These scopes offer no menu at all and give null, so there is nothing to delete.
    for (const LibraryScope& scope : {LibraryScope::all(), LibraryScope::recents(),
                                      LibraryScope::needsReview(), LibraryScope::favorites()})
        EXPECT_EQ(sidebar.contextMenu(rowOf(scope), nullptr), nullptr);
    menu->actions().front()->trigger();
    // The library harness records the question in place of a dialog. One question was asked, and
    // the emptied trash shows that it was answered with yes.
    ASSERT_EQ(library.harness.questions.size(), 1u);
    EXPECT_EQ(model().countInScope(LibraryScope::trash()), 0);
    // The menu is built anew, because the check is on how a menu opened over an empty trash looks.
    menu.reset(sidebar.contextMenu(rowOf(LibraryScope::trash()), nullptr));
    EXPECT_FALSE(menu->actions().front()->isEnabled());
}

TEST_F(SidebarTest, FolderRenameTrimsOnReturnKeepsBlankAndEscape) {
    // Setting the renamed folder in the model is what opens the field in its row; the test does
    // not place the field itself.
    model().setRenamingFolder(library.loans.id);
    QLineEdit* editor = editorOf(library.loans);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Loans"));
    editor->setText(QStringLiteral("  Mortgage  "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(folderName(library.loans.id), "Mortgage");
    EXPECT_EQ(model().renamingFolder(), std::nullopt);
    // Pending events are run before looking again, so the row has had its chance to drop the
    // field.
    viewtest::drainEvents();
    EXPECT_EQ(editorOf(library.loans), nullptr);

    // Blank keeps the name and ends the rename.
    model().setRenamingFolder(library.loans.id);
    // Each rename opens a new field, so the pointer is fetched again and the earlier one is not
    // reused.
    editor = editorOf(library.loans);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("   "));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(folderName(library.loans.id), "Mortgage");
    EXPECT_EQ(model().renamingFolder(), std::nullopt);

    // Escape keeps the name, also when the field then loses the focus.
    model().setRenamingFolder(library.loans.id);
    editor = editorOf(library.loans);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Other"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // The focus loss is sent by hand to the same field straight after Escape, with no events run
    // between, as the field must still exist to receive it. A focus loss normally commits, so
    // without a mark that the rename was cancelled "Other" would be saved here.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(editor, &out);
    EXPECT_EQ(folderName(library.loans.id), "Mortgage");
    EXPECT_EQ(model().renamingFolder(), std::nullopt);
}

TEST_F(SidebarTest, FocusLossCommitsTheRenameAndANewFolderOpensInRenameMode) {
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      FolderRowDelegate::plusRect(rectOf(6)).center());
    // The three folders of the fixture and the new one. The size is checked before the last entry
    // is taken as the created folder.
    ASSERT_EQ(model().folders().folders.size(), 4u);
    // A copy made before the rename, so it keeps the name "New Folder"; only its id is used to
    // look the folder up afterwards.
    const LibraryFolder created = model().folders().folders.back();
    EXPECT_EQ(created.name, "New Folder");
    EXPECT_EQ(model().scope(), LibraryScope::folder(created.id));
    QLineEdit* editor = editorOf(created);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("New Folder"));
    // The trailing space shows that a commit by focus loss trims just as Return does.
    editor->setText(QStringLiteral("Receipts "));
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    // The event is delivered at once, so the name and the ended rename can be checked on the next
    // lines without running events.
    QCoreApplication::sendEvent(editor, &out);
    EXPECT_EQ(folderName(created.id), "Receipts");
    EXPECT_EQ(model().renamingFolder(), std::nullopt);
    // Double-clicking a name opens the field again.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {},
                       FolderRowDelegate::nameRect(folderRect(library.bank), 0).center());
    EXPECT_EQ(model().renamingFolder(), library.bank.id);
}

TEST_F(SidebarTest, FolderMenuOffersMoveToTopLevelOnlyWhenNested) {
    // Both menus are built before anything changes, and the first is used again after Cards has
    // moved.
    std::unique_ptr<QMenu> top(
        sidebar.contextMenu(rowOf(LibraryScope::folder(library.bank.id)), nullptr));
    EXPECT_EQ(actionTexts(top.get()),
              (std::vector<std::string>{"New Subfolder", "Rename", "---", "Delete Folder\u2026"}));
    std::unique_ptr<QMenu> nested(
        sidebar.contextMenu(rowOf(LibraryScope::folder(library.cards.id)), nullptr));
    EXPECT_EQ(actionTexts(nested.get()),
              (std::vector<std::string>{"New Subfolder", "Rename", "Move to Top Level", "---",
                                        "Delete Folder\u2026"}));
    // Cards loses its parent, which places it beside Bank and Loans.
    action(nested.get(), "Move to Top Level")->trigger();
    EXPECT_EQ(model().folders().folder(library.cards.id)->parentID, std::nullopt);
    // This menu was built before the move, yet it still acts on Bank.
    action(top.get(), "Rename")->trigger();
    EXPECT_EQ(model().renamingFolder(), library.bank.id);
}

TEST_F(SidebarTest, DeletingTheShownFolderAsksThenShowsAllDocumentsAndTrashesNothing) {
    model().setScope(LibraryScope::folder(library.bank.id));
    std::vector<std::string> asked;
    bool answer = false;
    // Stands in for the question to the user. The answer is captured by reference, so the same
    // callback first refuses and later agrees. While it runs, the sidebar must already name the
    // folder being deleted; after either answer that is cleared again.
    sidebar.setConfirmDelete([&](QWidget*, const LibraryFolder& folder) {
        asked.push_back(folder.name);
        EXPECT_EQ(sidebar.deleting(), folder);
        return answer;
    });
    std::unique_ptr<QMenu> menu(
        sidebar.contextMenu(rowOf(LibraryScope::folder(library.bank.id)), nullptr));
    action(menu.get(), "Delete Folder\u2026")->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"Bank"});
    EXPECT_EQ(model().folders().folders.size(), 3u); // cancelled
    EXPECT_EQ(sidebar.deleting(), std::nullopt);
    answer = true;
    action(menu.get(), "Delete Folder\u2026")->trigger();
    // Deleting Bank takes its subfolder Cards along, so of three folders only Loans is left.
    EXPECT_EQ(model().folders().folders.size(), 1u);
    // The shown folder no longer exists, so the scope falls back to all documents, and the row
    // selected in the list has to move with it.
    EXPECT_EQ(model().scope(), LibraryScope::all());
    EXPECT_TRUE(list()->selectionModel()->isRowSelected(rowOf(LibraryScope::all())));
    // Deleting a folder only takes its documents out of it. The one trashed earlier keeps its
    // trash date and is therefore left out of the second check.
    for (const StoredDocument& record : model().items()) {
        EXPECT_EQ(record.folderID, std::nullopt) << record.title();
        if (record.id != library.trashed.id) {
            EXPECT_EQ(record.trashedAt, std::nullopt) << record.title();
        }
    }
    EXPECT_EQ(sidebar.deleting(), std::nullopt);
}

// Returned by pointer because a QMimeData is a QObject and cannot be copied. The caller must keep
// the pointer alive for as long as the drag helpers use the data.
std::unique_ptr<QMimeData> textData(const std::string& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(text));
    return data;
}

TEST_F(SidebarTest, DocumentsDroppedOnAFolderRowAreFiledAndTheCountsFollow) {
    // The payload is asked for one document but the selection has three. As that document is among
    // the selected, the drag carries them all, which the loop after the drop confirms.
    model().setSelection({library.march.id, library.scan.id, library.review.id});
    const std::string payload = model().dragPayload(library.scan.id);
    ASSERT_TRUE(payload.starts_with("vellumark-docs:"));
    QMimeData data;
    data.setText(QString::fromStdString(payload));
    EXPECT_TRUE(viewtest::drop(list()->viewport(), data, folderRect(library.loans).center()));
    viewtest::drainEvents();
    for (const Uuid& id : {library.march.id, library.scan.id, library.review.id})
        EXPECT_EQ(model().itemWithID(id)->folderID, library.loans.id);
    // Loans had no documents before, so the three dropped ones are its whole count.
    EXPECT_EQ(sidebar.model()->countOf(rowOf(LibraryScope::folder(library.loans.id))), 3);
    // A finished drop must take the highlight away by itself, as no leave event follows it here.
    EXPECT_EQ(sidebar.dropTarget(), std::nullopt);
}

TEST_F(SidebarTest, TheHighlightFollowsTheDragAcrossRows) {
    QMimeData data;
    data.setText(QString::fromStdString(model().dragPayload(library.scan.id)));
    using Target = LibraryModel::DropTarget;
    viewtest::dragMove(list()->viewport(), data, folderRect(library.bank).center());
    // The target is the folder under the pointer, set while the drag moves and before anything is
    // dropped.
    EXPECT_EQ(sidebar.dropTarget(), Target(LibraryModel::FolderTarget{library.bank.id}));
    viewtest::dragMove(list()->viewport(), data, folderRect(library.cards).center());
    EXPECT_EQ(sidebar.dropTarget(), Target(LibraryModel::FolderTarget{library.cards.id}));
    // A scope row is no folder row: the highlight goes.
    viewtest::dragMove(list()->viewport(), data, rectOf(rowOf(LibraryScope::all())).center());
    EXPECT_EQ(sidebar.dropTarget(), std::nullopt);
    viewtest::dragMove(list()->viewport(), data, folderRect(library.loans).center());
    // Another row took over: leaving the old one does not clear it.
    sidebar.setDropTarget(Target(LibraryModel::FolderTarget{library.bank.id}));
    // The last row dragged over was Loans, but the target now names Bank. Leaving clears the
    // target only when it is still the one this drag set.
    viewtest::dragLeave(list()->viewport());
    EXPECT_EQ(sidebar.dropTarget(), Target(LibraryModel::FolderTarget{library.bank.id}));
    // Dragging over Loans again makes it the target, so this time the leave does clear it.
    viewtest::dragMove(list()->viewport(), data, folderRect(library.loans).center());
    viewtest::dragLeave(list()->viewport());
    EXPECT_EQ(sidebar.dropTarget(), std::nullopt);
}

TEST_F(SidebarTest, AFolderDroppedOnItsOwnSubfolderChangesNothing) {
    // A copy of the whole tree, so that the comparison covers parents, names and order together.
    const FolderTree before = model().folders();
    const auto dragged = textData(LibraryModel::folderDragPayload(library.bank.id));
    const QMimeData& data = *dragged;
    // Cards lies inside Bank, so accepting this drop would make the tree a loop, and the next drop
    // would make Bank its own parent. Neither result is checked, only that the tree stays as it
    // was.
    viewtest::drop(list()->viewport(), data, folderRect(library.cards).center());
    viewtest::drop(list()->viewport(), data, folderRect(library.bank).center());
    viewtest::drainEvents();
    EXPECT_EQ(model().folders(), before);
    // Onto another folder it becomes a subfolder; onto the header, top level again.
    viewtest::drop(list()->viewport(), data, folderRect(library.loans).center());
    viewtest::drainEvents();
    EXPECT_EQ(model().folders().folder(library.bank.id)->parentID, library.loans.id);
    // Row 6 is the Folders header, which takes a dragged folder as a move to the top level.
    viewtest::drop(list()->viewport(), data, rectOf(6).center());
    viewtest::drainEvents();
    EXPECT_EQ(model().folders().folder(library.bank.id)->parentID, std::nullopt);
}

TEST_F(SidebarTest, RecentsRefusesFilesAndFavoritesImportsThemIntoNoFolder) {
    const std::filesystem::path file =
        modeltest::writeFile(library.harness.path("drop/Dropped.pdf"), modeltest::statementPdf(2));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    // The refusal already comes while hovering, so the pointer can show that nothing will be
    // taken. Needs Review is tried with a whole drop instead.
    EXPECT_FALSE(viewtest::dragMove(list()->viewport(), data,
                                    rectOf(rowOf(LibraryScope::recents())).center()));
    EXPECT_FALSE(viewtest::drop(list()->viewport(), data,
                                rectOf(rowOf(LibraryScope::needsReview())).center()));
    viewtest::drainEvents();
    // Neither refused row may have started an import; otherwise the count awaited below could be
    // reached by the wrong drop.
    EXPECT_TRUE(model().jobs().empty());
    EXPECT_TRUE(viewtest::drop(list()->viewport(), data,
                               rectOf(rowOf(LibraryScope::favorites())).center()));
    // Five documents were there, so the sixth is the dropped file. The import runs in the
    // background, hence the wait.
    ASSERT_TRUE(viewtest::waitUntil([&] { return model().items().size() == 6; }));
    const auto imported =
        std::find_if(model().items().begin(), model().items().end(),
                     [](const StoredDocument& d) { return d.title() == "Dropped.pdf"; });
    ASSERT_NE(imported, model().items().end());
    EXPECT_EQ(imported->folderID, std::nullopt);
    // The file lands in the library without becoming a favorite. Both an unset mark and a false
    // one pass this check.
    EXPECT_NE(imported->favorite, std::optional<bool>(true));
}

TEST_F(SidebarTest, LinksThatNameNoLocalFileAreAnsweredOnTheRowsThatTakeFiles) {
    QMimeData link;
    // An address on the web, not a local file, so there is nothing the library could read from it.
    link.setUrls({QUrl("https://example.invalid/Dropped.pdf")});
    for (const QRect& row : {folderRect(library.loans), rectOf(rowOf(LibraryScope::all()))}) {
        // Cleared for each row, or the message left by the first drop would satisfy the check for
        // the second.
        model().setLastError(std::nullopt);
        // The drop counts as taken although nothing is imported, because the row answers it with a
        // message instead of ignoring it.
        EXPECT_TRUE(viewtest::drop(list()->viewport(), link, row.center()));
        EXPECT_EQ(model().lastError(), std::string(LibraryModel::nothingToImport));
    }
    viewtest::drainEvents();
    EXPECT_TRUE(model().jobs().empty());
    EXPECT_EQ(model().items().size(), 5u);
}

TEST_F(SidebarTest, FoldersDraggedBetweenRowsReorderAmongTheirSiblings) {
    // Loans is the last folder at the top level, so moving it ahead of Bank is a visible change of
    // order.
    const auto dragged = textData(LibraryModel::folderDragPayload(library.loans.id));
    const QMimeData& data = *dragged;
    const QRect bank = folderRect(library.bank);
    // Two pixels below the upper edge means between rows: the folder is placed before Bank. A drop
    // on the centre of a row would make it a subfolder instead.
    viewtest::drop(list()->viewport(), data, QPoint(bank.center().x(), bank.top() + 2));
    viewtest::drainEvents();
    // Only folders without a parent are returned, in their order, so Cards does not appear and two
    // remain.
    auto top = model().folders().children(std::nullopt);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].id, library.loans.id);
    EXPECT_EQ(top[1].id, library.bank.id);
    // The parent never changes by a reorder.
    EXPECT_EQ(model().folders().folder(library.loans.id)->parentID, std::nullopt);
    // The list move itself: Bank (row 1 of Loans, Bank, Cards) to the end.
    sidebar.moveFolders({1}, 3);
    top = model().folders().children(std::nullopt);
    EXPECT_EQ(top[0].id, library.loans.id);
    EXPECT_EQ(top[1].id, library.bank.id);
    // Now Loans, row 0, moves past Bank and Cards to the end, which turns the order into Bank,
    // Loans.
    sidebar.moveFolders({0}, 3);
    top = model().folders().children(std::nullopt);
    EXPECT_EQ(top[0].id, library.bank.id);
    EXPECT_EQ(top[1].id, library.loans.id);
}

} // namespace
} // namespace vx
