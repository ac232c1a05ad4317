/*
 * Checks how stacked pieces of one table on a page are joined into one. Small tables are built
 * with known positions and passed either to the list-level merge, which edits the vector in place
 * and returns the number of joins, or to the steps beneath it: the page box, the alignment test,
 * the column map and the pair merge. Most tests replace the column geometry with a fake, so a
 * result depends on the stacking and the chosen spans rather than on where the words lie. The last
 * tests use the tables' own geometry, and there the word positions decide. Some cases run again
 * with a rule switched off to pin down the behaviour without it.
 */
#include "statement/SamePageMerge.h"

#include <gtest/gtest.h>

#include <map>

#include "core/RuleSwitch.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;
using Extents = std::vector<std::optional<ClosedRange>>;
using Map = std::vector<std::optional<int>>;
using Grid = std::vector<std::vector<std::string>>;

// The widths 0.05, 0.15 and 0.05 matter to the overlap tests, which measure a shared stretch
// against the narrower of two spans.
const Extents kColumns{ClosedRange{0.10, 0.15}, ClosedRange{0.20, 0.35}, ClosedRange{0.40, 0.45}};

// Column spans stand in for the continuation stage's: fixed per table, the
// three columns above unless a test says otherwise. The overlap map is
// recorded and answered from a fixed list.
struct FakeGeometry {
    // Keyed by table id, so a test can give one piece of a pair its own spans while the other
    // keeps the default.
    std::map<Uuid, Extents> extents;
    Map overlapMap{0, 1, 2};
    // Mutable because geometry() is const and its callbacks count through a const `this`. It shows
    // whether the merge needed the overlap map or settled the pair on spans alone.
    mutable int overlapCalls = 0;

    // The callbacks hold a pointer to this object, so it must outlive the returned geometry. They
    // read the fields at call time, so a change to `extents` or `overlapMap` applies to later
    // calls.
    ColumnGeometry geometry() const {
        return {[this](const ExtractedTable& table, int) {
                    const auto found = extents.find(table.id);
                    return found == extents.end() ? kColumns : found->second;
                },
                [this](const ExtractedTable&, const ExtractedTable&) {
                    ++overlapCalls;
                    return overlapMap;
                }};
    }
};

// Rows of cells from one word each ("" for an empty cell), 0.02 apart from
// `top`, the columns' words starting at `lefts` (0.3 apart from 0.1 unless given).
ExtractedTable piece(const Grid& texts, double top, int headerRows = 0,
                     const std::vector<double>& lefts = {}) {
    std::vector<std::vector<std::vector<TextFragment>>> cells;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        auto& row = cells.emplace_back();
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            // An empty text becomes a cell without fragments, not a fragment with empty text, so
            // the cell counts as unfilled and places no word on the page.
            if (texts[r][c].empty())
                row.emplace_back();
            else
                row.push_back({word(
                    texts[r][c], c < lefts.size() ? lefts[c] : 0.1 + 0.3 * static_cast<double>(c),
                    top + 0.02 * static_cast<double>(r), 0.05)});
        }
    }
    ExtractedTable table = tableOf(cells, headerRows);
    // The stored box is set by hand so that its bottom follows the row pitch: three rows from 0.1
    // end at 0.16, although the last row's words end higher up.
    table.bbox = BoundingBox{0.1, top, 0.5, 0.02 * static_cast<double>(texts.size())};
    return table;
}

// A grid of one row, so that kMergeHeader[0] can be put in front of other rows and the repeated
// header matches exactly.
const Grid kMergeHeader{{"Date", "Description", "Amount"}};

// Spans 0.1 to 0.16 with a row height of 0.02. The tops of the lower pieces are chosen against
// that bottom edge; 0.165 leaves a gap of a quarter row.
ExtractedTable upperPiece() {
    return piece({kMergeHeader[0], {"01/02", "Coffee", "3.50"}, {"02/02", "Tea", "2.00"}}, 0.1, 1);
}

