/*
 * Exercises FolderTree through its public folders vector and its query, edit and JSON functions.
 * Tests fill the vector by hand when they need exact orders, names or damaged links, and call the
 * edit functions when the numbering itself is under test. Folders link to their parent by id
 * alone, so storage position matters only for breaking ties and for what remains after a removal.
 * NestedFolders supplies a small hierarchy that the tests change in place, so later expectations
 * in a test build on its earlier edits.
 */
#include "library/FolderTree.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// Gives each folder a fresh random id, so two folders of the same name stay distinct. The order is
// stored as passed, which lets tests set up gaps, ties and extreme values that the edit functions
// would not produce.
LibraryFolder folderOf(const std::string& name, std::optional<Uuid> parent, std::int64_t order) {
    return LibraryFolder{Uuid::random(), name, parent, order};
}

std::vector<std::string> namesOf(const std::vector<LibraryFolder>& folders) {
    std::vector<std::string> names;
    for (const auto& folder : folders)
        names.push_back(folder.name);
    return names;
}

// A ⊃ B ⊃ C, and D beside A.
struct NestedFolders {
    FolderTree tree;
    // Members are initialized in declaration order, so a must stay above b, and b above c, because
    // each reads the id of the one before.
    LibraryFolder a = folderOf("A", std::nullopt, 0);
    LibraryFolder b = folderOf("B", a.id, 0);
    LibraryFolder c = folderOf("C", b.id, 0);
    LibraryFolder d = folderOf("D", std::nullopt, 1);
    NestedFolders() { tree.folders = {a, b, c, d}; }
};

TEST(FolderTreeQueries, ChildrenOrderByOrderThenLowerCaseNameThenStorage) {
    FolderTree tree;
    tree.folders = {folderOf("b", std::nullopt, 1), folderOf("B", std::nullopt, 0),
                    folderOf("a", std::nullopt, 0)};
    // Order decides first, which puts "b" with order 1 last. "B" and "a" share order 0 and compare
    // without case, so "a" comes first although it is stored later; a plain byte comparison would
    // put "B" first.
    EXPECT_EQ(namesOf(tree.children(std::nullopt)), (std::vector<std::string>{"a", "B", "b"}));

    FolderTree tied;
    tied.folders = {folderOf("Tax", std::nullopt, 0), folderOf("tax", std::nullopt, 0)};
    EXPECT_EQ(namesOf(tied.children(std::nullopt)), (std::vector<std::string>{"Tax", "tax"}));
    // Both names are "tax" in lower case and both orders are 0, so only the storage position is
    // left to decide. Swapping the two must therefore swap the result.
    std::swap(tied.folders[0], tied.folders[1]);
    EXPECT_EQ(namesOf(tied.children(std::nullopt)), (std::vector<std::string>{"tax", "Tax"}));
}

