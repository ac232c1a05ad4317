#include "grid/GridBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>

#include "FragmentBuilder.h"
#include "TwoUpSheet.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::twoUpSheet;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

const std::vector<double> kStatementColumns{0.05, 0.2, 0.6, 0.8};

FragmentBuilder statementPage() {
    FragmentBuilder page;
    page.table(0.1, 0.02, kStatementColumns,
               {{"Date", "Description", "Amount", "Balance"},
                {"01/02/2024", "Coffee shop", "3.50", "96.50"},
                {"02/02/2024", "Monthly rent payment", "850.00", "-753.50"},
                {"03/02/2024", "Salary", "2,000.00", "1,246.50"},
                {"04/02/2024", "Books", "12.00", "1,234.50"}});
    return page;
}

TEST(GridBuilder, WhitespaceAlignedColumnsBecomeOneTable) {
    const auto tables = GridBuilder{}.buildTables(statementPage(), 3);
    ASSERT_EQ(tables.size(), 1u);
    const ExtractedTable& table = tables.front();
    EXPECT_EQ(table.textGrid(), (Grid{{"Date", "Description", "Amount", "Balance"},
                                      {"01/02/2024", "Coffee shop", "3.50", "96.50"},
                                      {"02/02/2024", "Monthly rent payment", "850.00", "-753.50"},
                                      {"03/02/2024", "Salary", "2,000.00", "1,246.50"},
                                      {"04/02/2024", "Books", "12.00", "1,234.50"}}));
    EXPECT_EQ(table.pages, std::vector<int>{3});
    EXPECT_EQ(table.headerRowCount, 0);
    EXPECT_FALSE(table.spans);
    ASSERT_TRUE(table.geometry);
    EXPECT_EQ(table.geometry->columns.size(), 4u);
    EXPECT_EQ(table.geometry->rows.size(), 5u);
    EXPECT_DOUBLE_EQ(table.geometry->rows[1].lower, 0.12);
    EXPECT_EQ(table.geometry->skewRadians, 0);
    EXPECT_EQ(table.geometry->aspectRatio, 1.0);
    ASSERT_TRUE(table.bbox);
    EXPECT_DOUBLE_EQ(table.bbox->x, 0.05);
    EXPECT_DOUBLE_EQ(table.bbox->y, 0.1);
    EXPECT_NEAR(table.bbox->maxY(), 0.19, 1e-12);
}

// Each half of a two-up sheet is a table of its own, the left before the
// right, its rows top to bottom.
TEST(GridBuilder, SideBySideTablesAreReadHalfByHalf) {
    // The second sheet's gutter is narrower than the gap between the
    // description and the amounts inside each half. On the last two, one
    // page prints more above its table (a first page's summary), so the two
    // header lines stand at different heights.
    const std::vector<double> left{0.03, 0.11, 0.3, 0.39};
    const std::vector<double> right{0.53, 0.61, 0.8, 0.89};
    const std::vector<FragmentBuilder> sheets{
        twoUpSheet(), twoUpSheet({0.03, 0.11, 0.27, 0.37}, {0.45, 0.53, 0.69, 0.79}),
        twoUpSheet(left, right, 0.29, 0.2), twoUpSheet(left, right, 0.2, 0.26),
        // Each half a page printed at half size: its dates and descriptions
        // stand closer than the gap that parts columns across the sheet.
        twoUpSheet({0.03, 0.081, 0.3, 0.39}, {0.53, 0.581, 0.8, 0.89})};
    for (const auto& sheet : sheets) {
        const auto tables = GridBuilder{}.buildTables(sheet, 0);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].textGrid(), testing::kTwoUpLeft);
        EXPECT_EQ(tables[1].textGrid(), testing::kTwoUpRight);
    }

    // Printed at half size, a date and a description stand closer than the
    // gap that parts segments: "Date Description" is one segment, and the
    // halves still part at the gutter.
    const auto close = GridBuilder::sideBySideParts(GridBuilder::textRows(
        twoUpSheet({0.03, 0.07, 0.3, 0.39}, {0.53, 0.57, 0.8, 0.89}, 0.26, 0.2).fragments(),
        GridBuilder::Options{}));
    ASSERT_EQ(close.size(), 4u);
    for (const std::size_t half : {1u, 2u}) {
        EXPECT_EQ(close[half].size(), half == 1 ? 25u : 19u);
        for (const auto& fragment : close[half])
            EXPECT_EQ(fragment.bbox().x < 0.5, half == 1) << fragment.text;
    }

    // Switched off, the sheet reads across as one table of eight columns.
    const auto across = RuleSwitch::withRulesOff(
        RuleSet{Rule::sideBySideTables}, [] { return GridBuilder{}.buildTables(twoUpSheet(), 0); });
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].columnCount(), 8);
}

// Header lines at different heights, pages printed at half size: on the lower
// header line stands an entry of the other half whose date and description
// are one segment, and whose words name a column ("Direct debit"). It opens
// with a date, so it heads nothing: the headings stay on their side of the
// gutter and the halves part there.
TEST(GridBuilder, AnEntryBesideTheOtherHalfsHeaderLineHeadsNothing) {
    Grid right = testing::kTwoUpRight;
    right[3][1] = "Direct debit";
    FragmentBuilder sheet;
    sheet.table(0.29, 0.03, {0.03, 0.11, 0.3, 0.39}, testing::kTwoUpLeft);
    sheet.table(0.2, 0.03, {0.53, 0.57, 0.8, 0.89}, right);
    const auto parts = [&] {
        return GridBuilder::sideBySideParts(
            GridBuilder::textRows(sheet.fragments(), GridBuilder::Options{}));
    };
    const auto halves = parts();
    ASSERT_EQ(halves.size(), 2u);
    for (const std::size_t half : {0u, 1u})
        for (const auto& fragment : halves[half])
            EXPECT_EQ(fragment.bbox().x < 0.5, half == 0) << fragment.text;

    const auto off = RuleSwitch::withRulesOff(RuleSet{Rule::sideBySideTables}, parts);
    EXPECT_TRUE(off.empty());
}

