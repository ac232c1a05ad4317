/*
 * Checks the functions that decide which stored records the library shows, in what order, and how
 * edits flow back into them. Each test starts from a fixture record, changes the few fields that
 * matter and asks LibraryQuery for its verdict. Review state feeds into status, scope and sorting,
 * so the first tests settle it before the others depend on it. Scope tests also need a FolderTree,
 * because a folder scope takes in its subfolders. The current time is passed in as an argument,
 * which keeps the results independent of the clock.
 */
#include "library/LibraryQuery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/LibraryFixtures.h"

namespace vx {
namespace {

using namespace libraryfixtures;

constexpr double kQueryNow = 800'000'000;
// Dates are counted in seconds, so the 30 day window for recent records is 2'592'000 wide.
constexpr double kDay = 86'400;

// Pending questions are the simplest trigger for review, so the flag can be set without touching
// cells or verdicts.
StoredDocument reviewRecord(const std::string& title, bool needsReview) {
    StoredDocument record = recordNamed(title);
    record.pendingQuestions = needsReview ? 1 : 0;
    return record;
}

// Reads title() and not the source name, so a display name would show up here. The sort tests set
// none and get back the names they passed in.
std::vector<std::string> titlesOf(const std::vector<StoredDocument>& records) {
    std::vector<std::string> titles;
    for (const auto& record : records)
        titles.push_back(record.title());
    return titles;
}

TEST(LibraryQueryReview, ALowConfidenceCellCountsOnlyWithText) {
    StoredDocument record = recordNamed("a.pdf");
    EXPECT_FALSE(LibraryQuery::needsReview(record));
    // The reference points into the record, so each change below is seen by the next call. It
    // picks the last cell of the 2 by 2 table, a body cell with one fragment.
    Cell& cell = record.document.pages[0].tables[0].rows[1][1];
    cell.fragments[0].provenance.confidence = 0.2;
    EXPECT_TRUE(LibraryQuery::needsReview(record));
    EXPECT_EQ(LibraryQuery::status(record), DocumentStatus::needsReview);
    // The fragment keeps its confidence of 0.2, but a cell without text gives the user nothing to
    // confirm, so it no longer counts.
    cell.text.reset();
    EXPECT_FALSE(LibraryQuery::needsReview(record));
    EXPECT_EQ(LibraryQuery::status(record), DocumentStatus::done);
    cell.text = "12.00";
    // The text is back and the confidence is still 0.2. A value the user typed counts as settled
    // whatever its confidence says.
    cell.fragments[0].provenance.source = TextSource::userEdit;
    EXPECT_FALSE(LibraryQuery::needsReview(record));
    // The table's own flag is enough even when no cell raises doubt, and so is a pending question
    // on an otherwise plain record.
    record.document.pages[0].tables[0].needsReview = true;
    EXPECT_TRUE(LibraryQuery::needsReview(record));
    EXPECT_TRUE(LibraryQuery::needsReview(reviewRecord("q", true)));
}

TEST(LibraryQueryReview, AStatementCheckThatAsksForALookNeedsReview) {
    using Verdict = StoredVerdict::Verdict;
    struct Case {
        std::optional<StoredVerdict> check;
        bool needsReview;
    };
    // Only asPrinted depends on the number of flagged rows: 0 passes and 1 asks for review. The
    // verdicts checkRows and review ask for it even with no rows flagged, and a missing check does
    // not.
    const Case cases[] = {
        {std::nullopt, false},
        {StoredVerdict{Verdict::none, 0}, false},
        {StoredVerdict{Verdict::safe, 0}, false},
        {StoredVerdict{Verdict::asPrinted, 0}, false},
        {StoredVerdict{Verdict::asPrinted, 1}, true},
        {StoredVerdict{Verdict::checkRows, 0}, true},
        {StoredVerdict{Verdict::review, 0}, true},
    };
    FolderTree tree;
    for (const Case& c : cases) {
        StoredDocument record = recordNamed("a.pdf");
        record.statementVerdict = c.check;
        // This label is printed on failure, since all cases share one loop and the line number
        // alone would not tell them apart.
        const std::string raw = c.check ? std::string(toRaw(c.check->verdict)) + "/" +
                                              std::to_string(c.check->flaggedRows)
                                        : "absent";
        EXPECT_EQ(LibraryQuery::needsReview(record), c.needsReview) << raw;
        EXPECT_EQ(LibraryQuery::status(record),
                  c.needsReview ? DocumentStatus::needsReview : DocumentStatus::done)
            << raw;
        // For a record outside the trash, the scope must agree with needsReview; otherwise the
        // list and the status shown for a record would differ.
        EXPECT_EQ(LibraryQuery::inScope(record, LibraryScope::needsReview(), tree, Date{0}),
                  c.needsReview)
            << raw;
    }
}

// Records for the scope table, and the folders A ⊃ B ⊃ C.
struct ScopeScene {
    FolderTree tree;
    Uuid a, b, c;
    // Each create call needs the id returned by the one before it, so the three lines cannot be
    // reordered.
    ScopeScene() {
        a = tree.create("A", std::nullopt).id;
        b = tree.create("B", a).id;
        c = tree.create("C", b).id;
    }
};

struct ScopeCase {
    const char* name;
    // A plain function pointer accepts only lambdas that capture nothing, so shapes get their
    // folder ids through the scene argument.
    void (*shape)(StoredDocument&, const ScopeScene&);
    // Membership in all, recents, needsReview, favorites, trash, A, B, C.
    std::array<bool, 8> expected;
};

class LibraryQueryScopes : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(LibraryQueryScopes, MatchTheirRecords) {
    const ScopeScene scene;
    // Imported a year before the query time, the record starts outside the recent window, so a
    // case enters it only through a date that it sets itself.
    StoredDocument record = recordNamed("scoped.pdf", kQueryNow - 365 * kDay);
    GetParam().shape(record, scene);
    // The sequence has to match the columns of ScopeCase::expected, because results are compared
    // by position. A new scope needs a place in both and in the table's rows.
    const std::array<LibraryScope, 8> scopes{
        LibraryScope::all(),           LibraryScope::recents(),      LibraryScope::needsReview(),
        LibraryScope::favorites(),     LibraryScope::trash(),        LibraryScope::folder(scene.a),
        LibraryScope::folder(scene.b), LibraryScope::folder(scene.c)};
    for (std::size_t i = 0; i < scopes.size(); ++i)
        EXPECT_EQ(LibraryQuery::inScope(record, scopes[i], scene.tree, Date{kQueryNow}),
                  GetParam().expected[i])
            << "scope " << i;
}

// The table pins the edges of each scope. Exactly 30 days old is already outside the recent window
// and one second less is inside. A recent opening counts even for a record imported long ago.
// Folder membership runs upwards: a record in C also belongs to B and A, but one in B does not
// belong to C. A favorite stored as false behaves like a plain record.
const ScopeCase kLibraryScopes[] = {
    {"plain",
     [](StoredDocument&, const ScopeScene&) {},
     {true, false, false, false, false, false, false, false}},
    {"trashedFavoriteRecentInFolder",
     [](StoredDocument& r, const ScopeScene& s) {
         // The record meets the conditions of the other scopes as well, being recent, favorite, in
         // need of review and filed in C. Being trashed overrides them all, so only the trash
         // lists it.
         r.trashedAt = Date{kQueryNow};
         r.favorite = true;
         r.lastOpenedAt = Date{kQueryNow};
         r.pendingQuestions = 2;
         r.folderID = s.c;
     },
     {false, false, false, false, true, false, false, false}},
    {"openedTwentyNineDaysAgo",
     [](StoredDocument& r, const ScopeScene&) { r.lastOpenedAt = Date{kQueryNow - 29 * kDay}; },
     {true, true, false, false, false, false, false, false}},
    {"importedExactlyThirtyDaysAgo",
     [](StoredDocument& r, const ScopeScene&) { r.importedAt = Date{kQueryNow - 30 * kDay}; },
     {true, false, false, false, false, false, false, false}},
    {"importedJustInside",
     [](StoredDocument& r, const ScopeScene&) { r.importedAt = Date{kQueryNow - 30 * kDay + 1}; },
     {true, true, false, false, false, false, false, false}},
    {"favoriteFalse",
     [](StoredDocument& r, const ScopeScene&) { r.favorite = false; },
     {true, false, false, false, false, false, false, false}},
    {"favorite",
     [](StoredDocument& r, const ScopeScene&) { r.favorite = true; },
     {true, false, false, true, false, false, false, false}},
    {"needsReview",
     [](StoredDocument& r, const ScopeScene&) { r.pendingQuestions = 1; },
     {true, false, true, false, false, false, false, false}},
    {"inC",
     [](StoredDocument& r, const ScopeScene& s) { r.folderID = s.c; },
     {true, false, false, false, false, true, true, true}},
    {"inB",
     [](StoredDocument& r, const ScopeScene& s) { r.folderID = s.b; },
     {true, false, false, false, false, true, true, false}},
};
// The case name becomes part of the test name, so a duplicate or a name with spaces would make
// GoogleTest stop with an error.
INSTANTIATE_TEST_SUITE_P(Records, LibraryQueryScopes, ::testing::ValuesIn(kLibraryScopes),
                         [](const auto& info) { return std::string(info.param.name); });

struct MatchCase {
    const char* name;
    const char* text;
    const char* query;
    bool matches;
};

class LibraryQueryMatches : public ::testing::TestWithParam<MatchCase> {};

// Both entry points must agree. The second takes text that was folded beforehand, which saves
// folding it again for each query, but it still receives the query unfolded.
TEST_P(LibraryQueryMatches, FoldCaseAndDiacritics) {
    EXPECT_EQ(LibraryQuery::matches(GetParam().text, GetParam().query), GetParam().matches);
    EXPECT_EQ(LibraryQuery::matchesFolded(LibraryQuery::foldedForSearch(GetParam().text),
                                          GetParam().query),
              GetParam().matches);
}

// A query is split at white space, and each word must occur somewhere in the text, in any order
// and also inside a longer word. "bank card" fails since "card" is absent, while a query without
// words matches everything. Accents are ignored on both sides, so "marz" finds "März" and "CAFÉ"
// finds "Cafe".
const MatchCase kLibraryMatches[] = {
    {"wordsInAnyOrder", "Bank Statement März", "marz  STATEMENT", true},
    {"otherWord", "Bank Statement März", "march", false},
    {"emptyQuery", "Bank Statement März", "", true},
    {"blankQuery", "anything", " \t\n", true},
    {"accentInQuery", "Cafe receipts", "CAFÉ", true},
    {"partOfWord", "Statement", "tate", true},
    {"oneMissing", "Bank Statement", "bank card", false},
};
INSTANTIATE_TEST_SUITE_P(Texts, LibraryQueryMatches, ::testing::ValuesIn(kLibraryMatches),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryQuerySearch, SearchTextHoldsTitlesFragmentsAndCells) {
    StoredDocument record = recordNamed("source.pdf");
    record.displayName = "Shown";
    const std::string text = LibraryQuery::searchText(record);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The order is title, source name, the page's four fragments and then the table cells, which
    // is why "Column 0" appears twice.
    EXPECT_EQ(text.rfind("Shown source.pdf Column 0 Column 1 100.25 101.25 Column 0", 0), 0u)
        << text;
    // The two words come from different parts, the display name and a cell, and still match as one
    // query.
    EXPECT_TRUE(LibraryQuery::matches(text, "shown 101.25"));
}

TEST(LibraryQuerySorting, NameSortsNumbersByValueAndIgnoresCase) {
    const std::vector<StoredDocument> records{recordNamed("Statement 10"),
                                              recordNamed("statement 2"),
                                              recordNamed("Statement 2"), recordNamed("Apple")};
    // Digits compare as numbers, so 2 comes before 10. The two spellings of "statement 2" are
    // equal without case, and the capital one goes first although it is stored second, so storage
    // order does not decide here.
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::name, true)),
              (std::vector<std::string>{"Apple", "Statement 2", "statement 2", "Statement 10"}));
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::name, false)),
              (std::vector<std::string>{"Statement 10", "statement 2", "Statement 2", "Apple"}));
}

