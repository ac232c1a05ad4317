#include "grid/GridBuilder.h"

#include <gtest/gtest.h>

#include "FragmentBuilder.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

// Justified running text whose wide word spacing cuts every line into two
// segments at the same place, so the lines could pass for a two-column table.
void paragraph(FragmentBuilder& page, double top, int lines, double step = 0) {
    for (int i = 0; i < lines; ++i) {
        const double y = top + 0.015 * i;
        const double shift = step * i;
        page.at(0.1 + shift, y, "lorem ipsum dolor amets conse adipi");
        page.at(0.4 + shift, y, "seddo eiusm tempo incid utlab dolor");
    }
}

FragmentBuilder smallTable(double top) {
    FragmentBuilder page;
    page.table(top, 0.02, {0.1, 0.4, 0.7},
               {{"Date", "Details", "Amount"},
                {"01/02", "Coffee", "3.50"},
                {"02/02", "Rent", "850.00"},
                {"03/02", "Books", "12.00"}});
    return page;
}

TEST(ProseBlocks, ParagraphsAreNotTakenForTables) {
    FragmentBuilder page = smallTable(0.4);
    paragraph(page, 0.1, 3);
    paragraph(page, 0.2, 3);

    GridBuilder withoutExclusion;
    withoutExclusion.options.excludeProseBlocks = false;
    EXPECT_EQ(withoutExclusion.buildTables(page, 0).size(), 3u);

    const auto tables = GridBuilder{}.buildTables(page, 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[1], (std::vector<std::string>{"01/02", "Coffee", "3.50"}));
}

TEST(ProseBlocks, ShortLastLineGoesWithItsParagraph) {
    FragmentBuilder page;
    paragraph(page, 0.1, 4);
    page.at(0.1, 0.16, "finis sunt").at(0.4, 0.16, "et cetera");
    const auto kept = GridBuilder::removeProseFragments(page, {});
    EXPECT_TRUE(kept.empty());
}

TEST(ProseBlocks, WhatIsNotAParagraphStays) {
    // Two lines are too few.
    FragmentBuilder twoLines;
    paragraph(twoLines, 0.1, 2);
    EXPECT_EQ(GridBuilder::removeProseFragments(twoLines, {}).size(), twoLines.fragments().size());

    // Left edges stepping by 0.02 from line to line never align.
    FragmentBuilder stepped;
    paragraph(stepped, 0.1, 4, 0.02);
    EXPECT_EQ(GridBuilder::removeProseFragments(stepped, {}).size(), stepped.fragments().size());

    // Lines where one word in five bears a digit are figures, not prose.
    FragmentBuilder figures;
    for (int i = 0; i < 4; ++i)
        figures.at(0.1, 0.1 + 0.015 * i, "paid 12 lorem 7 dolor amets conse")
            .at(0.4, 0.1 + 0.015 * i, "sedo 4 eiusm 9 incid utlab dolor");
    EXPECT_EQ(GridBuilder::removeProseFragments(figures, {}).size(), figures.fragments().size());
}

// Date, description and amount; in two rows the description runs up to the
// amount, closer than the cell gap.
FragmentBuilder touchingColumns() {
    FragmentBuilder page;
    const std::vector<std::pair<std::string, double>> rows{
        {"Coffee", 0.2}, {"Groceries at the market", 0.285},
        {"Rent", 0.2},   {"Insurance premium for May", 0.285},
        {"Books", 0.2},  {"Fuel", 0.2}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double y = 0.1 + 0.02 * static_cast<double>(i);
        page.at(0.05, y, "01/02");
        page.box(rows[i].first, 0.15, y, rows[i].second, 0.01);
        page.at(0.45, y, "12.50");
    }
    return page;
}

TEST(Rivers, ColumnsTouchingInSomeRowsAreSplitAtTheRiver) {
    GridBuilder withoutRivers;
    withoutRivers.options.splitAtRivers = false;
    auto tables = withoutRivers.buildTables(touchingColumns(), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid()[1][1], "Groceries at the market 12.50");

    tables = GridBuilder{}.buildTables(touchingColumns(), 0);
    ASSERT_EQ(tables.size(), 1u);
    for (const auto& row : tables[0].textGrid()) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[2], "12.50");
    }
    EXPECT_EQ(tables[0].textGrid()[3][1], "Insurance premium for May");
}

TEST(Rivers, FewRowsOrSingleCutsAreLeftAlone) {
    // Four rows are never split.
    auto rows = GridBuilder::textRows(touchingColumns(), {});
    rows.resize(4);
    const auto four = GridBuilder::splitAtRivers(rows, {});
    EXPECT_EQ(four, rows);

    // A river that would cut a segment in only one row is rejected.
    FragmentBuilder oneCut = touchingColumns();
    auto all = GridBuilder::textRows(oneCut, {});
    all.erase(all.begin() + 3);
    EXPECT_EQ(GridBuilder::splitAtRivers(all, {}), all);
}

