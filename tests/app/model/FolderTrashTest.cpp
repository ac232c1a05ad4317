// Folder operations with the tree file on disk, the library-field edits, the
// trash with undo, the confirmation before emptying it, and Reveal Original.

#include <QUndoStack>
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "platform/base/RegularFile.h"

namespace vx {
namespace {

using namespace modeltest;

// Drives a LibraryModel over a store in the harness's own folder and checks edits both in memory
// and on disk. What a test saves before makeModel is what the model loads, so seeding comes first.
// Folder edits are confirmed by comparing loadFolders() with the model's tree, and record edits by
// comparing loadAll() with items(). Trash steps go through a QUndoStack that the test owns and
// passes in. Dialogs and file manager calls end in the harness, which gives a preset answer and
// records what was asked or revealed.
std::string fileText(const fs::path& path) {
    return readRegularFile(path, 1 << 20);
}

TEST(Folders, NewFoldersGetUniqueNamesAreExpandedSelectedAndRenamed) {
    ModelHarness harness;
    auto model = harness.makeModel();
    model->createFolder(std::nullopt);
    model->createFolder(std::nullopt);
    ASSERT_EQ(model->folders().folders.size(), 2u);
    const LibraryFolder first = model->folders().folders[0];
    const LibraryFolder second = model->folders().folders[1];
    EXPECT_EQ(first.name, "New Folder");
    EXPECT_EQ(second.name, "New Folder 2");
    // Expansion adds up over both calls, while the scope and the in-place rename follow only the
    // newest folder.
    EXPECT_EQ(model->expandedFolders(), (std::unordered_set<Uuid>{first.id, second.id}));
    EXPECT_EQ(model->scope(), LibraryScope::folder(second.id));
    EXPECT_EQ(model->renamingFolder(), second.id);
    EXPECT_EQ(harness.store.loadFolders(), model->folders());

    // Creating a folder had already expanded it, so the set is emptied first. Only then does the
    // next check prove that creating a child expands its parent.
    model->setExpandedFolders({});
    model->createFolder(first.id);
    EXPECT_TRUE(model->expandedFolders().contains(first.id));
    EXPECT_EQ(harness.store.loadFolders(), model->folders());
}

TEST(Folders, RenamingEndsTheInPlaceEditAndWritesTheTree) {
    ModelHarness harness;
    auto model = harness.makeModel();
    model->createFolder(std::nullopt);
    model->createFolder(std::nullopt);
    const Uuid id = model->folders().folders[1].id;
    // The last createFolder left this folder in rename mode. A name of nothing but blanks and a
    // newline keeps the old name, yet still ends the edit.
    model->renameFolder(id, "  \n ");
    EXPECT_EQ(model->folders().folders[1].name, "New Folder 2");
    EXPECT_EQ(model->renamingFolder(), std::nullopt);
    // The first folder already has this name. Numbering applies to names that createFolder picks,
    // not to a name that is typed in.
    model->renameFolder(id, "New Folder");
    EXPECT_EQ(model->folders().folders[1].name, "New Folder");
    EXPECT_EQ(harness.store.loadFolders(), model->folders());
}

TEST(Folders, MovesIntoTheFolderItselfOrBelowItChangeNothing) {
    ModelHarness harness;
    FolderTree tree;
    const auto parent = tree.create("Bank", std::nullopt);
    const auto child = tree.create("Cards", parent.id);
    const auto sibling = tree.create("Loans", parent.id);
    harness.store.saveFolders(tree);
    auto model = harness.makeModel();
    // The raw text is kept because comparing loaded trees would miss a rewrite that changed the
    // file but still parsed to the same tree.
    const std::string before = fileText(harness.store.foldersURL);

    // Either move would make a cycle: Bank under its own child Cards, then Bank under itself. Its
    // folders could then no longer be reached from the top level.
    model->moveFolder(parent.id, child.id);
    model->moveFolder(parent.id, parent.id);
    EXPECT_EQ(model->folders(), tree);
    EXPECT_EQ(fileText(harness.store.foldersURL), before);

    // Cards already sits under Bank, and moving it there again is not ignored: it goes to the end,
    // so Cards, Loans becomes Loans, Cards.
    model->moveFolder(child.id, parent.id);
    EXPECT_EQ(model->folders().children(parent.id).back().id, child.id);
    EXPECT_EQ(model->folders().children(parent.id).front().id, sibling.id);
    EXPECT_EQ(harness.store.loadFolders(), model->folders());
}

TEST(Folders, DeletingClearsTheFolderOfItsDocumentsAndLeavesAScopeOutsideIt) {
    ModelHarness harness;
    FolderTree tree;
    const auto bank = tree.create("Bank", std::nullopt);
    const auto cards = tree.create("Cards", bank.id);
    const auto other = tree.create("Other", std::nullopt);
    harness.store.saveFolders(tree);
    // The numbers 3, 2 and 1 fix the order, highest first, so the three records are items 0, 1 and
    // 2 in the checks below.
    StoredDocument inBank = recordNamed("bank.pdf", 3);
    inBank.folderID = bank.id;
    StoredDocument inCards = recordNamed("cards.pdf", 2);
    inCards.folderID = cards.id;
    // This record is both in a subfolder and in the trash, so it shows that deleting Bank reaches
    // nested folders and trashed records, and that clearing the folder does not take a record out
    // of the trash.
    inCards.trashedAt = Date{10};
    StoredDocument elsewhere = recordNamed("other.pdf", 1);
    elsewhere.folderID = other.id;
    for (const auto& record : {inBank, inCards, elsewhere})
        harness.store.save(record);
    const fs::path untouched = harness.store.folder(elsewhere.id) / "document.json";
    // Taken before the deletion and compared after it, to show that a record outside the deleted
    // folders is not written again.
    const auto writtenAt = fs::last_write_time(untouched);
    auto model = harness.makeModel();

    // The scope is the child while the parent is deleted, so comparing the scope with the deleted
    // id alone would leave it on a folder that no longer exists.
    model->setScope(LibraryScope::folder(cards.id));
    model->deleteFolder(bank.id);
    EXPECT_EQ(model->scope(), LibraryScope::all());
    EXPECT_EQ(model->folders().folders, std::vector<LibraryFolder>{other});
    EXPECT_EQ(harness.store.loadFolders(), model->folders());
    EXPECT_EQ(model->items()[0].folderID, std::nullopt);
    EXPECT_EQ(model->items()[1].folderID, std::nullopt);
    EXPECT_TRUE(model->items()[1].trashedAt.has_value());
    EXPECT_EQ(model->items()[2].folderID, other.id);
    EXPECT_EQ(model->items(), harness.store.loadAll());
    EXPECT_EQ(fs::last_write_time(untouched), writtenAt);

    // Deleting a folder other than the one shown keeps the scope.
    model->createFolder(std::nullopt);
    // createFolder leaves the new folder's id in renamingFolder, which is where the test picks it
    // up. It also moved the scope there, so the scope is set to Other before the deletion.
    const Uuid created = *model->renamingFolder();
    model->setScope(LibraryScope::folder(other.id));
    model->deleteFolder(created);
    EXPECT_EQ(model->scope(), LibraryScope::folder(other.id));
}

TEST(Folders, ReorderingTheFirstOfThreeToTheEndNumbersThemAfresh) {
    ModelHarness harness;
    auto model = harness.makeModel();
    for (int i = 0; i < 3; ++i)
        model->createFolder(std::nullopt);
    const auto before = model->folders().children(std::nullopt);
    // The target 3 counts positions before the folder is taken out, so it means after the last
    // one: A, B, C becomes B, C, A, and the order values are then 0, 1, 2.
    model->reorderFolders(std::nullopt, {0}, 3);
    const auto after = model->folders().children(std::nullopt);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].id, before[1].id);
    EXPECT_EQ(after[1].id, before[2].id);
    EXPECT_EQ(after[2].id, before[0].id);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after[i].order, static_cast<std::int64_t>(i));
    EXPECT_EQ(harness.store.loadFolders(), model->folders());
}

