/*
 * Checks how typed text becomes a cell and how a table is rebuilt on new column and row lines.
 * rebuildTable gathers the fragments of the table's cells and the words listed for the page, drops
 * repeated readings, and places what is left by centre into the bands between neighbouring edges.
 * The line edit tests take the edges from gridEdgesOfTable, change them in place and pass them
 * back with the unedited table, whose own geometry shows which lines have moved. Fragments carry
 * the content throughout, so text with no fragment behind it does not survive a rebuild.
 */
#include "grid/GridAssignment.h"

#include <functional>

#include <gtest/gtest.h>

#include "grid/Deskew.h"
#include "grid/GridEdges.h"
#include "grid/HeaderDetector.h"
#include "grid/TableFixtures.h"

using vx::testing::tableOf;
using vx::testing::word;

namespace vx {
namespace {

TEST(GridAssignment, TypedTextBecomesOneUserEditFragment) {
    const BoundingBox box{0.5, 0.2, 0.05, 0.01};
    const Cell cell = GridAssignment::userEditCell("  \t1,200.00\n", 3, box);
    EXPECT_EQ(cell.text, "1,200.00");
    // The typed text has to be held by a fragment as well as by the cell, because a rebuild moves
    // fragments and would otherwise lose it.
    ASSERT_EQ(cell.fragments.size(), 1u);
    const TextFragment& fragment = cell.fragments.front();
    EXPECT_EQ(fragment.text, "1,200.00");
    EXPECT_EQ(fragment.provenance, Provenance(3, box, TextSource::userEdit, 1.0));
    EXPECT_FALSE(fragment.role);
    EXPECT_FALSE(fragment.style);
    EXPECT_FALSE(fragment.alternatives);

    const Cell unplaced = GridAssignment::userEditCell("Rent", 0, std::nullopt);
    // With no box given the fragment gets a default one, so its position says nothing about where
    // the cell stands.
    EXPECT_EQ(unplaced.fragments.front().bbox(), BoundingBox{});
}

TEST(GridAssignment, BlankTypingEmptiesTheCell) {
    EXPECT_EQ(GridAssignment::userEditCell("   ", 0, std::nullopt), emptyCell());
    EXPECT_EQ(GridAssignment::userEditCell("\n\t", 0, BoundingBox{0.1, 0.1, 0.1, 0.1}),
              emptyCell());
}

std::vector<std::vector<std::string>> texts(const ExtractedTable& table) {
    return table.textGrid();
}

// Words of a 2 x 2 table: header "Date | Amount" over "01/02 | 12.50".
struct SmallTable {
    TextFragment date = word("Date", 0.10, 0.10, 0.05);
    TextFragment amount = word("Amount", 0.40, 0.10, 0.08);
    TextFragment day = word("01/02", 0.10, 0.15, 0.05);
    TextFragment value = word("12.50", 0.40, 0.15, 0.05);
    // Built from the four words declared above it, so it must stay the last member: members are
    // initialised in the order of their declaration.
    ExtractedTable table = tableOf({{{date}, {amount}}, {{day}, {value}}}, 1);
};

TEST(GridAssignmentRebuild, MovesFragmentsIntoTheNewGridAndNeverMakesOne) {
    SmallTable small;
    // A span names cells of the old grid and would point at the wrong ones in the new grid, so it
    // must be gone afterwards. The review flag and the id belong to the table and must stay.
    small.table.spans = std::vector<CellSpan>{{0, 0, 1, 2}};
    small.table.needsReview = true;
    // One column edge between the words, row edges splitting the table in three.
    const ExtractedTable rebuilt = GridAssignment::rebuildTable(small.table, {0.05, 0.30, 0.60},
                                                                {0.08, 0.13, 0.14, 0.20}, {}, 0, 1);
    // The word centres lie at heights 0.105 and 0.155. None falls between 0.13 and 0.14, so the
    // middle row exists but stays empty.
    EXPECT_EQ(texts(rebuilt), (std::vector<std::vector<std::string>>{
                                  {"Date", "Amount"}, {"", ""}, {"01/02", "12.50"}}));
    std::size_t fragments = 0;
    for (const auto& row : rebuilt.rows)
        for (const auto& cell : row)
            fragments += cell.fragments.size();
    EXPECT_EQ(fragments, 4u);
    EXPECT_EQ(rebuilt.rows[2][1].fragments.front(), small.value);
    EXPECT_EQ(rebuilt.id, small.table.id);
    EXPECT_TRUE(rebuilt.needsReview);
    EXPECT_FALSE(rebuilt.spans);
    // Neighbouring bands share an edge: n edges give n - 1 bands, here two columns from three
    // edges and three rows from four.
    EXPECT_EQ(rebuilt.geometry,
              (GridGeometry{
                  {{0.05, 0.30}, {0.30, 0.60}}, {{0.08, 0.13}, {0.13, 0.14}, {0.14, 0.20}}, 0, 1}));
    ASSERT_TRUE(rebuilt.bbox);
    EXPECT_DOUBLE_EQ(rebuilt.bbox->x, 0.05);
    EXPECT_DOUBLE_EQ(rebuilt.bbox->maxY(), 0.20);
    ASSERT_TRUE(rebuilt.columnRoles);
    EXPECT_EQ(rebuilt.columnRoles->at(0).role, ColumnRole::date);
    EXPECT_EQ(rebuilt.columnRoles->at(1).role, ColumnRole::amount);
}

TEST(GridAssignmentRebuild, TooFewEdgesLeaveTheTableAsItWas) {
    SmallTable small;
    // One edge encloses no band. Each axis needs at least two, and with fewer the table comes back
    // equal to the one passed in, not emptied.
    EXPECT_EQ(GridAssignment::rebuildTable(small.table, {0.05}, {0.0, 1.0}, {}, 0, 1), small.table);
    EXPECT_EQ(GridAssignment::rebuildTable(small.table, {0.0, 1.0}, {}, {}, 0, 1), small.table);
}

struct EdgeCase {
    const char* name;
    double centreX; // of a word 0.02 wide between column edges 0.1, 0.3 and 0.5
    std::vector<std::vector<std::string>> expected;
};

class GridAssignmentEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(GridAssignmentEdges, CentresNearEdgesLandAsExpected) {
    // The table has one cell and no words, so whatever appears in the result came from the page's
    // list. Taking off half the width of 0.02 puts the word's centre at centreX.
    const ExtractedTable empty = tableOf({{{}}});
    const TextFragment loose = word("x", GetParam().centreX - 0.01, 0.2, 0.02);
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(empty, {0.1, 0.3, 0.5}, {0.1, 0.3}, {loose}, 0, 1);
    EXPECT_EQ(texts(rebuilt), GetParam().expected);
}

// A centre slightly outside the grid still counts: 0.001 left of it and 0.0015 right of it are
// taken into the outer columns, while 0.003 on either side is dropped. A centre on an inner edge
// belongs to the column on its right, so each band includes its lower edge.
INSTANTIATE_TEST_SUITE_P(Cases, GridAssignmentEdges,
                         ::testing::Values(EdgeCase{"JustLeftOfTheGrid", 0.099, {{"x", ""}}},
                                           EdgeCase{"TooFarLeft", 0.097, {{"", ""}}},
                                           EdgeCase{"OnTheInnerEdge", 0.3, {{"", "x"}}},
                                           EdgeCase{"JustRightOfTheGrid", 0.5015, {{"", "x"}}},
                                           EdgeCase{"TooFarRight", 0.503, {{"", ""}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridAssignmentRebuild, PageFragmentsCountOnceAndOnlyFromTheTablesPage) {
    SmallTable small;
    const TextFragment sameWord = small.value; // also listed on the page
    // The same text 0.015 lower does not overlap a word 0.01 high, so it is a second word. Its
    // centre at 0.17 is still in the last row, which therefore reads 12.50 twice.
    const TextFragment sameTextElsewhere = word("12.50", 0.40, 0.165, 0.05);
    // By position this word would land in the cell of 12.50; its page index of 1 alone keeps it
    // out.
    const TextFragment otherPage = word("99.00", 0.45, 0.15, 0.05, 0.01, 1);
    // A word whose cell the user overwrote: back in the grid, after "Amount" in reading order.
    const TextFragment orphan = word("(EUR)", 0.49, 0.101, 0.04);
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(small.table, {0.05, 0.30, 0.60}, {0.08, 0.13, 0.20},
                                     {sameWord, sameTextElsewhere, otherPage, orphan}, 0, 1);
    EXPECT_EQ(texts(rebuilt), (std::vector<std::vector<std::string>>{{"Date", "Amount (EUR)"},
                                                                     {"01/02", "12.50 12.50"}}));
}

TEST(GridAssignmentRebuild, CellTextWithoutFragmentsIsLost) {
    SmallTable small;
    // The cell has text but no fragments, and no page words are passed, so nothing can land there
    // again. Typed text made with userEditCell has a fragment and does survive.
    small.table.rows[1][0] = Cell{"typed over", {}};
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(small.table, {0.05, 0.30, 0.60}, {0.08, 0.13, 0.20}, {}, 0, 1);
    EXPECT_EQ(rebuilt.rows[1][0], emptyCell());
}

TEST(GridAssignmentRebuild, ReadingOrderWithinACell) {
    // The right word stands 0.003 higher, less than a third of the words' height of 0.01, and
    // counts as the same line, where x decides. Sorting by y alone would put it first. The word
    // below starts furthest left but is on a later line.
    const TextFragment left = word("left", 0.10, 0.200, 0.04);
    const TextFragment rightHigher = word("right", 0.16, 0.197, 0.04);
    const TextFragment below = word("below", 0.05, 0.215, 0.04);
    std::vector<TextFragment> fragments{below, rightHigher, left};
    GridAssignment::sortInReadingOrder(fragments);
    EXPECT_EQ(fragments, (std::vector<TextFragment>{left, rightHigher, below}));
}

TEST(GridAssignmentRebuild, HeaderRowsShrinkWithTheGrid) {
    SmallTable small;
    // Three header rows do not fit the two rows of the new grid, so the count is held at 2.
    small.table.headerRowCount = 3;
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(small.table, {0.05, 0.30, 0.60}, {0.08, 0.13, 0.20}, {}, 0, 1);
    EXPECT_EQ(rebuilt.headerRowCount, 2);
}

TEST(GridAssignmentRebuild, SkewedGridTakesCentresIntoTheGridFrame) {
    const double skew = 0.05;
    const double aspect = 0.75;
    // A word placed at grid-frame centre (0.2, 0.2) on the turned page.
    const BoundingBox onPage = Deskew::rotateBox(0.19, 0.195, 0.02, 0.01, skew, aspect);
    // The word is given where it lies on the turned page. rebuildTable has to turn its centre back
    // to (0.2, 0.2) to find the first column, 0.1 to 0.3.
    const TextFragment turned = word("x", onPage.x, onPage.y, onPage.width, onPage.height);
    const ExtractedTable rebuilt = GridAssignment::rebuildTable(tableOf({{{}}}), {0.1, 0.3, 0.5},
                                                                {0.1, 0.3}, {turned}, skew, aspect);
    EXPECT_EQ(texts(rebuilt), (std::vector<std::vector<std::string>>{{"x", ""}}));
    const BoundingBox outer = Deskew::rotateBox(0.1, 0.1, 0.4, 0.2, skew, aspect);
    ASSERT_TRUE(rebuilt.bbox);
    EXPECT_NEAR(rebuilt.bbox->x, outer.x, 1e-9);
    EXPECT_NEAR(rebuilt.bbox->maxY(), outer.maxY(), 1e-9);
    // The table's box is the upright box around the turned grid, so it is higher than the 0.2
    // between the row edges.
    EXPECT_GT(rebuilt.bbox->height, 0.2);
}

// A recognised page lists each word more than once: the cell's reading, a
// second recogniser's reading of the same word (its box a little off, its
// text sometimes too), and a line over the words it is made of. Every cell of
// the rebuilt table holds each word once.
TEST(GridAssignmentRebuild, AWordReadTwiceOnThePageFillsItsCellOnce) {
    SmallTable small;
    std::vector<TextFragment> page = {small.date, small.amount, small.day, small.value};
    // The repeats are shifted by 0.001 or less, so neither equal boxes nor, with 0l/02, equal text
    // can be relied on to find them. Where the texts differ the table's own reading wins.
    page.push_back(word("Date", 0.101, 0.1005, 0.049));
    page.push_back(word("Amount", 0.399, 0.0995, 0.081));
    page.push_back(word("0l/02", 0.1008, 0.1502, 0.05));
    page.push_back(word("12.50", 0.4004, 0.1496, 0.0498));
    page.push_back(word("01/02 12.50", 0.10, 0.15, 0.35)); // the line over both words
    for (const auto& source : {TextSource::ocr, TextSource::textLayer}) {
        // Table and page get the same source in each pass, so the result cannot come from
        // preferring one source to the other.
        std::vector<TextFragment> listed = page;
        for (auto& fragment : listed)
            fragment.provenance.source = source;
        ExtractedTable table = small.table;
        for (auto& row : table.rows)
            for (auto& cell : row)
                for (auto& fragment : cell.fragments)
                    fragment.provenance.source = source;
        // A new column edge through nothing, as "Add a column line" makes it.
        const ExtractedTable rebuilt = GridAssignment::rebuildTable(
            table, {0.05, 0.30, 0.55, 0.60}, {0.08, 0.13, 0.20}, listed, 0, 1);
        // The line over both words has its centre at 0.275 and would add 12.50 to the date cell if
        // it were kept. The new edge at 0.55 lies right of Amount, which ends at 0.48, so the
        // third column is empty.
        EXPECT_EQ(texts(rebuilt), (std::vector<std::vector<std::string>>{{"Date", "Amount", ""},
                                                                         {"01/02", "12.50", ""}}))
            << toRaw(source);
    }
}

// A reading that put one piece of text over each whole cell ("Date
// Description" across two columns): a new column line between the page's
// words parts them, each word once.
TEST(GridAssignmentRebuild, ANewLineThroughACellReadAsOnePiecePartsThePageWords) {
    const TextFragment date = word("Date", 0.10, 0.10, 0.05);
    const TextFragment description = word("Description", 0.25, 0.10, 0.10);
    const TextFragment amount = word("140.81", 0.55, 0.15, 0.05);
    // The piece runs from 0.06 to 0.46 with its centre at 0.26. Placed whole, it would put both
    // header words into the second column, 0.20 to 0.47. The same holds for the piece reading 02
    // Jul below it.
    const TextFragment header = word("Date Description", 0.06, 0.095, 0.40, 0.02);
    const TextFragment money = word("140.81", 0.48, 0.145, 0.17, 0.02);
    const TextFragment day = word("02 Jul", 0.06, 0.145, 0.40, 0.02);
    const TextFragment dayWord = word("02 Jul", 0.10, 0.15, 0.05);
    const ExtractedTable table = tableOf({{{header}, {}}, {{day}, {money}}}, 1);
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(table, {0.05, 0.20, 0.47, 0.70}, {0.09, 0.14, 0.20},
                                     {date, description, amount, dayWord}, 0, 1);
    // The page's words replace the pieces that cover them: Date and 02 Jul have their centres at
    // 0.125, Description at 0.30, and the amount at 0.575.
    EXPECT_EQ(texts(rebuilt), (std::vector<std::vector<std::string>>{{"Date", "Description", ""},
                                                                     {"02 Jul", "", "140.81"}}));
}

// A cell the user typed over keeps the typed text: the page's reading under it
// is the same word and does not come back beside it.
TEST(GridAssignmentRebuild, ATypedCellIsNotJoinedByThePageWordItReplaced) {
    SmallTable small;
    const TextFragment misread = word("12.5O", 0.40, 0.15, 0.05);
    // The typed fragment takes the box of the word it replaces. That overlap is what ties the two
    // together, as their texts differ in the last character.
    small.table.rows[1][1] = GridAssignment::userEditCell("12.50", 0, misread.bbox());
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(small.table, {0.05, 0.30, 0.60}, {0.08, 0.13, 0.20},
                                     {small.date, small.amount, small.day, misread}, 0, 1);
    EXPECT_EQ(texts(rebuilt),
              (std::vector<std::vector<std::string>>{{"Date", "Amount"}, {"01/02", "12.50"}}));
    EXPECT_EQ(rebuilt.rows[1][1].fragments.front().provenance.source, TextSource::userEdit);
}

// Words read twice wherever they stand: across the page's parts, partly or
// wholly off the page, and typed twice with no box; words that merely touch
// stay two.
TEST(GridAssignmentRebuild, WordsReadTwiceCountOnceWhereverTheyStand) {
    const TextFragment across = word("ACROSS", 0.0930, 0.0930, 0.05);
    const TextFragment acrossAgain = word("ACROSS", 0.0940, 0.0940, 0.05);
    // This word starts left of the page and below its bottom edge. The edges passed below reach
    // from -0.1 to 1.1 and down to 2.0, so it still has a cell to land in.
    const TextFragment offPage = word("OFF", -0.04, 1.001, 0.05);
    const TextFragment offPageAgain = word("OFF", -0.041, 1.0012, 0.05);
    const TextFragment left = word("LEFT", 0.30, 0.0930, 0.05);
    // LEFT ends at 0.35, where this word begins. The boxes share an edge but no area, so both are
    // kept.
    const TextFragment touching = word("TOUCH", 0.35, 0.0930, 0.05);
    // A box without width or height has no area to overlap, so the repeat must be recognised in
    // another way.
    TextFragment typed = word("TYPED", 0.5, 0.5, 0, 0);
    typed.provenance.source = TextSource::userEdit;
    ExtractedTable table = tableOf({{{across}, {typed, typed}}}, 0);
    const ExtractedTable rebuilt = GridAssignment::rebuildTable(
        table, {-0.1, 0.2, 1.1}, {0.0, 2.0},
        {acrossAgain, offPage, offPageAgain, left, touching, across}, 0, 1);
    EXPECT_EQ(texts(rebuilt),
              (std::vector<std::vector<std::string>>{{"ACROSS OFF", "LEFT TOUCH TYPED"}}));
}

// A statement row whose measured date column ends inside the printed date:
// the year's centre lies past the line between Date and Description, yet the
// reading put it in the date cell. An edit of the lines re-decides only the
// words of the bands whose lines it changed; every other cell keeps its words.
struct LineEditCase {
    const char* name;
    std::function<void(GridEdges&)> edit;
    std::vector<std::string> row;
};

class GridAssignmentLineEdits : public ::testing::TestWithParam<LineEditCase> {};

TEST_P(GridAssignmentLineEdits, OnlyTheBandsOfTheChangedLinesAreRedecided) {
    // The centre of 24 is 0.14 + 0.015 = 0.155, just past the line at 0.15. Placing every word
    // anew would move it into the description on any edit.
    const std::vector<TextFragment> date{
        word("02", 0.05, 0.20, 0.02), word("Jul", 0.08, 0.20, 0.03), word("24", 0.14, 0.20, 0.03)};
    const std::vector<TextFragment> description{word("FASTER", 0.20, 0.20, 0.07),
                                                word("PAYMENT", 0.28, 0.20, 0.08),
                                                word("REF", 0.42, 0.20, 0.04)};
    const std::vector<TextFragment> balance{word("1,234.56", 0.55, 0.20, 0.08)};
    // The geometry is needed here: the edges are read from it, and the rebuild can tell a changed
    // line from an untouched one by comparing with it.
    const ExtractedTable table =
        tableOf({{date, description, balance}}, 0,
                GridGeometry{{{0.04, 0.15}, {0.15, 0.50}, {0.50, 0.66}}, {{0.19, 0.22}}, 0, 1});
    std::vector<TextFragment> page = date;
    page.insert(page.end(), description.begin(), description.end());
    page.insert(page.end(), balance.begin(), balance.end());
    page.push_back(word("Page 1", 0.05, 0.90, 0.05)); // outside the table

    // Column edges are numbered from the left, outer ones included: 0 is 0.04, 1 is 0.15, 2 is
    // 0.50 and 3 is 0.66.
    GridEdges edges = *gridEdgesOfTable(table);
    GetParam().edit(edges);
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(table, edges.xs, edges.ys, page, 0, 1);
    ASSERT_EQ(rebuilt.rowCount(), 1);
    EXPECT_EQ(rebuilt.textGrid().front(), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridAssignmentLineEdits,
    ::testing::Values(LineEditCase{"AddedInTheDescription",
                                   [](GridEdges& e) { e.insertColumnEdge(0.39); },
                                   {"02 Jul 24", "FASTER PAYMENT", "REF", "1,234.56"}},
                      LineEditCase{"AddedInTheBalance",
                                   [](GridEdges& e) { e.insertColumnEdge(0.60); },
                                   {"02 Jul 24", "FASTER PAYMENT REF", "1,234.56", ""}},
                      LineEditCase{"BalanceLineMoved",
                                   [](GridEdges& e) { e.moveColumnEdge(2, 0.40); },
                                   {"02 Jul 24", "FASTER PAYMENT", "REF 1,234.56"}},
                      // The line the user moves is the one that cut the date: now it decides.
                      LineEditCase{"DateLineMoved",
                                   [](GridEdges& e) { e.moveColumnEdge(1, 0.152); },
                                   {"02 Jul", "24 FASTER PAYMENT REF", "1,234.56"}},
                      LineEditCase{"DateLineRemoved",
                                   [](GridEdges& e) { e.removeColumnEdge(1); },
                                   {"02 Jul 24 FASTER PAYMENT REF", "1,234.56"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A statement's description parted by a new line, or with a line moved or
// removed beside its parts: every part stays a description, so the words
// joined from each row's description cells read as before the edit.
struct DescriptionEdit {
    const char* name;
    int headerRows;
    bool parted; // the description already stands in two columns
    std::function<void(GridEdges&)> edit;
};

class GridAssignmentDescriptionEdits : public ::testing::TestWithParam<DescriptionEdit> {};

TEST_P(GridAssignmentDescriptionEdits, NoDescriptionWordDropsOut) {
    struct Line {
        const char* date;
        const char* first;
        const char* rest;
        const char* balance;
    };
    const std::vector<Line> lines{{"02 Jul", "FASTER PAYMENT", "KOWALSKI REF", "1,234.56"},
                                  {"03 Jul", "STANDING ORDER", "POT", "1,134.56"},
                                  {"04 Jul", "CO-OP GROUP", "LEEDS GB", "1,100.00"}};
    const DescriptionEdit& edit = GetParam();
    std::vector<std::vector<std::vector<TextFragment>>> cells;
    std::vector<ClosedRange> rows;
    std::vector<TextFragment> page;
    // Takes its lists by value because it extends one of them. The page gets the words first, as
    // separate parts; only then are the two description parts joined for a table that is not
    // parted, so no word is listed twice.
    const auto add = [&](std::vector<TextFragment> date, std::vector<TextFragment> first,
                         std::vector<TextFragment> rest, std::vector<TextFragment> balance) {
        for (const auto* part : {&date, &first, &rest, &balance})
            page.insert(page.end(), part->begin(), part->end());
        if (edit.parted) {
            cells.push_back({date, first, rest, balance});
        } else {
            first.insert(first.end(), rest.begin(), rest.end());
            cells.push_back({date, first, balance});
        }
    };
    if (edit.headerRows == 1) {
        add({word("Date", 0.05, 0.10, 0.04)}, {word("Description", 0.17, 0.10, 0.10)}, {},
            {word("Balance", 0.55, 0.10, 0.07)});
        rows.push_back({0.08, 0.13});
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Rows are 0.05 apart and run from y - 0.02 to y + 0.03, so they meet. The first starts at
        // 0.13, where the header row ends.
        const double y = 0.15 + 0.05 * static_cast<double>(i);
        add({word(lines[i].date, 0.05, y, 0.05)}, {word(lines[i].first, 0.17, y, 0.15)},
            {word(lines[i].rest, 0.40, y, 0.08)}, {word(lines[i].balance, 0.55, y, 0.08)});
        rows.push_back({y - 0.02, y + 0.03});
    }
    const std::vector<ClosedRange> columns =
        edit.parted
            ? std::vector<ClosedRange>{{0.04, 0.15}, {0.15, 0.36}, {0.36, 0.50}, {0.50, 0.66}}
            : std::vector<ClosedRange>{{0.04, 0.15}, {0.15, 0.50}, {0.50, 0.66}};
    ExtractedTable table = tableOf(cells, edit.headerRows, GridGeometry{columns, rows, 0, 1});
    table.columnRoles = HeaderDetector::rolesFromHeaderText(table, edit.headerRows);
    // The second description column has an empty header cell, so its role is copied from the first
    // part instead of being read from the header.
    if (edit.parted)
        (*table.columnRoles)[2] = (*table.columnRoles)[1];
    ASSERT_EQ(table.columnRoles->at(1).role, ColumnRole::description);

    GridEdges edges = *gridEdgesOfTable(table);
    edit.edit(edges);
    const ExtractedTable rebuilt =
        GridAssignment::rebuildTable(table, edges.xs, edges.ys, page, 0, 1);
    ASSERT_TRUE(rebuilt.columnRoles);
    // Roles are looked up by column index below, so there must be one for each column even after
    // an edge was added or removed.
    ASSERT_EQ(static_cast<int>(rebuilt.columnRoles->size()), rebuilt.columnCount());
    EXPECT_EQ(rebuilt.columnRoles->back().role, ColumnRole::balance);
    const auto grid = rebuilt.textGrid();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string description;
        const auto& row = grid[i + static_cast<std::size_t>(edit.headerRows)];
        // Joins the row's description cells from left to right and skips empty ones, so the check
        // does not depend on how many columns the description now takes. A part that lost its role
        // would leave its words out.
        for (std::size_t c = 0; c < row.size(); ++c)
            if ((*rebuilt.columnRoles)[c].role == ColumnRole::description && !row[c].empty())
                description += (description.empty() ? "" : " ") + row[c];
        EXPECT_EQ(description, std::string(lines[i].first) + " " + lines[i].rest);
    }
}

// The first part ends at 0.32 and the second starts at 0.40, so lines at 0.36 and 0.38 pass
// between them. The balance line at 0.52 stays left of the balances, which start at 0.55, and the
// row line at 0.125 stays between the header and the first entry. No edit takes a word out of the
// description, so a difference in the joined text points to the roles.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridAssignmentDescriptionEdits,
    ::testing::Values(DescriptionEdit{"LineAddedUnderAHeader", 1, false,
                                      [](GridEdges& e) { e.insertColumnEdge(0.36); }},
                      DescriptionEdit{"LineAddedWithoutAHeader", 0, false,
                                      [](GridEdges& e) { e.insertColumnEdge(0.36); }},
                      DescriptionEdit{"LineBetweenThePartsMoved", 1, true,
                                      [](GridEdges& e) { e.moveColumnEdge(2, 0.38); }},
                      DescriptionEdit{"LineBetweenThePartsRemoved", 0, true,
                                      [](GridEdges& e) { e.removeColumnEdge(2); }},
                      DescriptionEdit{"BalanceLineMoved", 1, true,
                                      [](GridEdges& e) { e.moveColumnEdge(3, 0.52); }},
                      DescriptionEdit{"RowLineMoved", 1, true,
                                      [](GridEdges& e) { e.moveRowEdge(1, 0.125); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
