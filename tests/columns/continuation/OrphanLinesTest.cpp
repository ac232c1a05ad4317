// Transaction lines left outside every table, attached to the statement table
// whose layout they fit.

#include <gtest/gtest.h>

#include "columns/HeaderLineLayout.h"
#include "columns/OrphanLines.h"
#include "columns/StatementSketch.h"
#include "grid/Deskew.h"

namespace vx::OrphanLines {
namespace {

using namespace vx::testing;

// All pieces share one y, so the result reads as a single text line unless it is rotated
// afterwards.
std::vector<TextFragment> line(const CellSketch& pieces, double y, int page = 0) {
    std::vector<TextFragment> out;
    for (const auto& [text, x] : pieces)
        out.push_back(piece(text, x, y, page));
    return out;
}

// A page's fragment list includes those already in its table. Adding them lets the tests show that
// only the extra lines are attached, with no row duplicated.
std::vector<TextFragment> tableFragments(const ExtractedTable& table) {
    std::vector<TextFragment> out;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            out.insert(out.end(), cell.fragments.begin(), cell.fragments.end());
    return out;
}

struct Attached {
    int count = 0;
    ExtractedTable table;
};

// The first statement page with the given extra fragments on its page.
Attached attach(const std::vector<std::vector<TextFragment>>& lines,
                std::optional<PageSkew> skew = std::nullopt) {
    auto table = firstStatementPage();
    // Geometry and spans are given values here so that a test can see them being cleared when rows
    // are added.
    table.geometry = GridGeometry{};
    table.spans = std::vector<CellSpan>{};
    std::vector<std::vector<ExtractedTable>> pageTables{{table}};
    std::vector<std::vector<TextFragment>> pageFragments{tableFragments(table)};
    for (const auto& fragments : lines)
        pageFragments[0].insert(pageFragments[0].end(), fragments.begin(), fragments.end());
    // Tables, fragments and skews are parallel lists indexed by page, and this sketch has one
    // page. The tables are changed in place, so the result is copied out afterwards.
    const int count = attachOrphanLines(pageTables, pageFragments, std::nullopt, {skew});
    return {count, pageTables[0][0]};
}

// The lower line is passed first, so the order must come from the y positions. At 0.215 the upper
// line falls between the header at 0.20 and the first transaction at 0.22 and becomes row 1, still
// below the header. The other goes last.
TEST(OrphanLines, LinesGoInReadingPosition) {
    const auto above =
        line({{"01/04/2024", 0.05}, {"Fee", 0.15}, {"1.00", 0.50}, {"999.00", 0.76}}, 0.215);
    const auto below =
        line({{"09/04/2024", 0.05}, {"Refund", 0.15}, {"2.00", 0.50}, {"1,085.50", 0.76}}, 0.40);
    const auto [count, table] = attach({below, above});
    EXPECT_EQ(count, 2);
    const auto grid = texts(table);
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid[1], (std::vector<std::string>{"01/04/2024", "Fee", "1.00", "", "999.00"}));
    EXPECT_EQ(grid[6], (std::vector<std::string>{"09/04/2024", "Refund", "2.00", "", "1,085.50"}));
    EXPECT_EQ(table.headerRowCount, 1);
    EXPECT_EQ(table.columnRoles, firstStatementPage().columnRoles);
    // Neither is carried over to the grid, which has grown from five rows to seven.
    EXPECT_FALSE(table.spans);
    EXPECT_FALSE(table.geometry);
}

struct LineCase {
    std::string name;
    std::vector<TextFragment> fragments;
};

class LinesLeftAlone : public ::testing::TestWithParam<LineCase> {};

// Five rows are the header and four transactions, so an unchanged count means nothing was added as
// a description line either.
TEST_P(LinesLeftAlone, DoNotReadAsTransactions) {
    const auto [count, table] = attach({GetParam().fragments});
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table.rowCount(), 5);
}

std::vector<TextFragment> withSource(std::vector<TextFragment> fragments, TextSource source) {
    for (auto& fragment : fragments)
        fragment.provenance.source = source;
    return fragments;
}

std::vector<TextFragment> withRole(std::vector<TextFragment> fragments, TextRole role) {
    for (auto& fragment : fragments)
        fragment.role = role;
    return fragments;
}

// Date, text and two amounts, each at its column's x: this layout is accepted at the same height
// in the reading-position test. The two cases built from it are therefore refused for their source
// or role alone.
const CellSketch kLine{{"05/04/2024", 0.05}, {"Books", 0.15}, {"3.00", 0.50}, {"1,084.50", 0.76}};

