#include "grid/GridBuilder.h"

#include "core/RuleSwitch.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "FragmentBuilder.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using Grid = std::vector<std::vector<std::string>>;

TEST(HeaderLines, SegmentCentredOverTwoColumnsSpansThem) {
    // "Q1" sits centred over the Jan and Feb columns.
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Item"}, {0.4465, "Q1"}, {0.75, "Total"}});
    page.table(0.12, 0.02, {0.05, 0.40, 0.55, 0.75},
               {{"Apples", "1.00", "2.00", "3.00"},
                {"Pears", "4.00", "5.00", "9.00"},
                {"Plums", "1.50", "1.50", "3.00"}});
    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), (Grid{{"Item", "Q1", "", "Total"},
                                          {"Apples", "1.00", "2.00", "3.00"},
                                          {"Pears", "4.00", "5.00", "9.00"},
                                          {"Plums", "1.50", "1.50", "3.00"}}));
    ASSERT_TRUE(tables[0].spans);
    EXPECT_EQ(*tables[0].spans, (std::vector<CellSpan>{{0, 1, 1, 2}}));

    GridBuilder withoutSpans;
    withoutSpans.options.detectColumnSpans = false;
    EXPECT_FALSE(withoutSpans.buildTables(page, 0)[0].spans);
}

TEST(HeaderLines, TwoHeaderLinesWithYearsSpanningTheirQuarters) {
    // Year headings centred over their two quarters, a line of quarter
    // headings, then the figures: two header lines.
    FragmentBuilder page;
    page.row(0.10, {{0.353, "2023"}, {0.6435, "2024"}});
    page.table(0.12, 0.02, {0.05, 0.3, 0.45, 0.6, 0.75},
               {{"Item", "Q1", "Q2", "Q1", "Q2"},
                {"Apples", "1.00", "2.00", "3.00", "4.00"},
                {"Pears", "5.00", "6.00", "7.00", "8.00"}});
    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), (Grid{{"", "2023", "", "2024", ""},
                                          {"Item", "Q1", "Q2", "Q1", "Q2"},
                                          {"Apples", "1.00", "2.00", "3.00", "4.00"},
                                          {"Pears", "5.00", "6.00", "7.00", "8.00"}}));
    ASSERT_TRUE(tables[0].spans);
    EXPECT_EQ(*tables[0].spans, (std::vector<CellSpan>{{0, 1, 1, 2}, {0, 3, 1, 2}}));
}

// A heading word on the header line: placed by the builder's letter widths, or
// as a box of its own width where the heading is wider than the figures under it.
struct Heading {
    double x;
    std::string text;
    double width = 0;
};

// One header line over a table's figures: which headings part over which
// columns, and which stay one heading.
struct HeaderLineCase {
    const char* name;
    std::vector<Heading> headings;
    std::vector<double> xs;
    Grid body;
    std::vector<std::string> header;
};

class HeaderLineParts : public ::testing::TestWithParam<HeaderLineCase> {};

TEST_P(HeaderLineParts, OverTheColumnsTheyHead) {
    const HeaderLineCase& c = GetParam();
    FragmentBuilder page;
    for (const auto& heading : c.headings) {
        if (heading.width > 0)
            page.box(heading.text, heading.x, 0.10, heading.width, 0.01);
        else
            page.at(heading.x, 0.10, heading.text);
    }
    page.table(0.12, 0.02, c.xs, c.body);
    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[0], c.header);
    EXPECT_FALSE(tables[0].spans);
}

const Grid kDebitCreditBody{
    {"01/02", "12.00", "1.00"}, {"02/02", "4.00", "5.00"}, {"03/02", "3.00", "2.00"}};
const Grid kCardBody{{"08/23", "08/25", "NETFLIX.COM LOS GATOS CA", "$9.29"},
                     {"08/23", "08/24", "CHEVRON 0203987 BOISE ID", "$35.42"},
                     {"08/24", "08/26", "LYFT *RIDE SUN 6PM", "$30.17"}};
// As read from a photographed card statement: the two date headings are wider
// than the dates under them, so word by word the second word of each falls
// over the next column.
std::vector<Heading> wideCardHeadings(const std::string& second) {
    return {{0.057, "Trans", 0.045}, {0.108, second, 0.036},        {0.159, "Post", 0.036},
            {0.200, second, 0.036},  {0.251, "Description", 0.092}, {0.845, "Amount", 0.064}};
}