// A half printed so small that its header line is one segment, level with an
// entry of the other half (whose date opens a segment of its own): the
// segment heads its half by itself, and the halves part at the gutter.
TEST(GridBuilder, AHeaderLineOfOneSegmentBesideAnEntryHeadsItsHalf) {
    const Grid leftEntries(testing::kTwoUpLeft.begin() + 1, testing::kTwoUpLeft.end());
    FragmentBuilder sheet;
    sheet.at(0.03, 0.26, "Date Description Amount Balance");
    sheet.table(0.29, 0.03, {0.03, 0.11, 0.3, 0.39}, leftEntries);
    sheet.table(0.2, 0.03, {0.53, 0.61, 0.8, 0.89}, testing::kTwoUpRight);
    const auto rows = GridBuilder::textRows(sheet.fragments(), GridBuilder::Options{});
    const auto headerRow = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return row.front().fragments.front().text == "Date" && row.size() > 1 &&
               row[1].fragments.front().text == "06";
    });
    ASSERT_NE(headerRow, rows.end());
    EXPECT_EQ(headerRow->front().fragments.size(), 4u);

    const auto halves = GridBuilder::sideBySideParts(rows);
    ASSERT_EQ(halves.size(), 2u);
    for (const std::size_t half : {0u, 1u})
        for (const auto& fragment : halves[half])
            EXPECT_EQ(fragment.bbox().x < 0.5, half == 0) << fragment.text;
    const auto tables = GridBuilder{}.buildTables(sheet, 0);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].textGrid(), testing::kTwoUpRight);
}

// A sheet turned a little: the left half's header line stands level with an
// entry of the right half, and the rows grouped across the sheet tear it,
// "Date Description" joining the entry and "Amount Balance" a row of their
// own. Read as one line, the two rows' headings head the left half.
TEST(GridBuilder, AHeaderLineTornBetweenTwoRowsStillPartsTheHalves) {
    FragmentBuilder sheet;
    sheet.at(0.05, 0.05, "Statement of account for March");
    sheet.table(0.2, 0.03, {0.53, 0.61, 0.8, 0.89}, testing::kTwoUpRight);
    const auto& head = testing::kTwoUpLeft.front();
    sheet.row(0.264, {{0.03, head[0]}, {0.11, head[1]}});
    sheet.row(0.268, {{0.3, head[2]}, {0.39, head[3]}});
    sheet.table(0.294, 0.03, {0.03, 0.11, 0.3, 0.39},
                Grid(testing::kTwoUpLeft.begin() + 1, testing::kTwoUpLeft.end()));
    sheet.at(0.3, 0.9, "Harbour Lane Bank plc registered office 1 Harbour Lane Portsby");

    const auto tables = GridBuilder{}.buildTables(sheet, 0);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].textGrid(), testing::kTwoUpLeft);
    EXPECT_EQ(tables[1].textGrid(), testing::kTwoUpRight);

    const auto parts = [&] {
        return GridBuilder::sideBySideParts(
            GridBuilder::textRows(sheet.fragments(), GridBuilder::Options{}));
    };
    const auto off = RuleSwitch::withRulesOff(RuleSet{Rule::sideBySideTables}, parts);
    EXPECT_TRUE(off.empty());
}

// A two-up sheet of pages printed at half size, each half a table of entries
// whose descriptions wrap over several lines.
struct HalfPagesCase {
    const char* name;
    Grid left;
    Grid right;
    std::optional<FragmentBuilder::Metrics> metrics;
    double pitch;
    std::vector<double> leftXs;
    std::vector<double> rightXs;
    std::vector<std::pair<double, std::string>> titles; // x and text, above each half
    // Whether each half is read cell for cell, or only line for line (where a
    // date glued to its description is one cell).
    bool cellForCell;
    // The rule that makes the halves tables; switched off, no half is read as
    // one, or (offBuildsNone) no table is built at all.
    Rule rule;
    bool offBuildsNone;
};

class HalfPagesOfWrappedEntries : public ::testing::TestWithParam<HalfPagesCase> {};

TEST_P(HalfPagesOfWrappedEntries, AreReadHalfByHalf) {
    const HalfPagesCase& c = GetParam();
    FragmentBuilder sheet = c.metrics ? FragmentBuilder(0, *c.metrics) : FragmentBuilder();
    for (const auto& [x, title] : c.titles)
        sheet.at(x, 0.04, title);
    sheet.table(0.1, c.pitch, c.leftXs, c.left);
    sheet.table(0.1, c.pitch, c.rightXs, c.right);
    // Each line of a half as read: its cells in order, the empty ones left out.
    const auto lines = [](const Grid& grid) {
        std::vector<std::string> read;
        for (const auto& row : grid) {
            std::string line;
            for (const auto& cell : row)
                if (!cell.empty())
                    line += (line.empty() ? "" : " ") + cell;
            read.push_back(line);
        }
        return read;
    };

    const auto tables = GridBuilder{}.buildTables(sheet, 0);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(lines(tables[0].textGrid()), lines(c.left));
    EXPECT_EQ(lines(tables[1].textGrid()), lines(c.right));
    if (c.cellForCell) {
        EXPECT_EQ(tables[0].textGrid(), c.left);
        EXPECT_EQ(tables[1].textGrid(), c.right);
    }

    const auto off = RuleSwitch::withRulesOff(RuleSet{c.rule},
                                              [&] { return GridBuilder{}.buildTables(sheet, 0); });
    for (const auto& table : off) {
        EXPECT_NE(lines(table.textGrid()), lines(c.left));
        EXPECT_NE(lines(table.textGrid()), lines(c.right));
    }
    if (c.offBuildsNone) {
        EXPECT_TRUE(off.empty());
    }
}