// A statement whose only dated row sets its date so close to the description
// that the two form one segment.
FragmentBuilder oneDatedRow(bool withHeader) {
    FragmentBuilder page;
    if (withHeader)
        page.row(0.08,
                 {{0.1, "Date"}, {0.18, "Description"}, {0.55, "Paid out"}, {0.75, "Balance"}});
    const std::vector<std::string> descriptions{"Direct debit gym", "Card payment to",
                                                "Refund co-op group", "Asda superstore"};
    for (std::size_t i = 0; i < descriptions.size(); ++i)
        page.row(0.1 + 0.02 * static_cast<double>(i),
                 {{0.18, descriptions[i]}, {0.55, "12.00"}, {0.75, "100.00"}});
    page.row(0.18,
             {{0.1, "30 Jun 2023"}, {0.18, "ATM withdrawal"}, {0.55, "20.00"}, {0.75, "80.00"}})
        .row(0.20, {{0.18, "Salary"}, {0.55, "5.00"}, {0.75, "75.00"}});
    return page;
}

TEST(Rivers, AHeaderNamingBothSidesLetsOneTouchingRowSplit) {
    const auto tables = GridBuilder{}.buildTables(oneDatedRow(true), 0);
    ASSERT_EQ(tables.size(), 1u);
    const auto grid = tables[0].textGrid();
    EXPECT_EQ(grid.front(),
              (std::vector<std::string>{"Date", "Description", "Paid out", "Balance"}));
    EXPECT_EQ(grid[5],
              (std::vector<std::string>{"30 Jun 2023", "ATM withdrawal", "20.00", "80.00"}));

    // Without the header one touching row proves nothing.
    const auto rows = GridBuilder::textRows(oneDatedRow(false), {});
    EXPECT_EQ(GridBuilder::splitAtRivers(rows, {}), rows);
}

TEST(Rivers, NarrowOpenRunsAreNoCandidates) {
    // Five rows whose two words in one segment leave 0.006 of white between
    // them in every row: too narrow for a river. At 0.01 it splits.
    const auto rowsWithGap = [](double gap) {
        FragmentBuilder page;
        for (int i = 0; i < 5; ++i)
            page.box("left", 0.1, 0.1 + 0.02 * i, 0.1, 0.01)
                .box("right", 0.2 + gap, 0.1 + 0.02 * i, 0.1, 0.01)
                .box("far", 0.6, 0.1 + 0.02 * i, 0.1, 0.01);
        return GridBuilder::textRows(page, {});
    };
    const auto narrow = rowsWithGap(0.006);
    EXPECT_EQ(narrow.front().size(), 2u);
    EXPECT_EQ(GridBuilder::splitAtRivers(narrow, {}), narrow);
    const auto wide = GridBuilder::splitAtRivers(rowsWithGap(0.0105), {});
    for (const auto& row : wide)
        EXPECT_EQ(row.size(), 3u);
}

TEST(Rivers, OpenBinsMayBeCrossedByOneRowInTwenty) {
    // Rows of one segment "left right" with 0.01 of white between the words,
    // and some rows whose single wide word lies across that white.
    const auto rows = [](int plain, int crossing) {
        FragmentBuilder page;
        for (int i = 0; i < plain + crossing; ++i) {
            const double y = 0.1 + 0.015 * i;
            if (i < crossing) {
                page.box("across", 0.1, y, 0.2, 0.01);
            } else {
                page.box("left", 0.1, y, 0.1, 0.01).box("right", 0.21, y, 0.09, 0.01);
            }
            page.box("far", 0.6, y, 0.05, 0.01);
        }
        return GridBuilder::splitAtRivers(GridBuilder::textRows(page, {}), {});
    };
    // 40 rows: two crossing rows leave the white open, three close it.
    auto split = rows(38, 2);
    EXPECT_EQ(split[0].size(), 2u); // the wide word stays whole
    EXPECT_EQ(split[39].size(), 3u);
    EXPECT_EQ(rows(37, 3)[39].size(), 2u);
    // 19 rows: any crossing row closes it.
    EXPECT_EQ(rows(18, 1)[18].size(), 2u);
    EXPECT_EQ(rows(19, 0)[18].size(), 3u);
}

TEST(Rivers, MostlyAligned) {
    EXPECT_TRUE(GridBuilder::mostlyAligned({0.1, 0.1, 0.105, 0.11, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}));
    EXPECT_FALSE(GridBuilder::mostlyAligned({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.3, 0.4}));
}

} // namespace
} // namespace vx