TEST(LibraryQuerySorting, StatusPutsReviewFirstThenPlainTitleOrder) {
    const std::vector<StoredDocument> records{
        reviewRecord("beta", false), reviewRecord("Zed", true), reviewRecord("alpha", true),
        reviewRecord("Omega", false)};
    // Within each group the titles compare by character code, where capitals precede small
    // letters: "Zed" comes before "alpha" and "Omega" before "beta". This differs from sorting by
    // name. Descending order reverses the groups as well as the titles.
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::status, true)),
              (std::vector<std::string>{"Zed", "alpha", "Omega", "beta"}));
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::status, false)),
              (std::vector<std::string>{"beta", "Omega", "alpha", "Zed"}));
}

TEST(LibraryQuerySorting, DatesPagesAndTies) {
    std::vector<StoredDocument> records{recordNamed("first", 100), recordNamed("second", 100),
                                        recordNamed("older", 50)};
    records[2].modifiedAt = Date{500};
    // The argument is an element of the vector being extended. The standard requires push_back to
    // cope with that even when the storage is reallocated.
    records[0].document.pages.push_back(records[0].document.pages[0]);
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::added, true)),
              (std::vector<std::string>{"older", "first", "second"}));
    // Records imported at the same time keep their input order when ascending. Descending is the
    // exact reverse, ties included, so "second" comes before "first".
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::added, false)),
              (std::vector<std::string>{"second", "first", "older"}));
    // The record "older" was imported first, at 50, but its change at 500 moves it to the end. For
    // pages, "first" has two and goes last, while the other two tie and keep their input order.
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::modified, true)),
              (std::vector<std::string>{"first", "second", "older"}));
    EXPECT_EQ(titlesOf(LibraryQuery::sorted(records, LibrarySort::pages, true)),
              (std::vector<std::string>{"second", "older", "first"}));
}

