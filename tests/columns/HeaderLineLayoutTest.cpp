// A loose line of column headings turned into a one-row header table, and that
// table serving as the regrid's fallback reference.

#include <gtest/gtest.h>

#include "StatementSketch.h"
#include "columns/ContinuationRegrid.h"
#include "columns/HeaderLineLayout.h"
#include "core/RuleSwitch.h"

namespace vx::HeaderLineLayout {
namespace {

using namespace vx::testing;

std::vector<TextFragment> headingLine(const CellSketch& headings, double y = 0.15, int page = 0) {
    std::vector<TextFragment> out;
    for (const auto& [text, x] : headings)
        out.push_back(piece(text, x, y, page));
    return out;
}

// A line that is accepted: five headings, with a date, a balance and two money columns among them.
// The cases further down drop or replace parts of it.
const CellSketch kHeadings{{"Date", 0.05},
                           {"Description", 0.15},
                           {"Paid out", 0.50},
                           {"Paid in", 0.62},
                           {"Balance", 0.76}};

TEST(HeaderLineLayout, ALooseHeadingLineBecomesAOneRowHeaderTable) {
    const std::vector<std::vector<TextFragment>> pages{{piece("Statement", 0.05, 0.05, 0)},
                                                       headingLine(kHeadings, 0.15, 1)};
    const auto table = layoutHeaderLines(pages);
    ASSERT_TRUE(table);
    // The heading line sits on page index 1 and the table counts pages from 1, so it reports page
    // 2. The first page holds only a title and contributes nothing.
    EXPECT_EQ(table->pages, std::vector<int>{2});
    EXPECT_EQ(table->headerRowCount, 1);
    EXPECT_EQ(texts(*table), (std::vector<std::vector<std::string>>{
                                 {"Date", "Description", "Paid out", "Paid in", "Balance"}}));
    EXPECT_EQ(table->columnRoles, guesses(kStatementRoles, "header", 0.9));
    // Columns meet halfway between the headings' centres and fill the page width.
    const auto centre = [](double x, int characters) { return x + characters * 0.003; };
    // A heading's centre is its x plus 0.003 for each character, half of a width of 0.006. Date is
    // centred at 0.05 + 0.012 = 0.062 and Description at 0.15 + 0.033 = 0.183, so the second
    // column starts at 0.1225. The first column starts at 0, not at its heading.
    const std::vector<double> lefts{
        0, (centre(0.05, 4) + centre(0.15, 11)) / 2, (centre(0.15, 11) + centre(0.50, 8)) / 2,
        (centre(0.50, 8) + centre(0.62, 7)) / 2, (centre(0.62, 7) + centre(0.76, 7)) / 2};
    const auto& row = table->rows.front();
    for (std::size_t k = 0; k < row.size(); ++k) {
        ASSERT_EQ(row[k].fragments.size(), 1u);
        const auto& fragment = row[k].fragments.front();
        EXPECT_NEAR(fragment.bbox().x, lefts[k], 1e-12) << k;
        // Each column ends where the next begins and the last runs to the page edge at 1.0, so no
        // gap is left between columns.
        EXPECT_NEAR(fragment.bbox().maxX(), k + 1 < lefts.size() ? lefts[k + 1] : 1.0, 1e-12);
        EXPECT_EQ(fragment.bbox().y, 0);
        EXPECT_EQ(fragment.bbox().height, 0.01);
        EXPECT_EQ(fragment.provenance.page, 2);
        EXPECT_EQ(fragment.provenance.source, TextSource::textLayer);
        EXPECT_EQ(fragment.provenance.confidence, 1.0);
    }
}

// Two pages printed side by side on one sheet, their heading lines level: the
// line names each column twice and lays out neither page.
TEST(HeaderLineLayout, ALineOfTwoPagesSideBySideLaysOutNoPage) {
    const CellSketch twoUp{{"Date", 0.03},    {"Description", 0.08}, {"Amount", 0.38},
                           {"Balance", 0.44}, {"Date", 0.53},        {"Description", 0.58},
                           {"Amount", 0.88},  {"Balance", 0.94}};
    // Kept as a callable so that the same layout can run once normally and once inside
    // withRulesOff.
    const auto layout = [&] { return layoutHeaderLines({headingLine(twoUp)}); };
    EXPECT_FALSE(layout());
    // With the one-page rule off the same line does become a table, of eight columns, which shows
    // that this rule is what refuses it and not some other condition.
    const auto off = RuleSwitch::withRulesOff(RuleSet{Rule::headerLineLayoutOnePage}, layout);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->columnCount(), 8);
}

struct LineCase {
    // Serves as the suffix of the test's name, which GoogleTest requires to be unique and made of
    // letters, digits or underscores.
    std::string name;
    CellSketch headings;
    bool accepted;
};

class HeadingLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(HeadingLines, NeedDateBalanceAndTwoMoneyColumnsAmongFive) {
    const auto table = layoutHeaderLines({headingLine(GetParam().headings)});
    EXPECT_EQ(table.has_value(), GetParam().accepted);
}

// noDescription keeps the date, the balance and both money columns and is refused for having four
// headings instead of five. noDate, noBalance and oneMoneyColumn keep five headings but put Notes
// in the place of a needed one. The last case has money headings of three words and no balance
// heading.
INSTANTIATE_TEST_SUITE_P(Cases, HeadingLines,
                         ::testing::Values(LineCase{"five", kHeadings, true},
                                           LineCase{"noDescription",
                                                    {{"Date", 0.05},
                                                     {"Paid out", 0.50},
                                                     {"Paid in", 0.62},
                                                     {"Balance", 0.76}},
                                                    false},
                                           LineCase{"noDate",
                                                    {{"Notes", 0.05},
                                                     {"Description", 0.15},
                                                     {"Paid out", 0.50},
                                                     {"Paid in", 0.62},
                                                     {"Balance", 0.76}},
                                                    false},
                                           LineCase{"noBalance",
                                                    {{"Date", 0.05},
                                                     {"Description", 0.15},
                                                     {"Paid out", 0.50},
                                                     {"Paid in", 0.62},
                                                     {"Notes", 0.76}},
                                                    false},
                                           LineCase{"oneMoneyColumn",
                                                    {{"Date", 0.05},
                                                     {"Description", 0.15},
                                                     {"Paid out", 0.50},
                                                     {"Notes", 0.62},
                                                     {"Balance", 0.76}},
                                                    false},
                                           LineCase{"threeWordStarterOnly",
                                                    {{"Date", 0.05},
                                                     {"Description", 0.15},
                                                     {"Money paid out", 0.40},
                                                     {"Money paid in", 0.56},
                                                     {"Notes", 0.76}},
                                                    false}),
                         [](const auto& info) { return info.param.name; });

TEST(HeaderLineLayout, DataAtTheHeadingsHeightSpoilsTheLine) {
    auto line = headingLine(kHeadings);
    // The amount shares the headings' y of 0.15, so it belongs to their line and the whole line is
    // refused. Placed 0.015 lower further on, it counts as a line of its own and the headings are
    // accepted.
    line.push_back(piece("1,234.56", 0.85, 0.15, 0));
    EXPECT_FALSE(layoutHeaderLines({line}));
    // A data line of its own nearby only loses its own fragments.
    line.back() = piece("1,234.56", 0.85, 0.165, 0);
    EXPECT_TRUE(layoutHeaderLines({line}));
}

TEST(HeaderLineLayout, FragmentsWithARoleTakeNoPart) {
    auto line = headingLine(kHeadings);
    // The same five headings are accepted when they carry no such role, so the role alone is what
    // removes them here.
    for (auto& fragment : line)
        fragment.role = TextRole::pageHeader;
    EXPECT_FALSE(layoutHeaderLines({line}));
}

TEST(HeaderLineLayout, HeadingsOverTwoLinesMerge) {
    auto line = headingLine(
        {{"Description", 0.15}, {"Paid out", 0.50}, {"Paid in", 0.62}, {"Balance", 0.76}});
    // Value lies 0.01 above the other headings and Date 0.002 below them, at nearly the same x.
    // They are joined from top to bottom into one heading and take the first column, although they
    // come last in the input.
    line.push_back(piece("Value", 0.04, 0.14, 0));
    line.push_back(piece("Date", 0.05, 0.152, 0));
    const auto table = layoutHeaderLines({line});
    ASSERT_TRUE(table);
    EXPECT_EQ(texts(*table).front().front(), "Value Date");
    EXPECT_EQ(table->columnRoles->front().role, ColumnRole::date);
}

struct TermCase {
    std::string text;
    // Empty when the text is not a heading at all. That differs from the role other, which marks a
    // heading without a more specific role, as for Notes.
    std::optional<std::pair<std::string, ColumnRole>> term;
};

class HeaderTerms : public ::testing::TestWithParam<TermCase> {};

TEST_P(HeaderTerms, ReadAsHeadings) {
    EXPECT_EQ(headerTerm(GetParam().text), GetParam().term);
}

// IDate is read as Date, so a stray leading letter does not hide the heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTerms,
    ::testing::Values(TermCase{"IDate", std::pair{std::string("Date"), ColumnRole::date}},
                      TermCase{"Balance", std::pair{std::string("Balance"), ColumnRole::balance}},
                      TermCase{"Notes", std::pair{std::string("Notes"), ColumnRole::other}},
                      TermCase{"USD", std::nullopt}, TermCase{"Page 2", std::nullopt},
                      TermCase{"Zz", std::nullopt}));