const HalfPagesCase kHalfPagesCases[] = {
    // Each date stands glued to its description, entries print their amounts
    // on their last line, and a balance closes each day. Only the description
    // column is filled on half the lines, and the lines that continue a
    // description share the first column with the dated ones; the amount
    // columns still make each half a table. Switched off, the sheet is read
    // across.
    {"GluedDatesAndBalances",
     {{"Date", "Description", "Paid out", "Paid in", "Balance"},
      {"01 Feb 2024", "BALANCE BROUGHT FORWARD", "", "", "1,208.99"},
      {"", "STANDING ORDER SAVINGS POT", "214.15", "", ""},
      {"", "TRANSFER FROM SAVINGS", "", "", ""},
      {"", "74-65-76 19688401", "", "300.69", "1,295.53"},
      {"02 Feb 2024", "CARD PAYMENT TO WILKO ON", "", "", ""},
      {"", "02-02-2024", "45.15", "", ""},
      {"", "FASTER PAYMENT TO A OKAFOR", "", "", ""},
      {"", "REF TICKETS 0TGB", "", "", ""},
      {"", "VIA MOBILE 139309", "123.70", "", "1,126.68"},
      {"03 Feb 2024", "TRAINLINE NORWICH GB", "", "", ""},
      {"", "REF YE2CQE9PMC", "88.22", "", ""},
      {"", "ATM WITHDRAWAL NORWICH", "", "", ""},
      {"", "CD 8958 FX RATE 1.00", "40.00", "", "998.46"}},
     {{"Date", "Description", "Paid out", "Paid in", "Balance"},
      {"04 Feb 2024", "CARD PAYMENT TO LIDL GB ON", "", "", ""},
      {"", "04-02-2024", "69.24", "", ""},
      {"", "FASTER PAYMENT FROM E PATEL", "", "", ""},
      {"", "REF 1F06WX40", "", "274.74", "1,203.96"},
      {"05 Feb 2024", "CARD PAYMENT TO PRET ON", "", "", ""},
      {"", "05-02-2024", "61.57", "", ""},
      {"", "DIRECT DEBIT BRITISH GAS", "36.20", "", ""},
      {"", "STANDING ORDER RENT FLAT 2", "", "", ""},
      {"", "VIA MOBILE 974566", "367.26", "", "738.93"},
      {"06 Feb 2024", "REFUND LIDL GB", "", "55.49", ""},
      {"", "ATM WITHDRAWAL BATH HIGH ST", "", "", ""},
      {"", "20FEB 22:54", "10.00", "", "784.42"}},
     std::nullopt,
     0.0145,
     {0.03, 0.102, 0.3, 0.36, 0.42},
     {0.53, 0.602, 0.8, 0.86, 0.92},
     {},
     false,
     Rule::sideBySideTables,
     false},
    // Descriptions wrap over two and three lines, debits and credits in
    // columns of their own: counted over all its lines, no column but the
    // description is filled on half of them, so each half is a table by its
    // entry lines. Switched off, the halves build no table.
    {"EntriesOverSeveralLines",
     {{"Buchungstag", "Valuta", "Verwendungszweck", "Soll (EUR)", "Haben (EUR)"},
      {"01.01.2024", "03.01.2024", "Kartenzahlung girocard", "13,31", ""},
      {"", "", "Tankstelle Nord KG", "", ""},
      {"", "", "01.01. 09:53 Karte 1", "", ""},
      {"01.01.2024", "03.01.2024", "Lastschrift", "46,31", ""},
      {"", "", "Rundfunk Beitrag", "", ""},
      {"", "", "EREF: 20240101580272 MREF: M324289", "", ""},
      {"02.01.2024", "04.01.2024", "Gutschrift", "", "62,81"},
      {"", "", "Erstattung EREF: 20240102189799", "", ""},
      {"02.01.2024", "02.01.2024", "Lastschrift", "95,57", ""},
      {"", "", "Fitnessstudio Kraftwerk", "", ""},
      {"", "", "EREF: 20240102957929 MREF: M916222", "", ""}},
     {{"Buchungstag", "Valuta", "Verwendungszweck", "Soll (EUR)", "Haben (EUR)"},
      {"09.01.2024", "09.01.2024", "Gutschrift", "", "140,98"},
      {"", "", "Shell Station 4410", "", ""},
      {"", "", "Erstattung EREF: 20240109663557", "", ""},
      {"10.01.2024", "11.01.2024", "Lastschrift", "123,91", ""},
      {"", "", "Telekom Deutschland", "", ""},
      {"", "", "EREF: 20240110631011 MREF: M800074", "", ""},
      {"12.01.2024", "14.01.2024", "Kartenzahlung girocard", "85,41", ""},
      {"", "", "12.01. 14:46 Karte 1", "", ""}},
     FragmentBuilder::Metrics{0.004, 0.01, 0.004},
     0.0135,
     {0.03, 0.09, 0.14, 0.36, 0.42},
     {0.53, 0.59, 0.64, 0.86, 0.92},
     {{0.03, "Kontoauszug Nr. 9/2024 Blatt 1 von 2"},
      {0.53, "Kontoauszug Nr. 9/2024 Blatt 2 von 2"}},
     true,
     Rule::wrappedEntryOccupancy,
     true},
};
INSTANTIATE_TEST_SUITE_P(Sheets, HalfPagesOfWrappedEntries, ::testing::ValuesIn(kHalfPagesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks printed three groups to a line, number, date and amount, under one
// title, with their total on a line of its own under the groups.
TEST(GridBuilder, GroupsOfChecksSideBySideAreReadGroupByGroup) {
    const Grid left{{"Check No.", "Date", "Amount"},
                    {"1041", "03/03", "48.25"},
                    {"1042", "03/07", "419.38"},
                    {"1043", "03/11", "790.51"}};
    const Grid middle{{"Check No.", "Date", "Amount"},
                      {"1044", "03/15", "1,161.64"},
                      {"1045", "03/19", "1,532.77"},
                      {"1046", "03/23", "1,903.90"}};
    const Grid right{{"Check No.", "Date", "Amount"}, {"1047", "03/27", "2,275.03"}};
    FragmentBuilder page;
    page.at(0.03, 0.15, "CHECKS PAID");
    for (const auto& [x, group] : {std::pair{0.03, left}, {0.35, middle}, {0.67, right}})
        page.table(0.2, 0.03, {x, x + 0.12, x + 0.2}, group);
    page.row(0.35, {{0.03, "Total Checks Paid"}, {0.87, "8,131.48"}});

    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].textGrid(), left);
    EXPECT_EQ(tables[1].textGrid(), middle);
    EXPECT_EQ(tables[2].textGrid(), right);

    const auto across = RuleSwitch::withRulesOff(
        RuleSet{Rule::checkColumnGroups}, [&] { return GridBuilder{}.buildTables(page, 0); });
    ASSERT_EQ(across.size(), 1u);
    EXPECT_EQ(across[0].columnCount(), 9);

    // Without a total line, a gap ends the groups: the daily balances after it
    // are read across the page.
    FragmentBuilder untotalled;
    untotalled.at(0.03, 0.15, "CHECKS PAID");
    for (const auto& [x, group] : {std::pair{0.03, left}, {0.35, middle}, {0.67, right}})
        untotalled.table(0.2, 0.03, {x, x + 0.12, x + 0.2}, group);
    untotalled.at(0.03, 0.34, "DAILY ENDING BALANCE");
    untotalled.table(0.37, 0.03, {0.03, 0.2, 0.35, 0.52, 0.67, 0.84},
                     {{"Date", "Balance", "Date", "Balance", "Date", "Balance"},
                      {"03/01", "7,034.11", "03/02", "7,014.11", "03/03", "6,965.86"},
                      {"03/07", "6,546.48", "03/11", "5,756.97", "03/15", "4,595.33"}});
    const auto parts = GridBuilder::sideBySideParts(
        GridBuilder::textRows(untotalled.fragments(), GridBuilder::Options{}));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[1].size(), 13u); // the left group's words
    EXPECT_EQ(parts[4].front().text, "DAILY");

    // On pages printed two-up a section's total is a row of its half.
    FragmentBuilder sheet = twoUpSheet();
    sheet.row(0.35, {{0.11, "Total payments"}, {0.3, "-865.50"}});
    const auto halves = GridBuilder::sideBySideParts(
        GridBuilder::textRows(sheet.fragments(), GridBuilder::Options{}));
    ASSERT_EQ(halves.size(), 4u);
    EXPECT_EQ(halves[1].back().text, "-865.50");
}