TEST(SamePageMerge, ShortListsStayAsTheyAre) {
    const FakeGeometry fake;
    std::vector<ExtractedTable> none;
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(none, fake.geometry()), 0);
    std::vector<ExtractedTable> one{upperPiece()};
    // The merge works on the vector it is given, so a copy is needed to show that a lone table
    // comes back unchanged.
    const auto before = one;
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(one, fake.geometry()), 0);
    EXPECT_EQ(one, before);
}

// Header confidence and spans are set on the top piece and the review flag on the middle one, to
// show what a merge keeps from above, what it drops and what it carries over from a lower piece.
TEST(SamePageMerge, ThreeStackedPiecesBecomeOneTable) {
    const FakeGeometry fake;
    ExtractedTable upper = upperPiece();
    upper.headerConfidence = 0.9;
    upper.spans = std::vector<CellSpan>{{0, 0, 1, 1}};
    ExtractedTable middle = piece({{"03/02", "Cake", "4.00"}}, 0.165);
    middle.needsReview = true;
    // The third piece repeats the header, which goes.
    const ExtractedTable lower = piece({kMergeHeader[0], {"04/02", "Bun", "1.20"}}, 0.19, 1);
    std::vector<ExtractedTable> tables{upper, middle, lower};

    // Two joins for three pieces: the joined table must itself take the next piece. The gaps are
    // 0.165 - 0.16 and 0.19 - 0.185, both 0.005.
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(tables, fake.geometry()), 2);
    ASSERT_EQ(tables.size(), 1u);
    const ExtractedTable& merged = tables[0];
    EXPECT_EQ(merged.textGrid(), (Grid{kMergeHeader[0],
                                       {"01/02", "Coffee", "3.50"},
                                       {"02/02", "Tea", "2.00"},
                                       {"03/02", "Cake", "4.00"},
                                       {"04/02", "Bun", "1.20"}}));
    EXPECT_EQ(merged.id, upper.id);
    EXPECT_EQ(merged.headerRowCount, 1);
    EXPECT_EQ(merged.headerConfidence, 0.9);
    EXPECT_TRUE(merged.needsReview);
    EXPECT_FALSE(merged.geometry);
    EXPECT_FALSE(merged.spans);
    ASSERT_TRUE(merged.bbox);
    // The box grows to the bottom of the last piece, 0.19 + 2 * 0.02 = 0.23, even though that
    // piece's header row is dropped.
    EXPECT_NEAR(merged.bbox->maxY(), 0.23, 1e-12);
    ASSERT_TRUE(merged.columnRoles);
    EXPECT_EQ(merged.columnRoles->at(2).role, ColumnRole::amount);
    // All pieces report the same spans, so alignment alone settles both joins and the overlap map
    // is not consulted.
    EXPECT_EQ(fake.overlapCalls, 0);
}

struct GapCase {
    const char* name;
    double gapRows; // the lower piece's top below the upper's bottom, in upper row heights
    bool merged;
};

class SamePageMergeGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(SamePageMergeGaps, OnlyCloseNeighboursJoin) {
    const FakeGeometry fake;
    const ExtractedTable upper = upperPiece(); // three rows over 0.06
    // A gap of 2.9 rows puts the top at 0.16 + 0.058 = 0.218, and -0.4 rows puts it at 0.152,
    // inside the upper table. The columns are the same in each case, so only the distance can
    // change the answer.
    const ExtractedTable lower =
        piece({{"03/02", "Cake", "4.00"}}, 0.16 + 0.02 * GetParam().gapRows);
    EXPECT_EQ(SamePageMerge::mergeColumnMap(upper, lower, fake.geometry()).has_value(),
              GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(SamePageMerge, SamePageMergeGaps,
                         ::testing::Values(GapCase{"JustUnderThreeRows", 2.9, true},
                                           GapCase{"ThreeRows", 3.0, false},
                                           GapCase{"SlightOverlap", -0.4, true},
                                           GapCase{"HalfARowOverlap", -0.5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SamePageMerge, PairsThatMustNotJoin) {
    const FakeGeometry fake;
    const auto geometry = fake.geometry();
    const ExtractedTable upper = upperPiece();
    const ExtractedTable lower = piece({{"03/02", "Cake", "4.00"}}, 0.165);
    // The unchanged pair has to join first; otherwise the refusals below could come from something
    // other than the one property each of them changes.
    ASSERT_TRUE(SamePageMerge::mergeColumnMap(upper, lower, geometry));

    // Two columns above are not enough.
    const ExtractedTable narrow = piece({{"Date", "Amount"}, {"01/02", "3.50"}}, 0.1, 1);
    EXPECT_FALSE(
        SamePageMerge::mergeColumnMap(narrow, piece({{"03/02", "4.00"}}, 0.145), geometry));
    // A header that differs in one cell.
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(
        upper, piece({{"Date", "Details", "Amount"}, {"03/02", "Cake", "4.00"}}, 0.165, 1),
        geometry));
    // A header under a table without one.
    ExtractedTable headerless = upperPiece();
    // Only the count changes. The first row still reads like the lower header, but equal text does
    // not make it a header.
    headerless.headerRowCount = 0;
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(
        headerless, piece({kMergeHeader[0], {"03/02", "Cake", "4.00"}}, 0.165, 1), geometry));
    // A section heading on either side.
    ExtractedTable section = lower;
    section.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::other, 1, "section-heading"}};
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(upper, section, geometry));
    // No stored box and no placed words: no box on the page.
    ExtractedTable unplaced = lower;
    // The box and the fragments both have to go, since a table's box on a page can also be worked
    // out from its words.
    unplaced.bbox.reset();
    for (auto& cell : unplaced.rows[0])
        cell.fragments.clear();
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(upper, unplaced, geometry));
}

TEST(SamePageMerge, EachFilledLowerColumnNeedsAnUpperColumnOfItsOwn) {
    FakeGeometry fake;
    const ExtractedTable upper = upperPiece();
    // Four lower columns do not align with three: the overlap map decides.
    const ExtractedTable lower =
        piece({{"03/02", "Cake", "", "4.00"}, {"04/02", "Bun", "", "1.20"}}, 0.165);
    // Lower columns 1 and 2 both land on upper column 1. That is allowed because column 2 is empty
    // in both rows, so no two texts compete for a cell.
    fake.overlapMap = {0, 1, 1, 2};
    EXPECT_EQ(SamePageMerge::mergeColumnMap(upper, lower, fake.geometry()), (Map{0, 1, 1, 2}));
    // Now "Cake" and "4.00" would both go to upper column 1, so the pair is refused.
    fake.overlapMap = {0, 1, std::nullopt, 1};
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(upper, lower, fake.geometry()));
    // Here "Cake" has no upper column to go to, and joining would lose it.
    fake.overlapMap = {0, std::nullopt, 1, 2};
    EXPECT_FALSE(SamePageMerge::mergeColumnMap(upper, lower, fake.geometry()));

    const ExtractedTable merged = SamePageMerge::mergeTablePair(upper, lower, {0, 1, 1, 2});
    // The empty third cell leaves no trace in "Bun", whose upper column it shares, and the amount
    // moves from column 3 to column 2.
    EXPECT_EQ(merged.textGrid().back(), (std::vector<std::string>{"04/02", "Bun", "1.20"}));
}

