// Drag texts of documents and folders, and drops on the sidebar's targets.

#include <algorithm>
#include <cctype>

#include <QMimeData>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

#include "ModelFixtures.h"

namespace vx {
namespace {

using namespace modeltest;
using Model = LibraryModel;

// Three documents (the third a favourite, the first in folder Bank) and the
// folders Bank > Cards and Other.
struct DropLibrary {
    // The model starts on an empty store and is then given its content directly, so docs and
    // initialTree keep the state before a drop for comparison.
    DropLibrary() {
        model = harness.makeModel();
        docs = {recordNamed("one.pdf", 3), recordNamed("two.pdf", 2), recordNamed("three.pdf", 1)};
        FolderTree tree;
        bank = tree.create("Bank", std::nullopt).id;
        cards = tree.create("Cards", bank).id;
        other = tree.create("Other", std::nullopt).id;
        docs[0].folderID = bank;
        docs[2].favorite = true;
        model->setItems(docs);
        model->setFolders(tree);
        initialTree = tree;
    }

    // Reads the model's current record, while id() below reads the original one. An index means
    // the same document in both as long as a drop does not reorder the items.
    const StoredDocument& item(int index) const {
        return model->items()[static_cast<std::size_t>(index)];
    }
    std::string id(int index) const { return docs[static_cast<std::size_t>(index)].id.text(); }

    // Declared before the model, so it is destroyed after it and the model's surroundings last as
    // long as the model does.
    ModelHarness harness;
    std::unique_ptr<Model> model;
    std::vector<StoredDocument> docs;
    Uuid bank, cards, other;
    FolderTree initialTree;
};

// The characters pass as unsigned, because std::tolower is undefined for negative values, which a
// plain char can have.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The parts are functions because ids are new in each library: text and target can be built only
// once the library exists, and check looks at it after the drop.
struct DropCase {
    const char* name;
    std::function<std::string(const DropLibrary&)> text;
    std::function<Model::DropTarget(const DropLibrary&)> target;
    std::function<void(const DropLibrary&)> check;
};

// The document cases also look at records that must stay as they were where that matters, and the
// folder cases compare the whole tree where nothing may move.
const DropCase dropCases[] = {
    {"DoubledCommaFilesBoth",
     [](const DropLibrary& l) { return "vellumark-docs:" + l.id(1) + ",," + l.id(2); },
     [](const DropLibrary& l) { return Model::FolderTarget{l.other}; },
     [](const DropLibrary& l) {
         // The empty piece between the commas counts as no id and does not stop the reading of the
         // next one.
         EXPECT_EQ(l.item(1).folderID, l.other);
         EXPECT_EQ(l.item(2).folderID, l.other);
         EXPECT_EQ(l.item(0).folderID, l.bank);
     }},
    {"BadIdAmongGoodOnesIsSkipped",
     [](const DropLibrary& l) {
         // The second piece is no id at all and the third has a blank in front. Both are passed
         // over, and the last one is still read.
         return "vellumark-docs:" + l.id(1) + ",not-an-id, " + l.id(0) + "," + l.id(2);
     },
     [](const DropLibrary& l) { return Model::FolderTarget{l.cards}; },
     [](const DropLibrary& l) {
         EXPECT_EQ(l.item(0).folderID, l.bank); // " id" with a space is not an id
         EXPECT_EQ(l.item(1).folderID, l.cards);
         EXPECT_EQ(l.item(2).folderID, l.cards);
     }},
    {"LowerCaseIdsAreRead",
     [](const DropLibrary& l) { return "vellumark-docs:" + lowerCase(l.id(1)); },
     [](const DropLibrary& l) { return Model::FolderTarget{l.bank}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.item(1).folderID, l.bank); }},
    {"DocumentsOntoTheTopLevelLoseTheirFolder",
     [](const DropLibrary& l) { return "vellumark-docs:" + l.id(0); },
     [](const DropLibrary&) { return Model::FolderTarget{}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.item(0).folderID, std::nullopt); }},
    {"DocumentsOntoFavoritesBecomeFavourites",
     [](const DropLibrary& l) { return "vellumark-docs:" + l.id(1) + "," + l.id(2); },
     [](const DropLibrary&) { return Model::FavoritesTarget{}; },
     [](const DropLibrary& l) {
         // A favourite flag that was not set stays without a value, which is not the same as
         // false.
         EXPECT_EQ(l.item(0).favorite, std::nullopt);
         EXPECT_EQ(l.item(1).favorite, true);
         // This one was a favourite before, so the drop sets the flag and does not switch it over.
         EXPECT_EQ(l.item(2).favorite, true);
     }},
    {"AFolderOntoItselfStays",
     [](const DropLibrary& l) { return "vellumark-folder:" + l.bank.text(); },
     [](const DropLibrary& l) { return Model::FolderTarget{l.bank}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.model->folders(), l.initialTree); }},
    {"AFolderOntoItsSubfolderStays",
     [](const DropLibrary& l) { return "vellumark-folder:" + l.bank.text(); },
     [](const DropLibrary& l) { return Model::FolderTarget{l.cards}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.model->folders(), l.initialTree); }},
    {"AFolderOntoTheTopLevelComesLast",
     [](const DropLibrary& l) { return "vellumark-folder:" + l.cards.text(); },
     [](const DropLibrary&) { return Model::FolderTarget{}; },
     [](const DropLibrary& l) {
         // Cards leaves Bank and joins the top level behind Bank and Other, which makes three.
         const auto top = l.model->folders().children(std::nullopt);
         ASSERT_EQ(top.size(), 3u);
         EXPECT_EQ(top.back().id, l.cards);
     }},
    {"AFolderOntoTrashStays",
     [](const DropLibrary& l) { return "vellumark-folder:" + l.cards.text(); },
     [](const DropLibrary&) { return Model::TrashTarget{}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.model->folders(), l.initialTree); }},
    {"OtherTextIsIgnored", [](const DropLibrary& l) { return "vellumark-docs" + l.id(0); },
     [](const DropLibrary&) { return Model::TrashTarget{}; },
     [](const DropLibrary& l) { EXPECT_EQ(l.model->items(), l.docs); }},
};