TEST(GridBuilder, SideBySideNeedsTwoHeaderLinesOfTablesAndAGutter) {
    // One table of six columns whose headings could be cut in two halves of
    // three: the left three name no money column, so it stays one table.
    FragmentBuilder wide;
    wide.table(0.1, 0.03, {0.03, 0.15, 0.3, 0.5, 0.65, 0.8},
               {{"Date", "Type", "Description", "Paid out", "Paid in", "Balance"},
                {"01 Mar", "DD", "Gas", "60.00", "", "940.00"},
                {"02 Mar", "CR", "Salary", "", "1,500.00", "2,440.00"},
                {"03 Mar", "SO", "Rent", "800.00", "", "1,640.00"}});
    const auto tables = GridBuilder{}.buildTables(wide, 0);
    const auto without = RuleSwitch::withRulesOff(
        RuleSet{Rule::sideBySideTables}, [&] { return GridBuilder{}.buildTables(wide, 0); });
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), without[0].textGrid());
    EXPECT_TRUE(GridBuilder::sideBySideParts(
                    GridBuilder::textRows(wide.fragments(), GridBuilder::Options{}))
                    .empty());

    // Dates and balances printed in pairs, four to a line, head no
    // transactions, though the halves of the line name the same columns.
    FragmentBuilder pairs;
    pairs.table(0.1, 0.03, {0.03, 0.13, 0.27, 0.37, 0.51, 0.61, 0.75, 0.85},
                {{"Date", "Balance", "Date", "Balance", "Date", "Balance", "Date", "Balance"},
                 {"03/01", "1,200.00", "03/02", "1,150.00", "03/03", "990.00", "03/04", "75.00"},
                 {"03/05", "1,020.00", "03/06", "1,010.00", "03/07", "960.00", "03/08", "85.00"}});
    EXPECT_TRUE(GridBuilder::sideBySideParts(
                    GridBuilder::textRows(pairs.fragments(), GridBuilder::Options{}))
                    .empty());

    // Header lines at different heights with a line across the gutter
    // between them head no side-by-side band.
    FragmentBuilder crossed =
        twoUpSheet({0.03, 0.11, 0.3, 0.39}, {0.53, 0.61, 0.8, 0.89}, 0.2, 0.29);
    crossed.at(0.2, 0.245, "Payments received after the statement date are shown overleaf");
    EXPECT_TRUE(GridBuilder::sideBySideParts(
                    GridBuilder::textRows(crossed.fragments(), GridBuilder::Options{}))
                    .empty());

    // A line that runs across the gutter ends the band: what follows is read
    // across the page again.
    const auto parts = GridBuilder::sideBySideParts(
        GridBuilder::textRows(twoUpSheet().fragments(), GridBuilder::Options{}));
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].front().text, "Statement");
    EXPECT_EQ(parts[1].front().text, "Date");
    EXPECT_EQ(parts[3].front().text, "Harbour");
}

TEST(GridBuilder, TooLittleTextGivesNoTable) {
    const GridBuilder builder;
    EXPECT_TRUE(builder.buildTables({}, 0).empty());
    EXPECT_TRUE(
        builder.buildTables({word(" ", 0.1, 0.1, 0.1), word("\n", 0.3, 0.1, 0.1)}, 0).empty());
    // Four fragments are the least a default table needs.
    const FragmentBuilder three =
        FragmentBuilder().row(0.1, {{0.1, "a"}, {0.5, "1"}}).row(0.12, {{0.1, "b"}});
    EXPECT_TRUE(builder.buildTables(three, 0).empty());
    // Non-finite boxes from a damaged text layer are left out, not fatal.
    FragmentBuilder damaged = statementPage();
    damaged.add(word("NaN", std::nan(""), 0.5, 0.1))
        .add(word("Inf", 0.2, std::numeric_limits<double>::infinity(), 0.1));
    EXPECT_EQ(builder.buildTables(damaged, 0).size(), 1u);
}

TEST(GridBuilder, MediansAndCellFragmentOrder) {
    EXPECT_EQ(GridBuilder::medianOf({}), std::nullopt);
    EXPECT_EQ(GridBuilder::medianOf({3, 1, 2}), 2);
    EXPECT_EQ(GridBuilder::medianOf({4, 1, 2, 3}), 2.5);
    EXPECT_EQ(GridBuilder::upperMedian({4, 1, 2, 3}), 3);

    // Equal heights with centres exactly half a height apart (binary fractions,
    // so the difference is exact): two visual lines.
    const double h = 1.0 / 128;
    const auto ordered = GridBuilder::orderCellFragments({word("second", 0.1, 0.5 + h / 2, 0.05, h),
                                                          word("line", 0.2, 0.5 + h / 2, 0.05, h),
                                                          word("first", 0.3, 0.5, 0.05, h)});
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].text, "first");
    EXPECT_EQ(ordered[1].text, "second");
    EXPECT_EQ(ordered[2].text, "line");
    const auto oneLine =
        GridBuilder::orderCellFragments({word("b", 0.3, 0.104, 0.05), word("a", 0.1, 0.1, 0.05)});
    EXPECT_EQ(oneLine[0].text, "a");
}

