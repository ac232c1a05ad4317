// The derived values of the library list: scope, search with its cache, sort,
// counts, titles and the rows shown per scope.

#include <gtest/gtest.h>

#include "ModelFixtures.h"

namespace vx {
namespace {

using namespace modeltest;

// Keeps the order of the records, so that a comparison checks the order as well as the content.
std::vector<std::string> names(const std::vector<const StoredDocument*>& records) {
    std::vector<std::string> result;
    for (const StoredDocument* record : records)
        result.push_back(record->title());
    return result;
}

// Replaces the text of the first fragment on the first page, so recordNamed must supply at least
// one page with one fragment.
StoredDocument recordWithText(const std::string& name, const std::string& word, double importedAt) {
    StoredDocument record = recordNamed(name, importedAt);
    record.document.pages[0].fragments[0].text = word;
    return record;
}

// Document i was last used i seconds ago, by being opened or imported, so the expected order is
// simply doc 0, doc 1, doc 2 and so on.
TEST(Browsing, RecentsShowsTheFiftyLatestWhateverTheSortAndCountsAll) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    const double now = Date::now().secondsSinceReferenceDate;
    std::vector<StoredDocument> records;
    for (int i = 0; i < 60; ++i) {
        // The base import time is older than each time set below, which reach back 59 seconds at
        // most. An opened document such as doc 3 therefore takes its place from its opening, not
        // from its import.
        StoredDocument record = recordNamed("doc " + std::to_string(i), now - 1000);
        // Every third one opened; the others only imported.
        if (i % 3 == 0)
            record.lastOpenedAt = Date{now - i};
        else
            record.importedAt = Date{now - i};
        records.push_back(record);
    }
    // Hands the records over in the opposite order, so the expected one cannot come from the
    // input.
    std::reverse(records.begin(), records.end());
    model->setItems(records);
    // Recents must pay no attention to this sort or its direction.
    model->setSort(LibrarySort::name);
    model->setAscending(true);
    model->setScope(LibraryScope::recents());