// Runs once for each entry of the table, with a new library each time.
class DroppedText : public ::testing::TestWithParam<DropCase> {};

TEST_P(DroppedText, ChangesWhatTheTargetSays) {
    DropLibrary library;
    QMimeData data;
    data.setText(QString::fromStdString(GetParam().text(library)));
    // A drop that carries text counts as taken even when it changes nothing, as with an unknown
    // text or a folder dropped onto itself.
    EXPECT_TRUE(library.model->performDrop(data, GetParam().target(library), nullptr));
    // Lets queued work run before the check, so a change that arrives late is seen too.
    drainEvents();
    GetParam().check(library);
    // Text drops must not start the import worker.
    EXPECT_FALSE(library.model->worker().has_value());
}

// The name of a case appears in the test's name, so a failure points to its entry.
INSTANTIATE_TEST_SUITE_P(Drops, DroppedText, ::testing::ValuesIn(dropCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both documents go in one undo step: the title gives their number, and a single undo empties the
// trash again.
TEST(Drops, DocumentsOntoTrashCanBePutBackWithUndo) {
    DropLibrary library;
    QUndoStack undo;
    QMimeData data;
    data.setText(QString::fromStdString("vellumark-docs:" + library.id(0) + "," + library.id(1)));
    library.model->performDrop(data, Model::TrashTarget{}, &undo);
    drainEvents();
    EXPECT_EQ(library.model->countInScope(LibraryScope::trash()), 2);
    EXPECT_EQ(undo.undoText(), "Move 2 Documents to Trash");
    undo.undo();
    EXPECT_EQ(library.model->countInScope(LibraryScope::trash()), 0);
}

// The data holds files and a document text together. If the text won, the second document would
// land in the trash and no import would be queued.
TEST(Drops, FilesAreImportedIntoTheTargetFolderOnlyAndWinOverText) {
    DropLibrary library;
    const fs::path first = writeFile(library.harness.path("a.pdf"), "%PDF-1.4");
    const fs::path second = writeFile(library.harness.path("b.pdf"), "%PDF-1.4");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string())),
                   QUrl::fromLocalFile(QString::fromStdString(second.string()))});
    files.setText(QString::fromStdString("vellumark-docs:" + library.id(1)));
    EXPECT_TRUE(library.model->performDrop(files, Model::TrashTarget{}, nullptr));
    EXPECT_TRUE(library.model->pending().empty()); // the imports arrive as queued calls
    // A single file dropped on a folder and then on Favorites, to compare what the two targets
    // hand on.
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string()))});
    library.model->performDrop(one, Model::FolderTarget{library.cards}, nullptr);
    library.model->performDrop(one, Model::FavoritesTarget{}, nullptr);
    // Stopped once all four are queued, before the worker takes one.
    std::vector<std::optional<Uuid>> folders;
    // The function runs during drainEvents below. It has to be connected before that call, or the
    // full queue would be missed.
    QObject::connect(library.model.get(), &Model::pendingChanged, [&] {
        // Two files from the first drop and one from each of the others make four. Earlier signals
        // come while the queue is still filling.
        if (library.model->pending().size() != 4)
            return;
        for (const auto& entry : library.model->pending())
            folders.push_back(entry.folderID);
        // Stopping here keeps the worker from importing the files, which hold no more than a PDF
        // header.
        library.model->stopQueue();
    });
    drainEvents();
    // The order is that of the drops. Only the folder target passes a folder on, so imports
    // dropped on Trash or Favorites get none.
    EXPECT_EQ(folders, (std::vector<std::optional<Uuid>>{std::nullopt, std::nullopt, library.cards,
                                                         std::nullopt}));
    // Equal to the state before, so the text was ignored and no import was finished.
    EXPECT_EQ(library.model->items(), library.docs);
    // A stopped queue must leave no staging folders behind.
    EXPECT_TRUE(stagingFolders().empty());
}