TEST(GridBuilder, RowsFollowTheRunningMeanOfCentres) {
    const GridBuilder::Options options;
    EXPECT_EQ(
        GridBuilder::groupRows({word("a", 0.1, 0.1, 0.05), word("b", 0.3, 0.104, 0.05)}, options)
            .size(),
        1u);
    EXPECT_EQ(
        GridBuilder::groupRows({word("a", 0.1, 0.1, 0.05), word("b", 0.3, 0.106, 0.05)}, options)
            .size(),
        2u);
    // c is 0.0065 below a, the row's first fragment, but within 0.005 of the row's mean.
    const auto rows = GridBuilder::groupRows(
        {word("c", 0.5, 0.1065, 0.05), word("a", 0.1, 0.1, 0.05), word("b", 0.3, 0.104, 0.05)},
        options);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "a");
    EXPECT_EQ(rows[0][2].text, "c");
}

TEST(GridBuilder, SegmentsPartAtTheCellGap) {
    const GridBuilder::Options options;
    EXPECT_EQ(
        GridBuilder::segmentsOfRow({word("a", 0.1, 0.1, 0.05), word("b", 0.18, 0.1, 0.05)}, options)
            .size(),
        2u);
    const auto joined = GridBuilder::segmentsOfRow(
        {word("a", 0.1, 0.1, 0.05), word("b", 0.17, 0.1, 0.05)}, options);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_DOUBLE_EQ(joined[0].bbox.maxX(), 0.22);
}

std::vector<GridBuilder::TextRow> rowsOf(const FragmentBuilder& page) {
    return GridBuilder::textRows(page.fragments(), GridBuilder::Options{});
}

TEST(GridBuilder, WrappedDescriptionLineContinuesARegion) {
    const std::vector<double> xs{0.05, 0.3, 0.6};
    FragmentBuilder page;
    page.row(0.1, {{0.05, "a"}, {0.3, "b"}, {0.6, "c"}})
        .row(0.12, {{0.05, "d"}, {0.3, "e"}, {0.6, "f"}})
        .row(0.14, {{0.05, "wrapped"}});
    using Region = GridBuilder::Region;
    // No table line follows the wrapped line: it ends the region.
    EXPECT_EQ(GridBuilder::tableRegions(rowsOf(page), {}), (std::vector<Region>{{0, 2}}));
    page.row(0.16, {{0.05, "g"}, {0.3, "h"}, {0.6, "i"}});
    EXPECT_EQ(GridBuilder::tableRegions(rowsOf(page), {}), (std::vector<Region>{{0, 4}}));
    // Rows of one segment only never make a region.
    EXPECT_TRUE(GridBuilder::tableRegions(
                    rowsOf(FragmentBuilder().at(0.1, 0.1, "x").at(0.1, 0.12, "y")), {})
                    .empty());
}

// Text rows of a statement, each a y and its cells (x, text).
struct RegionCase {
    std::string_view name;
    std::vector<std::pair<double, std::vector<std::pair<double, std::string>>>> rows;
    std::vector<GridBuilder::Region> expected;
};

