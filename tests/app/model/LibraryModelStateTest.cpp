// The change rule of the model's properties, its nested values, and start-up:
// saved view settings, the launch selection and the model provider's state.

#include <functional>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "app/common/DemoSwitches.h"
#include "ocr/PPOCRv6Reader.h"
#include "pipeline/DocumentReading.h"

namespace vx {
namespace {

using namespace modeltest;
using Model = LibraryModel;

// Checks when a LibraryModel setter emits its change signal, how nested values compare, and what a
// newly built model takes from its settings, store and model provider. Each row of the first table
// drives one parameterised run: prepare stores a value before the spy is attached, then equal and
// different act under observation. The second table writes its rows into the harness's in-memory
// settings before the model is made, because the model reads them while it is constructed. Tests
// that need a model build their own ModelHarness, so settings and documents do not pass from one
// to the next.
struct ChangeCase {
    const char* name;
    void (Model::*signal)();
    std::function<void(Model&)> prepare;   // stores a first value, unobserved
    std::function<void(Model&)> equal;     // stores an equal value, built anew
    std::function<void(Model&)> different; // stores another value
};

// Made once per run, so that separate lambdas can name the same folder. The lambdas in the table
// capture nothing and read these globals when they are called.
const Uuid firstID = Uuid::random();
const Uuid secondID = Uuid::random();

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores and needs each one to be unique.
const ChangeCase changeCases[] = {
    {"Laya", &Model::layaChanged,
     [](Model& m) {
         m.setLaya(LayaModelProvider::Downloading{5, 10});
     },
     [](Model& m) {
         m.setLaya(LayaModelProvider::Downloading{5, 10});
     },
     [](Model& m) {
         // Only the first number moves, from 5 to 6 with 10 kept, so the comparison has to look
         // inside the state and not just at which state it is.
         m.setLaya(LayaModelProvider::Downloading{6, 10});
     }},
    {"Items", &Model::itemsChanged, [](Model& m) { m.setItems({recordNamed("a.pdf")}); },
     [](Model& m) { m.setItems(m.items()); },
     [](Model& m) {
         // auto takes a copy, so the model still holds its old list when setItems receives the
         // edited one. On a second call the flag is already false, the lists are equal and no
         // signal follows.
         auto items = m.items();
         items[0].favorite = false; // absent and false differ
         m.setItems(items);
     }},
    {"Folders", &Model::foldersChanged,
     [](Model& m) {
         FolderTree tree;
         tree.create("Tax", std::nullopt);
         m.setFolders(tree);
     },
     [](Model& m) { m.setFolders(FolderTree(m.folders())); },
     [](Model& m) {
         // Edits a copy of the stored tree and finds the folder by the id that create gave it, so
         // the new tree differs by a rename from Tax to Taxes and not by a new folder.
         FolderTree tree = m.folders();
         tree.rename(tree.folders[0].id, "Taxes");
         m.setFolders(tree);
     }},
    {"Scope", &Model::scopeChanged, [](Model& m) { m.setScope(LibraryScope::folder(firstID)); },
     [](Model& m) { m.setScope(LibraryScope::folder(firstID)); },
     [](Model& m) { m.setScope(LibraryScope::folder(secondID)); }},
    {"Selection", &Model::selectionChanged,
     [](Model& m) {
         m.setSelection({firstID, secondID});
     },
     [](Model& m) {
         // The selection is an unordered set: the same two ids in the other order make an equal
         // value and must stay silent.
         m.setSelection({secondID, firstID});
     },
     [](Model& m) { m.setSelection({secondID}); }},
    {"Search", &Model::searchChanged, [](Model& m) { m.setSearch("march"); },
     [](Model& m) { m.setSearch(std::string("mar") + "ch"); },
     [](Model& m) { m.setSearch("March"); }},
    {"Sort", &Model::sortChanged, [](Model& m) { m.setSort(LibrarySort::pages); },
     [](Model& m) { m.setSort(LibrarySort::pages); },
     [](Model& m) { m.setSort(LibrarySort::status); }},
    {"Ascending", &Model::ascendingChanged, [](Model& m) { m.setAscending(true); },
     [](Model& m) { m.setAscending(true); }, [](Model& m) { m.setAscending(false); }},
    {"ViewMode", &Model::viewModeChanged, [](Model& m) { m.setViewMode(Model::ViewMode::grid); },
     [](Model& m) { m.setViewMode(*fromRaw<Model::ViewMode>("grid")); },
     [](Model& m) { m.setViewMode(Model::ViewMode::list); }},
    {"ExpandedFolders", &Model::expandedFoldersChanged,
     [](Model& m) { m.setExpandedFolders({firstID}); },
     [](Model& m) { m.setExpandedFolders({firstID}); }, [](Model& m) { m.setExpandedFolders({}); }},
    {"RenamingFolder", &Model::renamingFolderChanged,
     [](Model& m) { m.setRenamingFolder(std::nullopt); },
     [](Model& m) { m.setRenamingFolder(std::nullopt); },
     [](Model& m) { m.setRenamingFolder(firstID); }},
    {"LastError", &Model::lastErrorChanged, [](Model& m) { m.setLastError("Disk full"); },
     [](Model& m) { m.setLastError(std::string("Disk full")); },
     [](Model& m) { m.setLastError(std::nullopt); }},
    {"ShowImporter", &Model::showImporterChanged, [](Model& m) { m.setShowImporter(true); },
     [](Model& m) { m.setShowImporter(true); }, [](Model& m) { m.setShowImporter(false); }},
    {"SearchFocusRequest", &Model::searchFocusRequestChanged,
     [](Model& m) { m.setSearchFocusRequest(3); }, [](Model& m) { m.setSearchFocusRequest(3); },
     [](Model& m) { m.setSearchFocusRequest(4); }},
};

// Hands one ChangeCase to the test body. Its instances run in the suite Model/ChangeRule, so the
// plain TEST further down can use the name ChangeRule without two fixture classes meeting in one
// suite.
class ChangeRule : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeRule, AnEqualValueIsSilentAndAnotherNotifiesOnce) {
    ModelHarness harness;
    // The model runs without a store, so no library on disk takes part in what the setters do.
    auto model = harness.makeModel(false);
    GetParam().prepare(*model);
    QSignalSpy spy(model.get(), GetParam().signal);
    GetParam().equal(*model);
    EXPECT_EQ(spy.count(), 0);
    GetParam().different(*model);
    EXPECT_EQ(spy.count(), 1);
    // The spy's count is cumulative, so a repeated signal would make it 2. This works only if
    // different stores the same value on each call, which is why a row sets a fixed number such as
    // 4 instead of adding one to the current value.
    GetParam().different(*model);
    EXPECT_EQ(spy.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Model, ChangeRule, ::testing::ValuesIn(changeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Jobs and failures stand outside the table's rule: their setters notify without regard to
// equality, so even a list read from the model and stored straight back gives one signal.
TEST(ChangeRule, ListsOfRowsAlwaysNotify) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    model->setJobs({{Uuid::random(), "a.pdf", std::nullopt, 0, 0}});
    model->setFailures({{Uuid::random(), "b.pdf", "damaged", std::nullopt}});
    QSignalSpy jobs(model.get(), &Model::jobsChanged);
    QSignalSpy failures(model.get(), &Model::failuresChanged);
    model->setJobs(model->jobs());
    model->setFailures(model->failures());
    EXPECT_EQ(jobs.count(), 1);
    EXPECT_EQ(failures.count(), 1);
}

TEST(NestedValues, DropTargetsCompareByCaseAndFolder) {
    using Target = Model::DropTarget;
    const Uuid id = Uuid::random();
    EXPECT_EQ(Target(Model::FolderTarget{}), Target(Model::FolderTarget{}));
    EXPECT_EQ(Target(Model::FolderTarget{id}), Target(Model::FolderTarget{id}));
    // A folder target without an id is a value of its own. It equals another one without an id,
    // but differs from a target that names a folder and from the favourites and trash targets.
    EXPECT_NE(Target(Model::FolderTarget{}), Target(Model::FolderTarget{id}));
    EXPECT_NE(Target(Model::FolderTarget{id}), Target(Model::FolderTarget{Uuid::random()}));
    EXPECT_NE(Target(Model::FolderTarget{}), Target(Model::FavoritesTarget{}));
    EXPECT_NE(Target(Model::FolderTarget{}), Target(Model::TrashTarget{}));
    EXPECT_NE(Target(Model::FavoritesTarget{}), Target(Model::TrashTarget{}));
}

TEST(NestedValues, ViewModesReadOnlyTheirExactRawValues) {
    EXPECT_EQ(fromRaw<Model::ViewMode>("grid"), Model::ViewMode::grid);
    EXPECT_EQ(fromRaw<Model::ViewMode>("list"), Model::ViewMode::list);
    // The lookup neither folds case nor supplies a default. Unrecognised text gives no value, and
    // falling back to list is left to the model, as the ViewModeCapitalised row shows.
    EXPECT_EQ(fromRaw<Model::ViewMode>("Grid"), std::nullopt);
    EXPECT_EQ(fromRaw<Model::ViewMode>(""), std::nullopt);
}

// ---- Start-up ----

struct SettingsCase {
    const char* name;
    // Keeps each value with its type, so a row can store a bool where text is expected. A key left
    // out of the map stays unset.
    std::map<std::string, InMemorySettings::Value, std::less<>> stored;
    Model::ViewMode viewMode;
    LibrarySort sort;
    bool ascending;
};

const SettingsCase settingsCases[] = {
    {"NothingStored", {}, Model::ViewMode::list, LibrarySort::added, false},
    {"EveryValue",
     {{"LibraryViewMode", std::string("grid")},
      {"LibrarySort", std::string("Pages")},
      {"LibraryAscending", true}},
     Model::ViewMode::grid,
     LibrarySort::pages,
     true},
    {"SortInOtherCase",
     {{"LibrarySort", std::string("date added")}},
     Model::ViewMode::list,
     LibrarySort::added,
     false},
    {"AscendingAsText",
     {{"LibraryAscending", std::string("true")}},
     Model::ViewMode::list,
     LibrarySort::added,
     false},
    {"ViewModeCapitalised",
     {{"LibraryViewMode", std::string("Grid")}},
     Model::ViewMode::list,
     LibrarySort::added,
     false},
    {"WrongTypes",
     {{"LibraryViewMode", true}, {"LibrarySort", std::int64_t{2}}, {"LibraryAscending", 1.0}},
     Model::ViewMode::list,
     LibrarySort::added,
     false},
};

class SavedViewSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SavedViewSettings, ReadBackOrFallBackToTheDefaults) {
    ModelHarness harness;
    // The key is a structured binding, which C++17 lambdas cannot capture directly, so the capture
    // list gives it an initialiser of its own.
    for (const auto& [key, value] : GetParam().stored)
        std::visit(
            [&, &key = key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // Branches that do not match V are discarded, so each setter is compiled for its
                // own type only. Sending everything through one setter would lose the types that
                // the WrongTypes row is about. A double, such as 1.0, reaches the last branch.
                if constexpr (std::is_same_v<V, std::string>)
                    harness.settings.setString(key, v);
                else if constexpr (std::is_same_v<V, bool>)
                    harness.settings.setBool(key, v);
                else if constexpr (std::is_same_v<V, std::int64_t>)
                    harness.settings.setInteger(key, v);
                else
                    harness.settings.setDouble(key, v);
            },
            value);
    auto model = harness.makeModel();
    EXPECT_EQ(model->viewMode(), GetParam().viewMode);
    EXPECT_EQ(model->sort(), GetParam().sort);
    EXPECT_EQ(model->ascending(), GetParam().ascending);
}

INSTANTIATE_TEST_SUITE_P(Startup, SavedViewSettings, ::testing::ValuesIn(settingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, SavedViewSettingsAreWrittenBackAndReadByTheNextModel) {
    ModelHarness harness;
    {
        // The block ends the first model before the second is made, so the values can reach the
        // second only through the harness's settings.
        auto model = harness.makeModel();
        model->setViewMode(Model::ViewMode::grid);
        model->setSort(LibrarySort::modified);
        model->setAscending(true);
        model->saveViewSettings();
    }
    // The sort is stored as this text and not as the enumerator's name or number, so values
    // already saved depend on the spelling staying the same.
    EXPECT_EQ(harness.settings.stringValue("LibrarySort"), "Date Modified");
    auto model = harness.makeModel();
    EXPECT_EQ(model->viewMode(), Model::ViewMode::grid);
    EXPECT_EQ(model->sort(), LibrarySort::modified);
    EXPECT_TRUE(model->ascending());
}

TEST(Startup, LoadsTheLibraryWithEveryFolderExpandedAndSelectsTheFirstUntrashed) {
    ModelHarness harness;
    // The numbers order the records, with 3000 first in items(). Trashing that one makes start-up
    // pass over it and select the next, at 2000, although it stays in the list.
    StoredDocument trashed = recordNamed("newest.pdf", 3000);
    trashed.trashedAt = Date{3100};
    const StoredDocument middle = recordNamed("middle.pdf", 2000);
    const StoredDocument oldest = recordNamed("oldest.pdf", 1000);
    for (const auto& record : {trashed, middle, oldest})
        harness.store.save(record);
    FolderTree tree;
    const auto parent = tree.create("Bank", std::nullopt);
    const auto child = tree.create("2026", parent.id);
    harness.store.saveFolders(tree);

    auto model = harness.makeModel();
    ASSERT_EQ(model->items().size(), 3u);
    EXPECT_EQ(model->items()[0], trashed);
    EXPECT_EQ(model->folders(), tree);
    // The nested folder is expected beside its parent, so expansion has to cover the whole tree
    // and not just the top level.
    EXPECT_EQ(model->expandedFolders(), (std::unordered_set<Uuid>{parent.id, child.id}));
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{middle.id});
    EXPECT_EQ(model->lastError(), std::nullopt);
}

TEST(Startup, OnlyTrashedDocumentsLeaveTheSelectionEmpty) {
    ModelHarness harness;
    StoredDocument trashed = recordNamed("old.pdf");
    trashed.trashedAt = Date{2000};
    harness.store.save(trashed);
    EXPECT_TRUE(harness.makeModel()->selection().empty());
}

TEST(ModelProvider, WithoutASourceTheStateStaysIdleAndNothingIsPrepared) {
    ModelHarness harness;
    auto model = harness.makeModel();
    // Calls posted during construction are delivered first, so the idle state checked below is the
    // settled one.
    drainEvents();
    EXPECT_EQ(model->laya(), LayaModelProvider::State{LayaModelProvider::Idle{}});
    EXPECT_EQ(harness.provider.state(), model->laya());
    EXPECT_EQ(harness.provider.runtime(), nullptr);
    EXPECT_FALSE(fs::exists(harness.provider.modelDirectory()));
    EXPECT_EQ(model->makeExtractionPipeline(Uuid::random()).roleClassifier, nullptr);
}

TEST(ModelProvider, TheModelIsAskedForEveryExtraction) {
    ModelHarness harness;
    harness.settings.setBool("ppocrFill", true);
    auto model = harness.makeModel();
    const auto pipeline = model->makeExtractionPipeline(Uuid::random());
    EXPECT_FALSE(pipeline.options.scoredCandidates);
    // The shared reader is named, not loaded: it loads when a page needs it.
    EXPECT_TRUE(pipeline.options.ppocrShared);
    EXPECT_EQ(pipeline.options.ppocrFillOnly, documentReadingOptions(true).ppocrFillOnly);
    EXPECT_EQ(ppocrReaderOf(pipeline.options).get(), PPOCRv6Reader::shared());
    // The key is removed, not set to true, which shows that scored candidates are on by default.
    // The same model is asked again, so it must read the settings at each call and not keep what
    // it found at start-up.
    harness.settings.remove("scoredCandidates");
    harness.settings.setBool("ppocrFill", false);
    const auto next = model->makeExtractionPipeline(Uuid::random());
    EXPECT_TRUE(next.options.scoredCandidates);
    EXPECT_FALSE(next.options.ppocrShared);
    EXPECT_EQ(ppocrReaderOf(next.options), nullptr);
    EXPECT_FALSE(next.options.ppocrFillOnly);
    EXPECT_TRUE(next.options.progress);
}

TEST(DemoSettings, WithoutTheSwitchEverySettingIsIgnored) {
    // With the hooks enabled these settings would take effect and the checks below would not hold.
    if (demoHooksEnabled())
        GTEST_SKIP() << "the environment enables demonstration hooks";
    ModelHarness harness;
    harness.store.save(recordNamed("first.pdf", 2));
    // The lower number, 1 against 2, keeps this record from being the default selection, so only
    // the demo setting could select it.
    const StoredDocument second = recordNamed("second.pdf", 1);
    harness.store.save(second);
    harness.settings.setString("VXDemoDocument", "second");
    harness.settings.setString("VXDemoFolders", "UK");
    harness.settings.setString("VXDemoScope", "trash");
    harness.settings.setString("VXDemoViewMode", "grid");
    harness.settings.setString("VXDemoColumns", "all");
    harness.settings.setBool("VXDemoReextract", true);
    auto model = harness.makeModel();
    EXPECT_NE(model->selection(), std::unordered_set<Uuid>{second.id});
    EXPECT_TRUE(model->folders().folders.empty());
    EXPECT_EQ(model->scope(), LibraryScope::all());
    EXPECT_EQ(model->viewMode(), LibraryModel::ViewMode::list);
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_EQ(demoColumnVisibility(harness.settings), std::nullopt);
}

} // namespace
} // namespace vx