const HeaderLineCase kHeaderLineCases[] = {
    // "Debit" and "Credit" are one segment (0.02 apart) but two fragment
    // heights apart, each over its own column.
    {"SegmentOverTwoColumns",
     {{0.05, "Date"}, {0.40, "Debit"}, {0.45, "Credit"}},
     {0.05, 0.40, 0.46},
     {{"01/02", "12.00", "1.00"}, {"02/02", "", "5.00"}, {"03/02", "3.00", "2.00"}},
     {"Date", "Debit", "Credit"}},
    // Debit amounts end at 0.43 and credits start at 0.456; the headings are
    // only 0.006 apart, one segment over both columns. Split because Debit and
    // Credit name different roles...
    {"CloseWordsNamingTwoRoles",
     {{0.05, "Date"}, {0.40, "Debit"}, {0.436, "Credit"}},
     {0.05, 0.40, 0.456},
     kDebitCreditBody,
     {"Date", "Debit", "Credit"}},
    // ...but Paid names no role, so the heading stays whole.
    {"CloseWordsOneNamingNoRole",
     {{0.05, "Date"}, {0.40, "Paid"}, {0.436, "Credit"}},
     {0.05, 0.40, 0.456},
     kDebitCreditBody,
     {"Date", "Paid Credit", ""}},
    // A card statement's "Trans date" and "Post date" run into the
    // description's heading as one segment, 0.01 apart: each date heading goes
    // over its own column.
    {"TwoDateHeadingsCloseTogether",
     {{0.05, "Trans date"}, {0.12, "Post date"}, {0.19, "Description"}, {0.60, "Amount"}},
     {0.05, 0.12, 0.19, 0.60},
     {{"02 Jan", "03 Jan", "PAYMENT THANK YOU", "12.00 CR"},
      {"04 Jan", "05 Jan", "BOOKSHOP", "8.00"},
      {"06 Jan", "06 Jan", "PETROL", "40.00"}},
     {"Trans date", "Post date", "Description", "Amount"}},
    // The heading's widest gaps part it instead.
    {"HeadingsWiderThanTheirFigures",
     wideCardHeadings("date"),
     {0.055, 0.157, 0.249, 0.868},
     kCardBody,
     {"Trans date", "Post date", "Description", "Amount"}},
    // Groups that name no role of their own stay one heading, over the
    // description.
    {"WideHeadingsNamingNoRole",
     wideCardHeadings("ref"),
     {0.055, 0.157, 0.249, 0.868},
     kCardBody,
     {"", "", "Trans ref Post ref Description", "Amount"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, HeaderLineParts, ::testing::ValuesIn(kHeaderLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderLines, HeaderLineCount) {
    const auto count = [](const std::vector<std::vector<std::pair<double, std::string>>>& rows) {
        FragmentBuilder page;
        for (std::size_t i = 0; i < rows.size(); ++i)
            page.row(0.1 + 0.02 * static_cast<double>(i), rows[i]);
        return GridBuilder::headerLineCount(GridBuilder::textRows(page, {}));
    };
    const std::vector<std::pair<double, std::string>> words{{0.05, "a"}, {0.4, "b"}};
    const std::vector<std::pair<double, std::string>> figures{{0.05, "x"}, {0.4, "1.00"}};
    const std::vector<std::pair<double, std::string>> years{{0.05, "2023"}, {0.4, "2024"}};
    EXPECT_EQ(count({words, figures, figures}), 1);
    EXPECT_EQ(count({figures, figures}), 0);
    EXPECT_EQ(count({words, words, words, words, figures}), 3);
    EXPECT_EQ(count({words, words, words}), 0);
    // Year headings are labels, not figures.
    EXPECT_EQ(count({words, years, figures, figures}), 2);
}

TEST(HeaderLines, LastHeaderLineMapsOneToOneOntoTheUsedColumns) {
    // The Amount heading stands right of its figures, over no figure at all,
    // so column finding gives it a fourth column that no data row uses.
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Date"}, {0.25, "Details"}, {0.70, "Amount"}});
    page.table(
        0.12, 0.02, {0.05, 0.25, 0.6},
        {{"01/02", "Coffee", "3.50"}, {"02/02", "Rent", "850.00"}, {"03/02", "Tea", "2.00"}});
    const auto rows = GridBuilder::textRows(page, {});
    const auto table = GridBuilder::buildRegionTable(rows, 0, {});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->textGrid(), (Grid{{"Date", "Details", "Amount"},
                                       {"01/02", "Coffee", "3.50"},
                                       {"02/02", "Rent", "850.00"},
                                       {"03/02", "Tea", "2.00"}}));
    GridBuilder::Options withoutHeaderLines;
    withoutHeaderLines.detectColumnSpans = false;
    EXPECT_EQ(GridBuilder::buildRegionTable(rows, 0, withoutHeaderLines)->columnCount(), 4);
}

// One day's payments, each wrapped over two lines with its amount on the
// second: the money column holds a figure on fewer than half of the lines.
// Only the page-wide grid (a page without regions) keeps it as a column.
TEST(HeaderLines, WrappedEntriesKeepTheirMoneyColumnInThePageWideGrid) {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Date"}, {0.20, "Details"}, {0.62, "Paid out"}, {0.85, "Balance"}});
    std::vector<std::vector<std::string>> lines{
        {"08 Dec", "BALANCE BROUGHT FORWARD", "", "2,435.53"}};
    for (int entry = 0; entry < 8; ++entry) {
        lines.push_back({entry == 0 ? "09 Dec" : "", "CARD PAYMENT TO", "", ""});
        lines.push_back(
            {"", "SHOP NUMBER " + std::to_string(entry), std::to_string(10 + entry) + ".50", ""});
    }
    lines.push_back({"", "BALANCE CARRIED FORWARD", "", "2,324.53"});
    page.table(0.12, 0.015, {0.05, 0.20, 0.64, 0.85}, lines);

    EXPECT_TRUE(GridBuilder{}.buildTables(page, 0).empty());
    GridBuilder pageWide;
    pageWide.options.countWrappedEntryMoney = true;
    const auto tables = pageWide.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    const auto grid = tables[0].textGrid();
    ASSERT_EQ(grid.size(), lines.size() + 1);
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Details", "Paid out", "Balance"}));
    EXPECT_EQ(grid[3], (std::vector<std::string>{"", "SHOP NUMBER 0", "10.50", ""}));

    const auto off = RuleSwitch::withRulesOff(RuleSet{Rule::wrappedEntryMoneyColumn},
                                              [&] { return pageWide.buildTables(page, 0); });
    EXPECT_TRUE(off.empty());
}

} // namespace
} // namespace vx