const RegionCase kRegionCases[] = {
    {"TwoWrappedLinesUnderAnUndatedRow",
     {{0.100, {{0.05, "Card payment to"}, {0.5, "12.00"}, {0.7, "100.00"}}},
      {0.112, {{0.05, "Corner Shop"}}},
      {0.124, {{0.05, "High Street"}}},
      {0.144, {{0.05, "Salary"}, {0.5, "2,000.00"}, {0.7, "2,100.00"}}},
      {0.164, {{0.05, "Books"}, {0.5, "7.00"}, {0.7, "2,093.00"}}}},
     {{0, 5}}},
    {"WrappedLineUnderARowWithoutBalance",
     {{0.100, {{0.05, "01/04"}, {0.15, "Card payment to"}, {0.5, "12.00"}, {0.7, "100.00"}}},
      {0.120, {{0.15, "Card payment to"}, {0.5, "3.00"}}},
      {0.132, {{0.15, "Corner Shop"}}},
      {0.152, {{0.15, "Salary"}, {0.5, "2,000.00"}, {0.7, "2,097.00"}}}},
     {{0, 4}}},
    {"FourWrappedLinesEndTheRegion",
     {{0.100, {{0.05, "Card payment to"}, {0.5, "12.00"}, {0.7, "100.00"}}},
      {0.112, {{0.05, "one"}}},
      {0.124, {{0.05, "two"}}},
      {0.136, {{0.05, "three"}}},
      {0.148, {{0.05, "four"}}},
      {0.168, {{0.05, "Salary"}, {0.5, "2,000.00"}, {0.7, "2,100.00"}}},
      {0.188, {{0.05, "Books"}, {0.5, "7.00"}, {0.7, "2,093.00"}}}},
     {{5, 7}}},
    // The date set close to its description makes one segment with it; the last
    // row's description wraps and nothing follows it.
    {"LastRowWrappedUnderADescriptionJoinedToItsDate",
     {{0.100, {{0.05, "09/18"}, {0.09, "ATM WITHDRAWAL"}, {0.5, "20.00"}, {0.7, "1,693.11"}}},
      {0.120, {{0.05, "09/19"}, {0.09, "PURCHASE BEST BUY"}, {0.5, "6.37"}, {0.7, "1,686.74"}}},
      {0.132, {{0.09, "SPRINGFIELD IL"}}}},
     {{0, 3}}},
    {"LineAtTheTableEdgeAfterTheLastRowEndsIt",
     {{0.100, {{0.05, "09/18"}, {0.09, "ATM WITHDRAWAL"}, {0.5, "20.00"}, {0.7, "1,693.11"}}},
      {0.120, {{0.05, "09/19"}, {0.09, "PURCHASE BEST BUY"}, {0.5, "6.37"}, {0.7, "1,686.74"}}},
      {0.132, {{0.05, "Thank you for banking with us"}}}},
     {{0, 2}}},
    {"SummaryBoxAndCaptionStayOutOfTheTable",
     {{0.100, {{0.05, "Balance on 1 June"}, {0.5, "3,579.07"}, {0.7, "8,711.88"}}},
      {0.120, {{0.05, "Payments out"}, {0.5, "8,602.77"}, {0.7, "3,688.18"}}},
      {0.145, {{0.03, "Your transactions"}}},
      {0.165, {{0.05, "Description"}, {0.5, "Paid out"}, {0.7, "Balance"}}},
      {0.185, {{0.05, "Salary"}, {0.5, "2,000.00"}, {0.7, "2,100.00"}}},
      {0.205, {{0.05, "Books"}, {0.5, "7.00"}, {0.7, "2,093.00"}}}},
     {{0, 2}, {3, 6}}},
    {"SectionHeadingUnderRunTogetherColumnNames",
     {{0.100, {{0.05, "Trans date Post date Description"}, {0.8, "Amount"}}},
      {0.120, {{0.05, "PAYMENTS AND OTHER CREDITS"}}},
      {0.140, {{0.05, "06/22"}, {0.15, "06/23"}, {0.25, "Online payment"}, {0.8, "1,001.92 CR"}}},
      {0.160, {{0.05, "06/27"}, {0.15, "06/28"}, {0.25, "Return"}, {0.8, "67.63 CR"}}}},
     {{0, 4}}},
    // Lines set apart by more than half their height: an undated entry whose
    // code and text run into one segment still belongs to the headed table,
    // and a box after a blank line does not.
    {"UndatedEntryLineUnderHeadings",
     {{0.100, {{0.05, "Date"}, {0.2, "Details"}, {0.6, "Paid out"}, {0.8, "Balance"}}},
      {0.116, {{0.05, "01 Mar"}, {0.2, "GAS BOARD"}, {0.6, "12.00"}, {0.8, "88.00"}}},
      {0.132, {{0.2, "TFR 001122 87654321"}}},
      {0.148, {{0.2, "RENT ACCOUNT"}, {0.6, "50.00"}}},
      {0.164, {{0.05, "02 Mar"}, {0.2, "SHOP"}, {0.6, "5.00"}, {0.8, "33.00"}}},
      {0.190, {{0.2, "Summary"}}},
      {0.206, {{0.2, "Money out"}, {0.6, "67.00"}}},
      {0.222, {{0.2, "Money in"}, {0.6, "0.00"}}}},
     {{0, 5}, {6, 8}}},
    // Entries set a line apart; an undated entry after a dated one wraps its
    // description, its amounts on the last line, close under the first.
    {"UndatedEntryWrappedUnderADatedRow",
     {{0.100, {{0.05, "Date"}, {0.2, "Description"}, {0.6, "Paid out"}, {0.8, "Balance"}}},
      {0.1205, {{0.05, "30 Jan"}, {0.2, "CARD PAYMENT TO CO-OP"}, {0.6, "88.98"}, {0.8, "852.39"}}},
      {0.141, {{0.05, "31 Jan"}, {0.2, "ATM WITHDRAWAL BATH"}, {0.6, "50.00"}, {0.8, "802.39"}}},
      {0.1615, {{0.2, "ATM WITHDRAWAL NORWICH"}}},
      {0.1745, {{0.2, "31JAN"}, {0.6, "50.00"}, {0.8, "752.39"}}},
      {0.195, {{0.2, "ASDA SUPERSTORE"}, {0.6, "73.13"}, {0.8, "679.26"}}}},
     {{0, 6}}},
    {"RepeatedHeaderKeepsAHeadedTableWhole",
     {{0.100, {{0.05, "Description"}, {0.5, "Paid out"}, {0.7, "Balance"}}},
      {0.120, {{0.05, "Salary"}, {0.5, "2,000.00"}, {0.7, "2,100.00"}}},
      {0.140, {{0.05, "Description"}, {0.5, "Paid out"}, {0.7, "Balance"}}},
      {0.160, {{0.05, "Books"}, {0.5, "7.00"}, {0.7, "2,093.00"}}}},
     {{0, 4}}},
};

void PrintTo(const RegionCase& regionCase, std::ostream* out) {
    *out << regionCase.name;
}