TEST(LibraryQueryValues, RawValuesAndCases) {
    EXPECT_EQ(toRaw(DocumentStatus::needsReview), "needs review");
    EXPECT_EQ(fromRaw<LibrarySort>("Date Modified"), LibrarySort::modified);
    // Raw values are matched exactly, including case, so an unknown spelling yields no value
    // instead of a default.
    EXPECT_EQ(fromRaw<LibrarySort>("name"), std::nullopt);
    EXPECT_EQ(allCases<LibrarySort>().front(), LibrarySort::name);
    const Uuid id = Uuid::random();
    EXPECT_EQ(LibraryScope::folder(id), LibraryScope::folder(id));
    // Two folder scopes are equal only when their ids are, so the kind of scope alone does not
    // decide.
    EXPECT_NE(LibraryScope::folder(id), LibraryScope::folder(Uuid::random()));
    EXPECT_NE(LibraryScope::all(), LibraryScope::trash());
}

TEST(LibraryQueryEdits, ApplyChangesOnlyTheContentOfAStoredRecord) {
    std::vector<StoredDocument> records{recordNamed("one"), recordWithEveryField(),
                                        recordNamed("two")};
    // The fixture comes trashed, and edits to a trashed record are refused, so the field is
    // cleared before the copy is made.
    records[1].trashedAt.reset();
    // The copy keeps the stored id, which ties the edit to its record; a record with an unknown id
    // is turned away further down.
    StoredDocument edited = records[1];
    edited.displayName = "Other";
    edited.folderID = Uuid::random();
    edited.favorite = false;
    edited.pendingQuestions = 42;
    edited.document.sourceName = "edited.pdf";
    const auto before = records;
    const auto merged = LibraryQuery::applyWorkspaceEdits(records, edited, Date{900});
    ASSERT_TRUE(merged);
    // Only the document, the pending questions and the modified date are taken over. The name,
    // folder and favorite set on the edited copy are dropped, so a workspace holding old values
    // cannot undo changes made in the library meanwhile.
    StoredDocument expected = before[1];
    expected.document = edited.document;
    expected.pendingQuestions = 42;
    expected.modifiedAt = Date{900};
    EXPECT_EQ(*merged, expected);
    // The merge is written into the vector passed in as well as returned, and the neighbouring
    // record stays as it was.
    EXPECT_EQ(records[1], expected);
    EXPECT_EQ(records[0], before[0]);

    records[1].trashedAt = Date{1};
    const auto trashed = records;
    // A refusal returns no value and must leave the vector unchanged, so callers can tell that
    // nothing was saved.
    EXPECT_EQ(LibraryQuery::applyWorkspaceEdits(records, edited, Date{901}), std::nullopt);
    EXPECT_EQ(records, trashed);
    EXPECT_EQ(LibraryQuery::applyWorkspaceEdits(records, recordNamed("unknown"), Date{902}),
              std::nullopt);
    EXPECT_EQ(records, trashed);
    // Of the three records, the trashed one is left out of the export.
    EXPECT_EQ(LibraryQuery::exportable(records).size(), 2u);
}

} // namespace
} // namespace vx