// A line needs a date in the date column, two amounts, and pieces that fall in the columns. In
// "betweenColumns" the amount 3.00 spans 0.57 to 0.594, between "Paid out", which ends at 0.548,
// and "Paid in", which starts at 0.62. Total lines are refused whatever their case, even when
// dated and complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinesLeftAlone,
    ::testing::Values(
        LineCase{"oneAmount", line({{"05/04/2024", 0.05}, {"Books", 0.15}, {"3.00", 0.50}}, 0.4)},
        LineCase{"noDate", line({{"Books", 0.15}, {"3.00", 0.50}, {"1,084.50", 0.76}}, 0.4)},
        LineCase{"totals",
                 line({{"05/04/2024", 0.05}, {"TOTALS", 0.15}, {"3.00", 0.50}, {"1,084.50", 0.76}},
                      0.4)},
        LineCase{
            "subtotal",
            line({{"05/04/2024", 0.05}, {"Subtotal", 0.15}, {"3.00", 0.50}, {"1,084.50", 0.76}},
                 0.4)},
        LineCase{
            "betweenColumns",
            line({{"05/04/2024", 0.05}, {"Books", 0.30}, {"3.00", 0.57}, {"1,084.50", 0.68}}, 0.4)},
        LineCase{
            "dateInTheWrongColumn",
            line({{"Books", 0.05}, {"05/04/2024", 0.15}, {"3.00", 0.50}, {"1,084.50", 0.76}}, 0.4)},
        LineCase{"recovered", withSource(line(kLine, 0.4), TextSource::recovered)},
        LineCase{"bodyRole", withRole(line(kLine, 0.4), TextRole::body)}),
    [](const auto& info) { return info.param.name; });

// A scan's grid can leave out a line of a wrapped description; directly under
// its row it becomes a row holding only that line, for the transaction rules
// to join to the row above.
TEST(OrphanLines, DescriptionLinesJoinUnderTheirRow) {
    // The Rent row starts at 0.26 and ends at 0.27, so this line lies 0.002 below it, and the
    // second lies equally close under Coffee. Neither needs a date or an amount. The two words
    // become one cell joined by a space, and the new row goes between Rent and Coffee.
    const auto underRent = line({{"STANDING", 0.15}, {"ORDER", 0.21}}, 0.272);
    const auto underCoffee = line({{"46885289", 0.15}}, 0.292);
    const auto [count, table] = attach({underCoffee, underRent});
    EXPECT_EQ(count, 2);
    const auto grid = texts(table);
    ASSERT_EQ(grid.size(), 7u);
    EXPECT_EQ(grid[3], (std::vector<std::string>{"03/04/2024", "Rent", "400.00", "", "1,100.00"}));
    EXPECT_EQ(grid[4], (std::vector<std::string>{"", "STANDING ORDER", "", "", ""}));
    EXPECT_EQ(grid[6], (std::vector<std::string>{"", "46885289", "", "", ""}));
}

// A table without a running balance has no statement layout for whole
// transaction lines, yet its description lines are joined the same way.
TEST(OrphanLines, DescriptionLinesJoinATableWithoutBalances) {
    const auto table = withHeaderRoles(
        gridTable(0, 0.20, {0.05, 0.15, 0.50, 0.62},
                  {{"Date", "Description", "Debit", "Credit"},
                   {"03.02.2025", "Dauerauftrag", "157,10", ""},
                   {"04.02.2025", "Gutschrift", "", "179,60"},
                   {"09.02.2025", "Zinsen", "", "1,07"}},
                  1),
        {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::credit});
    std::vector<std::vector<ExtractedTable>> pageTables{{table}};
    auto fragments = tableFragments(table);
    // At 0.252 the line is 0.002 below the second transaction, which ends at 0.25, so it becomes
    // row 3, ahead of the last transaction.
    const auto name = line({{"Lea", 0.15}, {"Krüger", 0.175}}, 0.252);
    fragments.insert(fragments.end(), name.begin(), name.end());
    // An empty skew list is accepted, and the page is then read as it stands.
    EXPECT_EQ(attachOrphanLines(pageTables, {fragments}, std::nullopt, {}), 1);
    const auto grid = texts(pageTables[0][0]);
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[3], (std::vector<std::string>{"", "Lea Krüger", "", ""}));
}

// Coffee, the last row, ends at 0.29. A line at 0.305 is 0.015 below it and too far away, while
// the other three sit at 0.292, close enough to join, and are refused for their content or column.
// In the last case one word does fit the description, but the word at 0.50 rules out the whole
// line.
TEST(OrphanLines, OtherLinesUnderATableStayOut) {
    const std::vector<std::pair<std::string, std::vector<TextFragment>>> cases{
        {"a line further down", line({{"REF", 0.15}, {"77", 0.18}}, 0.305)},
        {"a line from the date column", line({{"Page", 0.05}, {"1", 0.08}}, 0.292)},
        {"a date in the description column", line({{"05/04/2024", 0.15}}, 0.292)},
        {"words in a money column", line({{"Note", 0.15}, {"see", 0.50}}, 0.292)},
    };
    for (const auto& [name, fragments] : cases) {
        const auto [count, table] = attach({fragments});
        EXPECT_EQ(count, 0) << name;
        EXPECT_EQ(table.rowCount(), 5) << name;
    }
}