    const auto shown = model->filteredItems();
    ASSERT_EQ(shown.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shown[static_cast<std::size_t>(i)]->title(), "doc " + std::to_string(i));
    // The limit of fifty applies to the rows shown, not to the count.
    EXPECT_EQ(model->countInScope(LibraryScope::recents()), 60);
    EXPECT_EQ(model->countInScope(LibraryScope::all()), 60);
}

TEST(Browsing, SearchMatchesEveryWordAndIgnoresCaseAndAccents) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    model->setItems({recordWithText("a.pdf", "Überweisung Miete", 3),
                     recordWithText("b.pdf", "Miete", 2), recordWithText("c.pdf", "Gehalt", 1)});
    // Blanks alone hold no word, so nothing is filtered out.
    model->setSearch(" \t ");
    EXPECT_EQ(model->filteredItems().size(), 3u);
    // Words may come in another order than in the text, but each must be found. Only a.pdf has
    // both, as b.pdf lacks the second. The plain U has to match the Ü in the text.
    model->setSearch("miete UBERWEISUNG");
    EXPECT_EQ(names(model->filteredItems()), std::vector<std::string>{"a.pdf"});
    // Blanks around the word are not part of it.
    model->setSearch("  miete ");
    EXPECT_EQ(names(model->filteredItems()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST(Browsing, TheSearchTextFollowsContentChangesAndRenames) {
    ModelHarness harness;
    const StoredDocument record = recordWithText("statement.pdf", "alpha", 1);
    // Saved before the model is made, because here the model takes its items from the store.
    harness.store.save(record);
    auto model = harness.makeModel();
    // Fills the cache with the old text first. A cache that is not renewed after the edit would
    // still find alpha below.
    EXPECT_EQ(model->cachedSearchText(record).find("alpha") != std::string::npos, true);
    model->setSearch("alpha");
    EXPECT_EQ(model->filteredItems().size(), 1u);

    StoredDocument edited = record;
    edited.document.pages[0].fragments[0].text = "omega";
    model->updateItem(edited);
    // The search itself has not changed, so the list must be filtered again because of the edit
    // alone.
    EXPECT_TRUE(model->filteredItems().empty());
    model->setSearch("omega");
    EXPECT_EQ(model->filteredItems().size(), 1u);

    model->setDisplayName({record.id}, "Quarterly");
    // One word comes from the new name and the other from the content, so a rename must update the
    // name without losing the edited text.
    model->setSearch("quarterly omega");
    EXPECT_EQ(model->filteredItems().size(), 1u);
}

// x and y have the same time. A stable sort with just the comparison turned round would give z, x,
// y, while the reverse of the ascending list is z, y, x.
TEST(Browsing, DescendingIsTheReverseOfAscendingAlsoForEqualKeys) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    model->setItems({recordNamed("x.pdf", 5), recordNamed("y.pdf", 5), recordNamed("z.pdf", 7)});
    model->setSort(LibrarySort::added);
    model->setAscending(true);
    const auto up = names(model->filteredItems());
    model->setAscending(false);
    auto down = names(model->filteredItems());
    std::reverse(down.begin(), down.end());
    EXPECT_EQ(up, down);
    EXPECT_EQ(up, (std::vector<std::string>{"x.pdf", "y.pdf", "z.pdf"}));
}

// Jobs and failures of a folder scope include those of its subfolders, while those without a
// folder or in another one are left out.
TEST(Browsing, RowsFollowTheScopeAndTitlesNameIt) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    FolderTree tree;
    const auto bank = tree.create("Bank", std::nullopt);
    const auto cards = tree.create("Cards", bank.id);
    const auto other = tree.create("Other", std::nullopt);
    model->setFolders(tree);
    // The jobs that belong to Bank are set apart by others and the one in the subfolder comes
    // first, so the check below also shows that the given order is kept.
    model->setJobs({{Uuid::random(), "in cards", cards.id, 0, 0},
                    {Uuid::random(), "no folder", std::nullopt, 0, 0},
                    {Uuid::random(), "in bank", bank.id, 0, 0},
                    {Uuid::random(), "elsewhere", other.id, 0, 0}});
    model->setFailures({{Uuid::random(), "failed in cards", "damaged", cards.id},
                        {Uuid::random(), "failed", "damaged", std::nullopt}});
    const auto jobNames = [&] {
        std::vector<std::string> result;
        for (const auto& job : model->visibleJobs())
            result.push_back(job.name);
        return result;
    };

    // Cards lies inside Bank, so its job and its failure count here. The other folder's job and
    // the entries without a folder do not.
    model->setScope(LibraryScope::folder(bank.id));
    EXPECT_EQ(jobNames(), (std::vector<std::string>{"in cards", "in bank"}));
    ASSERT_EQ(model->visibleFailures().size(), 1u);
    EXPECT_EQ(model->visibleFailures()[0].name, "failed in cards");
    EXPECT_EQ(model->scopeTitle(), "Bank");
    model->setScope(LibraryScope::recents());
    // Recents is not tied to a folder, so the four jobs and both failures show.
    EXPECT_EQ(jobNames().size(), 4u);
    EXPECT_EQ(model->visibleFailures().size(), 2u);
    EXPECT_EQ(model->scopeTitle(), "Recents");
    // These three scopes hide running and failed imports altogether, though the lists in the model
    // are still filled.
    for (const auto& [scope, title] : {std::pair{LibraryScope::favorites(), "Favorites"},
                                       {LibraryScope::trash(), "Trash"},
                                       {LibraryScope::needsReview(), "Needs Review"}}) {
        model->setScope(scope);
        EXPECT_TRUE(model->visibleJobs().empty());
        EXPECT_TRUE(model->visibleFailures().empty());
        EXPECT_EQ(model->scopeTitle(), title);
    }
    model->setScope(LibraryScope::all());
    EXPECT_EQ(model->scopeTitle(), "All Documents");
    // An id that is not in the tree has no name to show, so a general title stands in for it.
    model->setScope(LibraryScope::folder(Uuid::random()));
    EXPECT_EQ(model->scopeTitle(), "Folder");
}

// The list's rows find their records through the model's index, which must
// follow every way the items change: reordered, removed, replaced.
TEST(Browsing, FindItemFollowsTheItemsHoweverTheyChange) {
    ModelHarness harness;
    auto model = harness.makeModel(false);
    const StoredDocument a = recordNamed("a.pdf", 1);
    const StoredDocument b = recordNamed("b.pdf", 2);
    const StoredDocument c = recordNamed("c.pdf", 3);
    model->setItems({a, b, c});
    ASSERT_NE(model->findItem(b.id), nullptr);
    EXPECT_EQ(model->findItem(b.id)->title(), "b.pdf");
    // An unknown id gives null, so callers must check before they use the result.
    EXPECT_EQ(model->findItem(Uuid::random()), nullptr);

    model->setItems({c, a, b});
    // Compares addresses, not values: the result has to point into the current items, at the new
    // position of the record.
    EXPECT_EQ(model->findItem(c.id), &model->items()[0]);
    EXPECT_EQ(model->findItem(b.id), &model->items()[2]);

    model->setItems({c, b});
    // The removed record must be forgotten, and b has moved from place 2 to place 1.
    EXPECT_EQ(model->findItem(a.id), nullptr);
    EXPECT_EQ(model->findItem(b.id), &model->items()[1]);

    // As many items as before, one of them new.
    const StoredDocument d = recordNamed("d.pdf", 4);
    // An index renewed just when the number of items changes would miss this and still find c.
    model->setItems({d, b});
    EXPECT_EQ(model->findItem(c.id), nullptr);
    EXPECT_EQ(model->findItem(d.id), &model->items()[0]);
    model->setDisplayName({d.id}, "Renamed");
    // The rename goes through the model, and the lookup must show the changed record, not an
    // earlier copy.
    EXPECT_EQ(model->findItem(d.id)->title(), "Renamed");
}

} // namespace
} // namespace vx