TEST(Folders, WithoutAStoreNothingIsWritten) {
    ModelHarness harness;
    // Passing false builds a model with no store. The harness still knows where the tree file
    // would be, so its absence can be checked.
    auto model = harness.makeModel(false);
    ASSERT_FALSE(model->store().has_value());
    model->createFolder(std::nullopt);
    EXPECT_EQ(model->folders().folders.size(), 1u);
    EXPECT_FALSE(fs::exists(harness.store.foldersURL));
}

// ---- Favourites, names, trash ----

TEST(LibraryFields, EditsAreSavedAndLeaveTheModifiedDateAlone) {
    ModelHarness harness;
    const StoredDocument a = recordNamed("a.pdf", 2);
    const StoredDocument b = recordNamed("b.pdf", 1);
    harness.store.save(a);
    harness.store.save(b);
    auto model = harness.makeModel();
    // No folder in the tree has this id. setFolder stores the id as given and does not look it up.
    const Uuid folder = Uuid::random();
    model->setFavorite({a.id}, true);
    model->setDisplayName({a.id, b.id}, "Same name");
    model->setFolder({b.id}, folder);
    model->markOpened(b.id);
    EXPECT_EQ(model->items()[0].favorite, true);
    EXPECT_EQ(model->items()[0].displayName, "Same name");
    EXPECT_EQ(model->items()[1].displayName, "Same name");
    EXPECT_EQ(model->items()[1].folderID, folder);
    EXPECT_TRUE(model->items()[1].lastOpenedAt.has_value());
    // An empty name is stored as no name at all, not as an empty string.
    model->setDisplayName({a.id}, "");
    EXPECT_EQ(model->items()[0].displayName, std::nullopt);
    for (const auto& record : model->items())
        EXPECT_EQ(record.modifiedAt, std::nullopt);
    EXPECT_EQ(model->items(), harness.store.loadAll());
}