TEST(OrphanLines, NothingWithoutAStatementLayout) {
    std::vector<std::vector<ExtractedTable>> none;
    EXPECT_EQ(attachOrphanLines(none, {}, std::nullopt, {}), 0);
    auto table = firstStatementPage();
    // Without column roles there is no layout to match, so even a complete transaction line stays
    // out.
    table.columnRoles.reset();
    std::vector<std::vector<ExtractedTable>> pageTables{{table}};
    EXPECT_EQ(attachOrphanLines(pageTables, {line(kLine, 0.4)}, std::nullopt, {}), 0);
}

TEST(OrphanLines, TheHeadingLineLayoutIsTriedFirst) {
    // "Books" lies between the body's columns but inside a heading column.
    const auto loose =
        line({{"05/04/2024", 0.05}, {"Books", 0.30}, {"3.00", 0.57}, {"1,084.50", 0.76}}, 0.4);
    std::vector<TextFragment> headings;
    for (const auto& [text, x] : CellSketch{{"Date", 0.05},
                                            {"Description", 0.15},
                                            {"Paid out", 0.50},
                                            {"Paid in", 0.62},
                                            {"Balance", 0.76}})
        headings.push_back(piece(text, x, 0.15, 0));
    const auto fallback = HeaderLineLayout::layoutHeaderLines({headings});
    ASSERT_TRUE(fallback);
    std::vector<std::vector<ExtractedTable>> pageTables{{firstStatementPage()}};
    auto fragments = tableFragments(pageTables[0][0]);
    fragments.insert(fragments.end(), loose.begin(), loose.end());
    // The first call attaches nothing, so the same tables can be used again. The second differs
    // only in the heading layout, which shows that this is what lets "Books" at 0.30 and 3.00 at
    // 0.57 find their columns.
    EXPECT_EQ(attachOrphanLines(pageTables, {fragments}, std::nullopt, {}), 0);
    EXPECT_EQ(attachOrphanLines(pageTables, {fragments}, fallback, {}), 1);
    EXPECT_EQ(texts(pageTables[0][0]).back(),
              (std::vector<std::string>{"05/04/2024", "Books", "3.00", "", "1,084.50"}));
}

TEST(OrphanLines, ASkewedLineIsReadTurnedAndStoredAsPrinted) {
    // Printed with a slope of 0.01 radians: levelled, the line is one text line.
    const auto printed = Deskew::rotateFragments(line(kLine, 0.4), -0.01, 1.0);
    // Guards the premise. From the date's centre at 0.08 to the balance's at 0.784, the slope
    // shifts the line by about 0.007, enough to split it. Were it still one line, the test would
    // pass without any levelling.
    ASSERT_GT(linesOfFragments(printed).size(), 1u);
    const auto [count, table] = attach({printed}, PageSkew{0.01, 1.0});
    ASSERT_EQ(count, 1);
    std::vector<TextFragment> stored;
    for (const auto& cell : table.rows.back())
        stored.insert(stored.end(), cell.fragments.begin(), cell.fragments.end());
    // Levelling serves only the matching; the stored fragments keep their printed coordinates.
    EXPECT_EQ(stored, printed);
}

// Closeness does not chain. "b" is 0.003 from "a" and joins it, but "c" starts a new line although
// it is only 0.002 from "b", because it is 0.005 from "a". Chaining would let a slanted run of
// text collapse into one line.
TEST(LinesOfFragments, CentresWithinAFewThousandthsShareALine) {
    const auto lines = linesOfFragments(
        {piece("c", 0.3, 0.100, 0), piece("a", 0.1, 0.095, 0), piece("b", 0.2, 0.098, 0)});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].text, "a");
    EXPECT_EQ(lines[0][1].text, "b");
    EXPECT_EQ(lines[1][0].text, "c");
}

// The distance is 0 between the first and last row tops. Below the table it counts from the last
// top, not from the row's bottom at 0.29, so 0.30 gives 0.02. A table that is not on the page is
// infinitely far away.
TEST(VerticalDistanceToTable, MeasuredFromTheRowTopsOnThePage) {
    const auto table = firstStatementPage(); // row tops 0.20 ... 0.28 on page 0
    EXPECT_EQ(verticalDistanceToTable(table, 0, 0.25), 0);
    EXPECT_NEAR(verticalDistanceToTable(table, 0, 0.10), 0.10, 1e-12);
    EXPECT_NEAR(verticalDistanceToTable(table, 0, 0.30), 0.02, 1e-12);
    EXPECT_EQ(verticalDistanceToTable(table, 1, 0.25), std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace vx::OrphanLines