class TableRegions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(TableRegions, FollowWrappedLinesAndColumnHeaders) {
    FragmentBuilder page;
    for (const auto& [y, cells] : GetParam().rows)
        page.row(y, cells);
    EXPECT_EQ(GridBuilder::tableRegions(rowsOf(page), {}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Statements, TableRegions, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridBuilder, AnUndatedEntryLineStaysInItsTableByItsRuleOnly) {
    const std::pair<std::string_view, Rule> byRule[] = {
        {"UndatedEntryLineUnderHeadings", Rule::entryLinesUnderHeadings},
        {"UndatedEntryWrappedUnderADatedRow", Rule::undatedEntryUnderDatedRow}};
    for (const auto& [name, rule] : byRule) {
        SCOPED_TRACE(name);
        const auto found =
            std::find_if(std::begin(kRegionCases), std::end(kRegionCases),
                         [&, name = name](const RegionCase& c) { return c.name == name; });
        ASSERT_NE(found, std::end(kRegionCases));
        FragmentBuilder page;
        for (const auto& [y, cells] : found->rows)
            page.row(y, cells);
        RuleSwitch::withRulesOff({rule}, [&] {
            EXPECT_NE(GridBuilder::tableRegions(rowsOf(page), {}), found->expected);
        });
    }
}

// A summary box whose first cell spans the date and description columns must
// not merge them in the transaction table below it.
TEST(GridBuilder, SummaryBoxAboveTheHeaderLeavesDateAndDescriptionApart) {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Balance on 1 June 2023"}, {0.5, "3,579.07"}, {0.7, "8,711.88"}})
        .row(0.12, {{0.05, "Payments out"}, {0.5, "8,602.77"}, {0.7, "3,688.18"}})
        .row(0.145, {{0.03, "Your transactions"}})
        .table(0.165, 0.02, {0.05, 0.15, 0.5, 0.7},
               {{"Date", "Description", "Paid out", "Balance"},
                {"01 Jun 2023", "Coffee shop", "3.50", "96.50"},
                {"", "Corner shop", "2.50", "94.00"},
                {"", "Bakery", "1.50", "92.50"},
                {"02 Jun 2023", "Books", "12.00", "80.50"},
                {"", "Cinema", "9.00", "71.50"}});
    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_FALSE(tables.empty());
    const auto grid = tables.back().textGrid();
    EXPECT_EQ(grid.front(),
              (std::vector<std::string>{"Date", "Description", "Paid out", "Balance"}));
    EXPECT_EQ(grid[1], (std::vector<std::string>{"01 Jun 2023", "Coffee shop", "3.50", "96.50"}));
    EXPECT_EQ(grid[2], (std::vector<std::string>{"", "Corner shop", "2.50", "94.00"}));
}

// A card's charges, each with a second line under its description, and the
// card member's name and card between them, set from the end of the date
// column across into the description's. Lines of one run of text outnumber
// the charges, yet the charges' lines set the columns: every date keeps a cell
// of its own.
TEST(GridBuilder, LinesOfOneRunOfTextDoNotSetTheColumns) {
    FragmentBuilder page;
    double y = 0.1;
    const auto charge = [&](const std::string& date, const std::string& description,
                            const std::string& second, const std::string& place) {
        page.row(y, {{0.08, date}, {0.165, description}, {0.49, place}, {0.86, "$9.74"}});
        page.row(y + 0.013, {{0.165, second}});
        y += 0.03;
    };
    charge("02/12/25", "AplPay PRET COFF", "squareup.com/receipts", "INVERNE");
    charge("02/12/25", "TST* CHIANG MAI THAI", "RESTAURANT", "PLOCKTO");
    charge("02/13/25", "KINDLE SVCS*C832E77T1", "DIGITAL", "SEATTLE");
    page.row(y, {{0.125, "SAMUEL T ORCHARD"}}).row(y + 0.013, {{0.125, "Card Ending 5-38810"}});
    y += 0.03;
    charge("02/14/25", "AMAZON.COM", "MERCHANDISE", "SEATTLE");
    charge("02/15/25", "AplPay SUSHI NOW", "510-772-9288", "NOTTING");
    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    int dated = 0;
    for (const auto& row : tables.front().textGrid()) {
        if (row.empty() || row.front().find("/25") == std::string::npos)
            continue;
        ++dated;
        EXPECT_EQ(row.front().size(), 8u) << row.front();
    }
    EXPECT_EQ(dated, 5);
}

// A section heading across the columns under the column names opens the body:
// it is no second header line, nor a line of the column names wrapped, however
// close under them it is set.
TEST(GridBuilder, SectionHeadingUnderTheColumnNamesIsNoHeaderLine) {
    for (const double headingTop : {0.12, 0.112}) {
        SCOPED_TRACE(headingTop);
        FragmentBuilder page;
        page.row(0.10, {{0.05, "Date"}, {0.2, "Description"}, {0.8, "Amount"}})
            .row(headingTop, {{0.05, "PAYMENTS AND OTHER CREDITS"}})
            .row(0.14, {{0.05, "06/22"}, {0.2, "Online payment"}, {0.8, "1,001.92 CR"}})
            .row(0.16, {{0.05, "06/27"}, {0.2, "Return"}, {0.8, "67.63 CR"}})
            .row(0.18, {{0.05, "06/28"}, {0.2, "Return"}, {0.8, "32.39 CR"}})
            .row(0.20, {{0.05, "07/03"}, {0.2, "Return"}, {0.8, "81.35 CR"}});
        const auto tables = GridBuilder{}.buildTables(page, 0);
        ASSERT_EQ(tables.size(), 1u);
        const auto grid = tables[0].textGrid();
        EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Description", "Amount"}));
        // Kept whole as a body row, not split over the columns its words fall in.
        ASSERT_GE(grid.size(), 2u);
        EXPECT_EQ(grid[1], (std::vector<std::string>{"PAYMENTS AND OTHER CREDITS", "", ""}));
    }
}

// A dated brought-forward line under the column names ends them, though it
// holds one figure among three pieces: the next entry's first line, set
// without a figure above its amount line, is a body line under Description.
TEST(GridBuilder, ADatedLineWithAFigureEndsTheColumnNames) {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Date"}, {0.2, "Description"}, {0.6, "Paid out"}, {0.8, "Balance"}})
        .row(0.12, {{0.05, "01 Sep"}, {0.2, "BALANCE BROUGHT FORWARD"}, {0.8, "3,298.05"}})
        .row(0.14, {{0.2, "CARD PAYMENT TO WHSMITH"}})
        .row(0.153, {{0.2, "01SEP 21:55"}, {0.6, "65.41"}, {0.8, "3,232.64"}})
        .row(0.173, {{0.05, "03 Sep"}, {0.2, "ATM WITHDRAWAL"}, {0.6, "60.00"}, {0.8, "3,172.64"}})
        .row(0.193, {{0.05, "04 Sep"}, {0.2, "DIRECT DEBIT"}, {0.6, "11.01"}, {0.8, "3,161.63"}})
        .row(0.213, {{0.05, "05 Sep"}, {0.2, "ARGOS LTD"}, {0.6, "55.61"}, {0.8, "3,106.02"}});
    const GridBuilder::Options options;
    auto rows = GridBuilder::textRows(page.fragments(), options);
    EXPECT_EQ(GridBuilder::headerLineCount(rows), 1);
    const auto table = GridBuilder::buildRegionTable(std::move(rows), 0, options);
    ASSERT_TRUE(table.has_value());
    const auto grid = table->textGrid();
    ASSERT_EQ(grid[0], (std::vector<std::string>{"Date", "Description", "Paid out", "Balance"}));
    const auto line = std::find_if(grid.begin(), grid.end(), [](const auto& row) {
        return std::find(row.begin(), row.end(), "CARD PAYMENT TO WHSMITH") != row.end();
    });
    ASSERT_NE(line, grid.end()) << ::testing::PrintToString(grid);
    EXPECT_EQ((*line)[0], "");
    EXPECT_EQ((*line)[1], "CARD PAYMENT TO WHSMITH");
}

// A page opens with an undated entry (its day began on the page before),
// its first line without a figure: under column names set in bold, that line
// in regular face is the body's first line, not a second line of names.
TEST(GridBuilder, ARegularLineEndsBoldColumnNames) {
    FragmentBuilder page;
    page.row(0.10, {{0.05, "Date"}, {0.2, "Description"}, {0.6, "Paid out"}, {0.8, "Balance"}})
        .row(0.12, {{0.2, "CARD PAYMENT TO RAILWAY"}})
        .row(0.133, {{0.2, "TICKETS ONLINE BOOKING"}, {0.6, "34.38"}, {0.8, "1,721.90"}})
        .row(0.153, {{0.05, "18 Mar"}, {0.2, "CORNER CAFE"}, {0.6, "7.00"}, {0.8, "1,714.90"}})
        .row(0.173, {{0.05, "20 Mar"}, {0.2, "LUMEN BOOKS"}, {0.6, "21.00"}, {0.8, "1,693.90"}});
    const GridBuilder::Options options;
    const auto unstyled = GridBuilder::textRows(page.fragments(), options);
    std::vector<TextFragment> styled = page.fragments();
    for (auto& fragment : styled)
        fragment.style = TextStyle{fragment.bbox().y < 0.11, 9};
    auto rows = GridBuilder::textRows(styled, options);
    EXPECT_EQ(GridBuilder::headerLineCount(unstyled), 2) << "no face known: a second name line";
    RuleSwitch::withRulesOff({Rule::regularLineEndsBoldHeader},
                             [&] { EXPECT_EQ(GridBuilder::headerLineCount(rows), 2); });
    EXPECT_EQ(GridBuilder::headerLineCount(rows), 1);
    const auto table = GridBuilder::buildRegionTable(std::move(rows), 0, options);
    ASSERT_TRUE(table.has_value());
    const auto grid = table->textGrid();
    ASSERT_GE(grid.size(), 2u);
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Description", "Paid out", "Balance"}));
    EXPECT_EQ(grid[1][0], "");
    EXPECT_EQ(grid[1][1].rfind("CARD PAYMENT TO RAILWAY", 0), 0u) << grid[1][1];
}

TEST(GridBuilder, LargeGapSplitsRegions) {
    FragmentBuilder page;
    page.row(0.1, {{0.05, "a"}, {0.3, "1"}})
        .row(0.12, {{0.05, "b"}, {0.3, "2"}})
        .row(0.2, {{0.05, "c"}, {0.3, "3"}});
    using Region = GridBuilder::Region;
    EXPECT_EQ(GridBuilder::tableRegions(rowsOf(page), {}), (std::vector<Region>{{0, 2}}));
}

TEST(GridBuilder, ShortRegionsSurviveOnlyWhenLongestOrCloseToTheNext) {
    const auto twoRows = [](FragmentBuilder& page, double top, std::string tag) {
        page.row(top, {{0.05, tag + "1"}, {0.4, "1.00"}})
            .row(top + 0.02, {{0.05, tag + "2"}, {0.4, "2.00"}});
    };
    FragmentBuilder page;
    twoRows(page, 0.1, "a");
    twoRows(page, 0.3, "b");
    auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[0][0], "a1");

    // A third region starting closer than three row heights below the second keeps
    // it; a heading line between them ends the second region.
    page.at(0.05, 0.335, "Heading");
    twoRows(page, 0.35, "c");
    tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].textGrid()[0][0], "b1");
}

