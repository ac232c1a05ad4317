// The demonstration settings applied at start-up. This program runs with
// VX_ENABLE_DEMO_HOOKS set.

#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "app/common/DemoSwitches.h"

namespace vx {
namespace {

using namespace modeltest;

// Returns a copy of the first folder with exactly this name, wherever it lies in the tree. Two
// folders of one name cannot be told apart here.
std::optional<LibraryFolder> folderNamed(const FolderTree& tree, const std::string& name) {
    for (const auto& folder : tree.folders) {
        if (folder.name == name)
            return folder;
    }
    return std::nullopt;
}

TEST(DemoSettings, FoldersAreBuiltFromPathsAndDocumentsFiledByTheirNames) {
    // Without the hooks the settings would have no effect, so the test stops here with a clear
    // reason.
    ASSERT_TRUE(demoHooksEnabled());
    ModelHarness harness;
    // The falling times put the records in the order uk, tender, us, plain, which the indexes into
    // items() below rely on.
    const StoredDocument uk = recordNamed("Statement_UK_March.pdf", 4);
    const StoredDocument tender = recordNamed("RFP-response.PDF", 3);
    const StoredDocument us = recordNamed("us_card.pdf", 2);
    const StoredDocument plain = recordNamed("plain.pdf", 1);
    for (const auto& record : {uk, tender, us, plain})
        harness.store.save(record);
    // The empty piece between the two commas makes no folder, and Bank is made once for both
    // paths. That gives four: Bank, UK, US and Tenders.
    harness.settings.setString("VXDemoFolders", "Bank/UK,,Bank/US,Tenders");
    harness.settings.setString("VXDemoScope", "UK");
    harness.settings.setString("VXDemoViewMode", "grid");
    // The settings are read while the model is made, so they have to be in place before this line.
    auto model = harness.makeModel();

    const FolderTree& tree = model->folders();
    ASSERT_EQ(tree.folders.size(), 4u);
    const auto bank = folderNamed(tree, "Bank");
    ASSERT_TRUE(bank.has_value());
    EXPECT_EQ(bank->parentID, std::nullopt);
    EXPECT_EQ(tree.children(bank->id).size(), 2u);
    // Bank and Tenders are at the top level, UK and US below Bank.
    EXPECT_EQ(tree.children(std::nullopt).size(), 2u);
    EXPECT_EQ(model->expandedFolders().size(), 4u);
    // A folder name is looked for inside the document name, whatever its case: us_card.pdf goes to
    // US.
    EXPECT_EQ(model->items()[0].folderID, folderNamed(tree, "UK")->id);
    // This name does not contain the word Tenders, so here the RFP in it decides.
    EXPECT_EQ(model->items()[1].folderID, folderNamed(tree, "Tenders")->id);
    EXPECT_EQ(model->items()[2].folderID, folderNamed(tree, "US")->id);
    EXPECT_EQ(model->items()[3].folderID, std::nullopt);
    EXPECT_EQ(model->scope(), LibraryScope::folder(folderNamed(tree, "UK")->id));
    EXPECT_EQ(model->viewMode(), LibraryModel::ViewMode::grid);
    // Nothing is written.
    EXPECT_EQ(harness.store.loadFolders(), FolderTree{});
    // The stored record still equals the one saved above, without a folder. The filing exists in
    // the model alone.
    EXPECT_EQ(harness.store.loadAll()[0], uk);
}

// Demonstration folders must not mix with folders the user has made. The document is not filed
// either, though its name would fit the setting.
TEST(DemoSettings, AnExistingFolderTreeIsLeftAlone) {
    ModelHarness harness;
    FolderTree tree;
    tree.create("Mine", std::nullopt);
    harness.store.saveFolders(tree);
    harness.store.save(recordNamed("uk_statement.pdf"));
    harness.settings.setString("VXDemoFolders", "UK");
    auto model = harness.makeModel();
    EXPECT_EQ(model->folders(), tree);
    EXPECT_EQ(model->items()[0].folderID, std::nullopt);
}

// One start-up with its settings and the scope it should open. The expected scope is a function,
// because folder ids exist only after the model has built the tree.
struct ScopeCase {
    const char* name;
    std::string folders; // VXDemoFolders
    std::string scope;   // VXDemoScope
    std::function<LibraryScope(const FolderTree&)> expected;
};

// Built-in names are written in lower case. Trash with a capital is thus looked up as a folder,
// and without such a folder the scope falls back to all documents.
const ScopeCase scopeCases[] = {
    {"BuiltInName", "", "trash", [](const FolderTree&) { return LibraryScope::trash(); }},
    {"OtherCaseNamesAFolder", "Trash", "Trash",
     [](const FolderTree& tree) { return LibraryScope::folder(tree.folders[0].id); }},
    {"OtherCaseWithoutAFolderIsAll", "", "Trash",
     [](const FolderTree&) { return LibraryScope::all(); }},
    {"Recents", "", "recents", [](const FolderTree&) { return LibraryScope::recents(); }},
};

class DemoScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(DemoScope, IsABuiltInScopeByExactNameElseAFolder) {
    ModelHarness harness;
    // A case without folders leaves the setting unset.
    if (!GetParam().folders.empty())
        harness.settings.setString("VXDemoFolders", GetParam().folders);
    harness.settings.setString("VXDemoScope", GetParam().scope);
    // The view mode is matched exactly as well: Grid is not grid, so the list view stays.
    harness.settings.setString("VXDemoViewMode", "Grid");
    auto model = harness.makeModel();
    EXPECT_EQ(model->scope(), GetParam().expected(model->folders()));
    EXPECT_EQ(model->viewMode(), LibraryModel::ViewMode::list);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(DemoSettings, DemoScope, ::testing::ValuesIn(scopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DemoSettings, ADocumentTextSelectsTheFirstMatchOrLeavesTheLaunchSelection) {
    ModelHarness harness;
    StoredDocument trashed = recordNamed("march-old.pdf", 3);
    // The newest record is in the trash, so the launch selection has to pass over it and take
    // april.
    trashed.trashedAt = Date{10};
    const StoredDocument april = recordNamed("april.pdf", 2);
    const StoredDocument march = recordNamed("Statement March.pdf", 1);
    for (const auto& record : {trashed, april, march})
        harness.store.save(record);
    harness.settings.setString("VXDemoDocument", "nothing like it");
    EXPECT_EQ(harness.makeModel()->selection(), std::unordered_set<Uuid>{april.id});
    // Part of a title is enough, across the blank and in another case: the text lies inside
    // Statement March.
    harness.settings.setString("VXDemoDocument", "MENT MAR");
    // A new model is made for each setting, as the selection is chosen at start-up.
    EXPECT_EQ(harness.makeModel()->selection(), std::unordered_set<Uuid>{march.id});
}

TEST(DemoSettings, ReextractionStartsForTheOneSelectedDocument) {
    ModelHarness harness;
    // The extraction runs on the stored source, so a real PDF is written and imported first and
    // its stored name is kept in the record.
    const fs::path file = writeFile(harness.path("source/statement.pdf"), statementPdf(5));
    StoredDocument record = recordNamed("statement.pdf");
    record.sourceFileName = harness.store.importSource(file, record.id, "statement.pdf");
    harness.store.save(record);
    harness.settings.setBool("VXDemoReextract", true);
    auto model = harness.makeModel();
    // The job is there as soon as the model is made, before events have been handled.
    ASSERT_EQ(model->jobs().size(), 1u);
    EXPECT_EQ(model->reextractTasksByItem().count(record.id), 1u);
    // Waits for both, so that the job is gone from the list and no extraction is still running
    // when the test ends.
    ASSERT_TRUE(
        waitUntil([&] { return model->jobs().empty() && model->extractionsInFlight() == 0; }));
    // Shows that the result was put into the document and the job did not just disappear.
    EXPECT_TRUE(model->items()[0].modifiedAt.has_value());
}

// A missing setting and an unknown name both give no value. The names are matched by exact case,
// so All is not all.
TEST(DemoSettings, ColumnVisibilityReadsItsThreeNames) {
    InMemorySettings settings;
    EXPECT_EQ(demoColumnVisibility(settings), std::nullopt);
    settings.setString("VXDemoColumns", "double");
    EXPECT_EQ(demoColumnVisibility(settings), DemoColumnVisibility::doubleColumn);
    settings.setString("VXDemoColumns", "detail");
    EXPECT_EQ(demoColumnVisibility(settings), DemoColumnVisibility::detailOnly);
    settings.setString("VXDemoColumns", "all");
    EXPECT_EQ(demoColumnVisibility(settings), DemoColumnVisibility::all);
    settings.setString("VXDemoColumns", "All");
    EXPECT_EQ(demoColumnVisibility(settings), std::nullopt);
}

} // namespace
} // namespace vx