TEST(Drops, OnlyFilesAndTextsAreTaken) {
    DropLibrary library;
    QMimeData bytes;
    bytes.setData("application/octet-stream", "\x01\x02");
    // Data with neither links nor text is refused, and the refusal sets no error.
    EXPECT_FALSE(library.model->performDrop(bytes, Model::FolderTarget{}, nullptr));
    EXPECT_EQ(library.model->lastError(), std::nullopt);
    // Links that name no local file, with or without the text a browser sends
    // along, import nothing and say so, on every target.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.invalid/a.pdf"), QUrl("smb://host/share/b.pdf")});
    QMimeData linkWithText;
    linkWithText.setUrls({QUrl("https://example.invalid/a.pdf")});
    linkWithText.setText("https://example.invalid/a.pdf");
    // Holds pointers because QMimeData is a QObject and cannot be copied into the list.
    const std::vector<std::pair<const QMimeData*, Model::DropTarget>> drops{
        {&remote, Model::FolderTarget{}},
        {&linkWithText, Model::FolderTarget{library.cards}},
        {&remote, Model::FavoritesTarget{}},
        {&linkWithText, Model::TrashTarget{}}};
    for (const auto& [data, target] : drops) {
        // Cleared before each drop, so the message has to come from this drop and not from the one
        // before.
        library.model->setLastError(std::nullopt);
        // Links count as taken even when none of them can be imported, and the user is told
        // through the error instead.
        EXPECT_TRUE(library.model->performDrop(*data, target, nullptr));
        drainEvents();
        EXPECT_EQ(library.model->lastError(), std::string(Model::nothingToImport));
    }
    EXPECT_TRUE(library.model->jobs().empty());
    EXPECT_EQ(library.model->items(), library.docs);
}

TEST(DragTexts, ASelectedDocumentCarriesTheSelection) {
    DropLibrary library;
    library.model->setSelection({library.docs[0].id, library.docs[1].id});
    // The selection is a set without an order, so the two ids may come out either way round.
    const std::string selected = library.model->dragPayload(library.docs[1].id);
    EXPECT_TRUE(selected == "vellumark-docs:" + library.id(0) + "," + library.id(1) ||
                selected == "vellumark-docs:" + library.id(1) + "," + library.id(0))
        << selected;
    // A document outside the selection is dragged alone, and dragging it does not change the
    // selection.
    EXPECT_EQ(library.model->dragPayload(library.docs[2].id), "vellumark-docs:" + library.id(2));
    EXPECT_EQ(library.model->selection().size(), 2u);
    // Folders have a prefix of their own, which is how a drop tells a folder from documents.
    EXPECT_EQ(Model::folderDragPayload(library.bank), "vellumark-folder:" + library.bank.text());
}

} // namespace
} // namespace vx