TEST(SamePageMerge, OneSharedColumnIsNoAlignment) {
    FakeGeometry fake;
    const ExtractedTable upper = upperPiece();
    const ExtractedTable lower = piece({{"", "", "4.00"}}, 0.165);
    // Only the amount column has a span, so the two pieces share a single column.
    fake.extents[lower.id] = {std::nullopt, std::nullopt, kColumns[2]};
    EXPECT_FALSE(SamePageMerge::columnsAlign(upper, lower, fake.geometry().textExtents));
    fake.overlapMap = {std::nullopt, std::nullopt, 2};
    // Failed alignment is not final: the overlap map is asked next, and its answer holds because
    // the one filled column has a target. The empty columns may stay unmapped.
    EXPECT_EQ(SamePageMerge::mergeColumnMap(upper, lower, fake.geometry()),
              (Map{std::nullopt, std::nullopt, 2}));
    // The direct columnsAlign call receives only the span callback, so the single count comes from
    // mergeColumnMap.
    EXPECT_EQ(fake.overlapCalls, 1);

    // Spans that overlap by less than half the narrower one break the alignment.
    fake.extents[lower.id] = {kColumns[0], ClosedRange{0.30, 0.50}, kColumns[2]};
    EXPECT_FALSE(SamePageMerge::columnsAlign(upper, lower, fake.geometry().textExtents));
    // Now they share 0.25 to 0.35, two thirds of the narrower width.
    fake.extents[lower.id] = {kColumns[0], ClosedRange{0.25, 0.40}, kColumns[2]};
    EXPECT_TRUE(SamePageMerge::columnsAlign(upper, lower, fake.geometry().textExtents));
}

TEST(SamePageMerge, BoxesAndPagesOfTablesOverSeveralPages) {
    ExtractedTable spread = upperPiece();
    spread.pages = {0, 1};
    // The last row moves to the second page while the stored box still covers all three rows, so a
    // box built from page 0's words differs from the stored one: 0.13 against 0.16.
    for (auto& cell : spread.rows[2])
        cell.fragments[0].provenance.page = 1;
    const auto onFirst = SamePageMerge::tableBoxOnPage(spread, 0);
    ASSERT_TRUE(onFirst);
    EXPECT_NEAR(onFirst->maxY(), 0.13, 1e-12); // the rows on page 0 end there
    EXPECT_EQ(SamePageMerge::tableBoxOnPage(spread, std::nullopt), spread.bbox);

    ExtractedTable lower = piece({{"03/02", "Cake", "4.00"}}, 0.165);
    lower.pages = {0, 2};
    // The merged table lists the pages of both pieces, with the shared page 0 once.
    EXPECT_EQ(SamePageMerge::mergeTablePair(upperPiece(), lower, {0, 1, 2}).pages,
              (std::vector<int>{0, 2}));

    RuleSwitch::withRulesOff(RuleSet{Rule::postRegridMerge}, [&] {
        EXPECT_EQ(SamePageMerge::tableBoxOnPage(spread, 0), spread.bbox);
        EXPECT_EQ(SamePageMerge::mergeTablePair(upperPiece(), lower, {0, 1, 2}).pages,
                  std::vector<int>{0});
        // Unlike the unplaced table above, this one keeps its words, yet with the rule off they do
        // not stand in for the missing box.
        ExtractedTable unboxed = lower;
        unboxed.bbox.reset();
        const FakeGeometry fake;
        EXPECT_FALSE(SamePageMerge::mergeColumnMap(upperPiece(), unboxed, fake.geometry()));
    });
}