TEST(Trash, UndoTitlesCountTheDocumentsAndUndoDoesNotReselect) {
    ModelHarness harness;
    std::vector<StoredDocument> records;
    for (int i = 0; i < 5; ++i) {
        records.push_back(recordNamed("doc" + std::to_string(i) + ".pdf", 10 - i));
        harness.store.save(records.back());
    }
    // The record was already saved in the loop. Saving it again under the same id replaces it, now
    // with a folder that undo has to preserve.
    records[0].folderID = Uuid::random();
    harness.store.save(records[0]);
    auto model = harness.makeModel();
    QUndoStack undo;
    model->setSelection({records[0].id, records[1].id});

    // Trashing one document uses a title without a number and drops only that document from the
    // selection. The next call covers four, so its title carries the count.
    model->moveToTrash({records[0].id}, &undo);
    EXPECT_EQ(undo.undoText(), "Move to Trash");
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{records[1].id});
    model->moveToTrash({records[1].id, records[2].id, records[3].id, records[4].id}, &undo);
    EXPECT_EQ(undo.undoText(), "Move 4 Documents to Trash");
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(model->countInScope(LibraryScope::trash()), 5);
    // Kept to show further down that redo stamps a new date and does not bring back the old one.
    const auto firstTrashedAt = model->items()[0].trashedAt;

    // Each call was one undo step, so the first undo returns four of the five documents and leaves
    // one in the trash. The second returns the last one.
    undo.undo();
    EXPECT_EQ(model->countInScope(LibraryScope::trash()), 1);
    EXPECT_TRUE(model->selection().empty());
    undo.undo();
    EXPECT_EQ(model->countInScope(LibraryScope::trash()), 0);
    EXPECT_TRUE(LibraryQuery::inScope(model->items()[0], LibraryScope::folder(*records[0].folderID),
                                      model->folders(), Date::now()));
    // Only the first step is redone, which trashes document 0 again. The step for the other four
    // stays undone.
    undo.redo();
    ASSERT_TRUE(model->items()[0].trashedAt.has_value());
    EXPECT_NE(model->items()[0].trashedAt, firstTrashedAt);
    EXPECT_EQ(model->items(), harness.store.loadAll());

    // Put Back is pushed as a step of its own, so QUndoStack discards the step still waiting to be
    // redone. Undoing Put Back trashes the document again.
    model->putBack({records[0].id}, &undo);
    EXPECT_EQ(undo.undoText(), "Put Back");
    EXPECT_FALSE(model->items()[0].trashedAt.has_value());
    undo.undo();
    EXPECT_TRUE(model->items()[0].trashedAt.has_value());
}