TEST(FolderTreeQueries, FlattenedFollowsTheExpandedSet) {
    NestedFolders f;
    const auto rowsOf = [&](const std::optional<std::unordered_set<Uuid>>& expanded) {
        std::vector<std::pair<std::string, int>> rows;
        for (const auto& row : f.tree.flattened(expanded))
            rows.emplace_back(row.folder.name, row.depth);
        return rows;
    };
    using Rows = std::vector<std::pair<std::string, int>>;
    // No set at all means every folder is open, whereas an empty set means none is, so the two
    // must not be treated alike.
    EXPECT_EQ(rowsOf(std::nullopt), (Rows{{"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}}));
    EXPECT_EQ(rowsOf(std::unordered_set<Uuid>{}), (Rows{{"A", 0}, {"D", 0}}));
    // B is open but A is not, so B's child stays hidden.
    EXPECT_EQ(rowsOf(std::unordered_set<Uuid>{f.b.id}), (Rows{{"A", 0}, {"D", 0}}));
    EXPECT_EQ(rowsOf(std::unordered_set<Uuid>{f.a.id}), (Rows{{"A", 0}, {"B", 1}, {"D", 0}}));
}

TEST(FolderTreeQueries, DescendantsAndPaths) {
    NestedFolders f;
    EXPECT_EQ(f.tree.descendants(f.a.id), (std::unordered_set<Uuid>{f.a.id, f.b.id, f.c.id}));
    const Uuid unknown = Uuid::random();
    // An unknown id still yields itself, so callers cannot use an empty result to detect a missing
    // folder. The path of an unknown id, by contrast, is empty.
    EXPECT_EQ(f.tree.descendants(unknown), std::unordered_set<Uuid>{unknown});
    EXPECT_EQ(f.tree.path(f.c.id), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(f.tree.path(unknown).empty());

    // A cycle in damaged data ends both walks.
    f.tree.folders[0].parentID = f.c.id;
    // With A's parent set to C, the links run A to C to B and back to A. Descendants counts each
    // id once and stops at 3, while path has no memory of visited folders and stops at its limit
    // of 64 names.
    EXPECT_EQ(f.tree.descendants(f.a.id).size(), 3u);
    EXPECT_EQ(f.tree.path(f.a.id).size(), 64u);

    FolderTree deep;
    std::optional<Uuid> parent;
    for (int i = 0; i < 70; ++i) {
        deep.folders.push_back(folderOf("f" + std::to_string(i), parent, 0));
        parent = deep.folders.back().id;
    }
    // The path is cut at the root end, since the walk climbs from the given folder. Of f0 to f69,
    // the 64 nearest names are kept, and 70 - 64 = 6 makes f6 the first.
    const auto names = deep.path(*parent);
    ASSERT_EQ(names.size(), 64u);
    EXPECT_EQ(names.front(), "f6");
    EXPECT_EQ(names.back(), "f69");
}

TEST(FolderTreeEdits, CreateGivesUniqueNamesAndTheNextOrder) {
    FolderTree tree;
    // The parent id belongs to no folder in the tree; create accepts it and numbers the new
    // folders among those sharing that id.
    const Uuid parent = Uuid::random();
    std::vector<std::pair<std::string, std::int64_t>> made;
    for (int i = 0; i < 3; ++i) {
        const auto folder = tree.create("New Folder", parent);
        made.emplace_back(folder.name, folder.order);
        EXPECT_EQ(folder.parentID, parent);
    }
    EXPECT_EQ(made, (std::vector<std::pair<std::string, std::int64_t>>{
                        {"New Folder", 0}, {"New Folder 2", 1}, {"New Folder 3", 2}}));

    FolderTree others;
    others.folders = {folderOf("new folder", std::nullopt, 4),
                      folderOf("New Folder 2", std::nullopt, 9)};
    // "new folder" blocks the plain name despite its case and "New Folder 2" blocks the first
    // suffix, so 3 is used. The order is the largest sibling order plus one, 9 + 1 = 10, not the
    // sibling count of 2.
    const auto next = others.create("New Folder", std::nullopt);
    EXPECT_EQ(next.name, "New Folder 3");
    EXPECT_EQ(next.order, 10);
    EXPECT_EQ(others.folders.back(), next);
}

TEST(FolderTreeEdits, UniqueNameIgnoresOnlyLetterCase) {
    FolderTree tree;
    tree.folders = {folderOf("Bank", std::nullopt, 0)};
    EXPECT_EQ(tree.uniqueName("bank", std::nullopt), "bank 2");
    // The trailing space is kept and makes the name different, so no suffix is added. Names also
    // need to be unique only within one parent, as the next check shows.
    EXPECT_EQ(tree.uniqueName("Bank ", std::nullopt), "Bank ");
    EXPECT_EQ(tree.uniqueName("Bank", Uuid::random()), "Bank");
}

TEST(FolderTreeEdits, OrdersSaturateAtTheLargestValue) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    FolderTree tree;
    tree.folders = {folderOf("Edited by hand", std::nullopt, largest)};
    // Adding one to the largest order would overflow a signed integer, which is undefined
    // behaviour, so the new folder shares the largest value instead. Move has to apply the same
    // cap.
    EXPECT_EQ(tree.create("Next", std::nullopt).order, largest);
    const auto moved = folderOf("Moved", Uuid::random(), 0);
    tree.folders.push_back(moved);
    EXPECT_TRUE(tree.move(moved.id, std::nullopt));
    EXPECT_EQ(tree.folder(moved.id)->order, largest);
}

TEST(FolderTreeEdits, RenameTrimsAndIgnoresBlankNames) {
    NestedFolders f;
    f.tree.rename(f.a.id, "   ");
    f.tree.rename(f.a.id, "");
    EXPECT_EQ(f.tree.folder(f.a.id)->name, "A");
    f.tree.rename(f.a.id, "  Taxes\n");
    EXPECT_EQ(f.tree.folder(f.a.id)->name, "Taxes");
    // Rename does not add a suffix: the sibling D already has this name, and both keep it.
    f.tree.rename(f.a.id, "D");
    EXPECT_EQ(f.tree.folder(f.a.id)->name, "D");
}

TEST(FolderTreeEdits, RemoveTakesTheSubtreeAndKeepsStorageOrder) {
    NestedFolders f;
    const auto e = folderOf("E", std::nullopt, 2);
    f.tree.folders.push_back(e);
    // The result names the folder itself and everything below it. An unknown id is returned too
    // although nothing was removed, so the returned set does not prove that a folder existed.
    EXPECT_EQ(f.tree.remove(f.a.id), (std::unordered_set<Uuid>{f.a.id, f.b.id, f.c.id}));
    EXPECT_EQ(f.tree.folders, (std::vector<LibraryFolder>{f.d, e}));
    const Uuid unknown = Uuid::random();
    EXPECT_EQ(f.tree.remove(unknown), std::unordered_set<Uuid>{unknown});
    EXPECT_EQ(f.tree.folders.size(), 2u);
}

TEST(FolderTreeEdits, MoveRefusesCyclesAndGoesLast) {
    NestedFolders f;
    const FolderTree before = f.tree;
    // A folder may go neither into itself nor below itself, since that would cut its branch off in
    // a cycle. A refused move must leave the whole tree equal to the copy taken before.
    EXPECT_FALSE(f.tree.move(f.a.id, f.a.id));
    EXPECT_FALSE(f.tree.move(f.a.id, f.c.id));
    EXPECT_FALSE(f.tree.move(Uuid::random(), std::nullopt));
    EXPECT_EQ(f.tree, before);

    EXPECT_TRUE(f.tree.move(f.c.id, std::nullopt));
    EXPECT_EQ(f.tree.folder(f.c.id)->parentID, std::nullopt);
    // A has order 0 and D has order 1 at the top level, so C receives 2. B then enters the empty D
    // and starts again at 0.
    EXPECT_EQ(f.tree.folder(f.c.id)->order, 2);
    EXPECT_TRUE(f.tree.move(f.b.id, f.d.id));
    EXPECT_EQ(f.tree.folder(f.b.id)->order, 0);
    // Moving into the same parent also puts it last.
    EXPECT_TRUE(f.tree.move(f.a.id, std::nullopt));
    EXPECT_EQ(namesOf(f.tree.children(std::nullopt)), (std::vector<std::string>{"D", "C", "A"}));
}

// The index is the place where "c", the last of three siblings, should land, and order is the
// expected sequence of names.
struct ReorderCase {
    const char* name;
    std::ptrdiff_t index;
    std::vector<std::string> order;
};

class FolderTreeReorder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(FolderTreeReorder, RenumbersTheSiblings) {
    FolderTree tree;
    tree.folders = {folderOf("a", std::nullopt, 0), folderOf("b", std::nullopt, 5),
                    folderOf("c", std::nullopt, 7)};
    const Uuid other = Uuid::random();
    tree.folders.push_back(folderOf("elsewhere", other, 40));
    // The orders 0, 5 and 7 must close up to 0, 1 and 2 even when "c" stays last. An index below
    // zero counts as the front and one past the end as the back. The folder under another parent
    // keeps its 40.
    tree.reorder(tree.folders[2].id, GetParam().index);
    EXPECT_EQ(namesOf(tree.children(std::nullopt)), GetParam().order);
    const auto siblings = tree.children(std::nullopt);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        EXPECT_EQ(siblings[i].order, static_cast<std::int64_t>(i));
    EXPECT_EQ(tree.folders[3].order, 40);
}

const ReorderCase kFolderReorders[] = {
    {"toFront", 0, {"c", "a", "b"}},
    {"negative", -5, {"c", "a", "b"}},
    {"middle", 1, {"a", "c", "b"}},
    {"beyondEnd", 99, {"a", "b", "c"}},
};
// GoogleTest builds test names from these strings, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Indices, FolderTreeReorder, ::testing::ValuesIn(kFolderReorders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FolderTreeJson, RoundTripsAndLeavesTheTopLevelParentOut) {
    NestedFolders f;
    const Json json = f.tree;
    // A top-level folder omits the key entirely instead of writing null, and a nested one stores
    // its parent's id as text.
    EXPECT_FALSE(json["folders"][0].contains("parentID"));
    EXPECT_EQ(json["folders"][1]["parentID"], f.a.id.text());
    EXPECT_EQ(json.get<FolderTree>(), f.tree);
    EXPECT_EQ(std::hash<FolderTree>{}(json.get<FolderTree>()), std::hash<FolderTree>{}(f.tree));
}

} // namespace
} // namespace vx