TEST(GridBuilder, LargestTableHasTheMostCells) {
    FragmentBuilder page;
    page.table(0.1, 0.02, {0.05, 0.3, 0.55, 0.8},
               {{"a", "1", "2", "3"}, {"b", "4", "5", "6"}, {"c", "7", "8", "9"}});
    page.table(0.5, 0.02, {0.05, 0.3, 0.55},
               {{"d", "1", "2"}, {"e", "3", "4"}, {"f", "5", "6"}, {"g", "7", "8"}});
    const auto largest = GridBuilder{}.buildLargestTable(page, 0);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->textGrid()[0][0], "a");
    EXPECT_FALSE(GridBuilder{}.buildLargestTable({}, 0));
}

TEST(GridBuilder, CloseColumnsMergeUnlessARowUsesBoth) {
    // Columns 0.04 apart, both filled in every row: kept apart.
    FragmentBuilder apart;
    apart.table(0.1, 0.02, {0.05, 0.3, 0.376},
                {{"a", "12.00", "x"}, {"b", "13.00", "y"}, {"c", "14.00", "z"}});
    auto tables = GridBuilder{}.buildTables(apart, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].columnCount(), 3);

    // The same two columns never used together in one row: merged into one.
    FragmentBuilder alternating;
    alternating.table(0.1, 0.02, {0.05, 0.3, 0.376, 0.6},
                      {{"a", "12.00", "", "1"},
                       {"b", "", "x", "2"},
                       {"c", "14.00", "", "3"},
                       {"d", "", "y", "4"}});
    tables = GridBuilder{}.buildTables(alternating, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(),
              (Grid{{"a", "12.00", "1"}, {"b", "x", "2"}, {"c", "14.00", "3"}, {"d", "y", "4"}}));
}

TEST(GridBuilder, RegionWithOneFilledColumnIsNoTable) {
    FragmentBuilder page;
    page.table(0.1, 0.02, {0.05, 0.3, 0.6},
               {{"a", "1", ""}, {"b", "", ""}, {"c", "", "2"}, {"d", "", ""}, {"e", "3", "4"}});
    EXPECT_TRUE(GridBuilder{}.buildTables(page, 0).empty());
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The column index must pick exactly the column the plain scan picks,
// including ties (leftmost), zero-width columns and boxes that overlap none.
TEST(GridBuilder, ColumnIndexAgreesWithThePlainScan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 200; ++round) {
        std::vector<ClosedRange> extents;
        const int count = 1 + static_cast<int>(unit(random) * 30);
        for (int i = 0; i < count; ++i) {
            const double x = std::round(unit(random) * 200) / 200;
            const double width = round % 3 == 0 ? 0 : std::round(unit(random) * 10) / 400;
            extents.push_back({x, x + width});
        }
        const auto columns = GridBuilder::mergeIntervals(extents);
        const GridBuilder::ColumnIndex index(columns);
        for (int probe = 0; probe < 50; ++probe) {
            const double x = std::round(unit(random) * 220) / 200 - 0.05;
            const double width = std::round(unit(random) * 40) / 200;
            const BoundingBox box{x, 0.5, width, 0.01};
            ASSERT_EQ(index.bestColumn(box), GridBuilder::bestColumn(box, columns))
                << "round " << round << " box " << x << "+" << width;
        }
    }
}

TEST(GridBuilder, ManyCloseColumnsMergeIntoOne) {
    // Each row has a label and one figure at its own x: hundreds of column
    // intervals that no row keeps apart all merge into one column.
    std::vector<TextFragment> fragments;
    for (int r = 0; r < 600; ++r) {
        const double y = 0.05 + 0.0015 * r;
        fragments.push_back(word("ab", 0.0, y, 0.01, 0.001));
        fragments.push_back(word("12", 0.05 + 0.9 * r / 600.0, y, 0.0001, 0.001));
    }
    const auto tables = GridBuilder{}.buildTables(fragments, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].columnCount(), 2);
    EXPECT_EQ(tables[0].rowCount(), 600);
}

} // namespace
} // namespace vx