TEST(SamePageMerge, RolesOfTheMergedTable) {
    ExtractedTable upper = upperPiece();
    // The third role is balance although the header says "Amount". Reading roles from the content
    // gives amount there, as the three-piece test shows, so a balance in the result proves the
    // roles were kept.
    upper.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::description, 0.9, "header"},
                                                     {ColumnRole::balance, 0.9, "header"}};
    const ExtractedTable lower = piece({{"03/02", "Cake", "4.00"}}, 0.165);
    EXPECT_EQ(SamePageMerge::mergeTablePair(upper, lower, {0, 1, 2}).columnRoles,
              upper.columnRoles);

    // Without a header above, header-based roles below win.
    ExtractedTable bare = piece({{"01/02", "Coffee", "3.50"}}, 0.1);
    ExtractedTable named = lower;
    named.columnRoles = upper.columnRoles;
    EXPECT_EQ(SamePageMerge::mergeTablePair(bare, named, {0, 1, 2}).columnRoles, upper.columnRoles);
    RuleSwitch::withRulesOff(RuleSet{Rule::postRegridMerge}, [&] {
        const auto roles = SamePageMerge::mergeTablePair(bare, named, {0, 1, 2}).columnRoles;
        ASSERT_TRUE(roles);
        EXPECT_NE(roles, upper.columnRoles); // read again from the content
    });
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The same stacking judged by the tables' own column spans and overlap map.
TEST(SamePageMerge, TablesOwnColumnGeometryJoinsAlignedPiecesOnly) {
    std::vector<ExtractedTable> aligned{upperPiece(), piece({{"03/02", "Cake", "4.00"}}, 0.165)};
    // Without a geometry argument the merge measures the tables itself, so from here on the word
    // positions count.
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(aligned), 1);
    ASSERT_EQ(aligned.size(), 1u);
    EXPECT_EQ(aligned[0].rowCount(), 4);

    ExtractedTable shifted = piece({{"03/02", "Cake", "4.00"}}, 0.165);
    for (auto& row : shifted.rows)
        for (auto& cell : row)
            for (auto& fragment : cell.fragments)
                fragment.provenance.bbox.x += 0.15;
    std::vector<ExtractedTable> apart{upperPiece(), shifted};
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(apart), 0);
    EXPECT_EQ(apart.size(), 2u);
}

// Rows carried over a page break above the page's table without its date and
// balance cells, each of their columns inside one of the table's: the table's
// first rows. Not when they print no amount, when the table below starts with
// its header, or with the rule off.
TEST(SamePageMerge, NarrowRowsAboveJoinTheTableBelow) {
    const std::vector<double> wide{0.05, 0.2, 0.5, 0.65, 0.8};
    // These match the left edges of wide columns 1, 2 and 3, so the carried rows lack the first
    // and last columns.
    const std::vector<double> narrow{0.2, 0.5, 0.65};
    const Grid carried{{"Transfer", "", "0.01"}, {"Rent", "80.00", ""}};
    const Grid listed{{"17/01", "Fee", "10.00", "", "90.00"}, {"18/01", "Salary", "", "50.00", ""}};
    std::vector<ExtractedTable> tables{piece(carried, 0.1, 0, narrow),
                                       piece(listed, 0.145, 0, wide)};
    EXPECT_EQ(SamePageMerge::mergeSamePageTables(tables), 1);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rowCount(), 4);
    // The lower table sets the layout here: "0.01" moves from narrow column 2 to wide column 3,
    // and column 0 stays empty in the carried rows.
    ASSERT_EQ(tables[0].columnCount(), 5);
    EXPECT_EQ(tables[0].rows[0][1].text, "Transfer");
    EXPECT_EQ(tables[0].rows[0][3].text, "0.01");
    EXPECT_EQ(tables[0].rows[1][2].text, "80.00");
    EXPECT_EQ(tables[0].rows[2][0].text, "17/01");

    const auto stayApart = [&](const Grid& upper, const Grid& lower, int lowerHeaderRows) {
        std::vector<ExtractedTable> pair{piece(upper, 0.1, 0, narrow),
                                         piece(lower, 0.145, lowerHeaderRows, wide)};
        // Both the returned count and the list size are checked, so a join that went uncounted
        // would fail too.
        return SamePageMerge::mergeSamePageTables(pair) == 0 && pair.size() == 2;
    };
    // Same shape and positions as the rows that joined, but "1234" does not count as a printed
    // amount.
    EXPECT_TRUE(stayApart({{"Main Street", "", "Town"}, {"Account", "1234", ""}}, listed, 0));
    EXPECT_TRUE(stayApart(
        carried, {{"Date", "Details", "Paid out", "Paid in", "Balance"}, listed[0], listed[1]}, 1));
    // This is the pair that joined above, so the rule alone makes the difference.
    RuleSwitch::withRulesOff(RuleSet{Rule::narrowRowsAbove},
                             [&] { EXPECT_TRUE(stayApart(carried, listed, 0)); });
}

} // namespace
} // namespace vx