TEST(HeaderLineLayout, TheHeadingTableIsTheFallbackReferenceOfTheRegrid) {
    const auto fallback = layoutHeaderLines({headingLine(kHeadings)});
    ASSERT_TRUE(fallback);
    // The first page's table lost its header line and has too few rows to pass
    // for a statement of its own.
    auto table = gridTable(0, 0.2, kStatementXs,
                           {{"01/04/2024", "Opening", "1.00", "", "1,000.00"},
                            {"02/04/2024", "Salary", "", "500.00", "1,500.00"},
                            {"03/04/2024", "Rent", "400.00", "", "1,100.00"}});
    // These content guesses are what the regrid must replace. The fallback carries header roles at
    // 0.9, and the table ends up with the same roles, marked inherited at 0.8.
    table.columnRoles = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::amount,
                                 ColumnRole::amount, ColumnRole::balance},
                                "content", 0.5);
    // The regrid changes the tables in place, so table stays behind as the untouched copy that the
    // cell texts are compared with.
    std::vector<ExtractedTable> tables{table};
    ASSERT_EQ(ContinuationRegrid::regridContinuationTables(tables, fallback), 1);
    EXPECT_EQ(texts(tables[0]), texts(table));
    EXPECT_EQ(tables[0].columnRoles, guesses(kStatementRoles, "inherited", 0.8));
}

} // namespace
} // namespace vx::HeaderLineLayout