TEST(Trash, TheSelectionItselfCanBeTrashedAsOneStep) {
    ModelHarness harness;
    std::vector<StoredDocument> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(recordNamed("doc" + std::to_string(i) + ".pdf", 10 - i));
        harness.store.save(records.back());
    }
    auto model = harness.makeModel();
    QUndoStack undo;
    model->setSelection({records[0].id, records[1].id, records[2].id});
    // The model's own selection is the argument, and trashing also empties the selection. The ids
    // and the count in the title must therefore not depend on that set once it starts to shrink.
    model->moveToTrash(model->selection(), &undo);
    EXPECT_EQ(model->countInScope(LibraryScope::trash()), 3);
    EXPECT_TRUE(model->selection().empty());
    EXPECT_EQ(undo.undoText(), "Move 3 Documents to Trash");
    undo.undo();
    EXPECT_EQ(model->countInScope(LibraryScope::trash()), 0);
}

TEST(Trash, EmptyingAsksFirstAndRemovesTheFoldersForGood) {
    ModelHarness harness;
    const StoredDocument kept = recordNamed("kept.pdf", 2);
    const StoredDocument gone = recordNamed("gone.pdf", 1);
    harness.store.save(kept);
    harness.store.save(gone);
    auto model = harness.makeModel();
    QUndoStack undo;
    model->moveToTrash({gone.id}, &undo);
    // The trashed document is selected on purpose, so that emptying the trash has an id to drop
    // from the selection.
    model->setSelection({kept.id, gone.id});

    // With the answer set to cancel, the question is still recorded but the record and its folder
    // stay.
    harness.confirmAnswer = false;
    model->confirmEmptyTrash();
    ASSERT_EQ(harness.questions.size(), 1u);
    const auto& question = harness.questions[0];
    EXPECT_EQ(question.messageText, "Empty Trash?");
    EXPECT_EQ(question.informativeText,
              "The documents in Trash and their extracted tables are removed from Vellumark. "
              "Original files in the file manager are not touched. This can't be undone.");
    EXPECT_EQ(question.confirmButton, "Empty Trash");
    EXPECT_EQ(question.cancelButton, "Cancel");
    EXPECT_TRUE(question.destructive);
    EXPECT_FALSE(question.cancelDefault);
    EXPECT_EQ(model->items().size(), 2u);
    EXPECT_TRUE(fs::exists(harness.store.folder(gone.id)));

    harness.confirmAnswer = true;
    model->confirmEmptyTrash();
    EXPECT_EQ(model->items(), std::vector<StoredDocument>{kept});
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{kept.id});
    EXPECT_FALSE(fs::exists(harness.store.folder(gone.id)));
    // Emptying adds no undo step and leaves the earlier Move to Trash step on the stack. Undoing
    // that step finds its document gone and must not bring it back.
    EXPECT_EQ(undo.count(), 1);
    undo.undo();
    EXPECT_EQ(model->items(), std::vector<StoredDocument>{kept});
    EXPECT_EQ(harness.store.loadAll(), std::vector<StoredDocument>{kept});
}

TEST(Trash, RevealShowsTheOriginalOrElseTheStoredCopy) {
    ModelHarness harness;
    const fs::path original = writeFile(harness.path("originals/march.pdf"), "%PDF-1.4");
    StoredDocument record = recordNamed("march.pdf");
    // The bookmark holds the bytes of the original's path.
    const std::string text = original.string();
    record.originalBookmark = std::vector<std::uint8_t>(text.begin(), text.end());
    harness.store.save(record);
    auto model = harness.makeModel();

    model->revealOriginal(record.id);
    // Once the file is renamed, the stored path leads nowhere and the second reveal falls back to
    // the copy in the library. The unknown id after it reveals nothing, so two entries are
    // expected.
    fs::rename(original, harness.path("originals/moved.pdf"));
    model->revealOriginal(record.id);
    model->revealOriginal(Uuid::random());
    EXPECT_EQ(harness.revealed, (std::vector<fs::path>{original, harness.store.sourceURL(record)}));
}

TEST(Trash, DismissingAFailureRemovesOnlyThatRow) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    const Uuid first = Uuid::random();
    // Rows are told apart by id, so each gets its own. Dismissing the first must leave the second
    // in place.
    model->setFailures({{first, "a.pdf", "damaged", std::nullopt},
                        {Uuid::random(), "b.pdf", "locked", std::nullopt}});
    model->dismissFailure(first);
    ASSERT_EQ(model->failures().size(), 1u);
    EXPECT_EQ(model->failures()[0].name, "b.pdf");
}

} // namespace
} // namespace vx
