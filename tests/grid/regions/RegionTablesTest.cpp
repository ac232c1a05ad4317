#include "grid/RegionTables.h"

#include <gtest/gtest.h>

#include <ostream>

#include "../TwoUpSheet.h"
#include "core/RuleCatalogue.h"
#include "core/RuleSwitch.h"
#include "grid/GridBuilder.h"
#include "grid/RegionPreparation.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using namespace RegionTables;
using testing::FragmentBuilder;
using testing::tableOf;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

std::string describe(const std::vector<Trace>& traces) {
    std::string text;
    for (const auto& trace : traces) {
        text += "region " + std::to_string(trace.region) + " picked " + trace.picked + ":";
        for (const auto& candidate : trace.candidates) {
            text += " " + candidate.name + "=" + std::to_string(candidate.value) + " (lost " +
                    std::to_string(candidate.lost) + ", conflated " +
                    std::to_string(candidate.conflated) + ", tables";
            for (const auto& table : candidate.tables)
                text += " " + std::to_string(table.rowCount()) + "x" +
                        std::to_string(table.columnCount());
            text += ")";
        }
        text += "\n";
    }
    return text;
}

// Runs regionTables with the page grid builder and collects the traces.
struct Outcome {
    std::optional<Result> result;
    std::vector<Trace> traces;
};

Outcome runWithBuilder(std::vector<Region> regions, const std::vector<TextFragment>& fragments,
                       bool trustRegionBoxes, std::optional<std::string_view> preference = {}) {
    const GridBuilder builder;
    Outcome run;
    run.result = regionTables(
        std::move(regions), fragments, 0, trustRegionBoxes, std::nullopt, preference, 1.0,
        [&](const std::vector<TextFragment>& words) {
            return builder.buildPageTables(words, 0, {});
        },
        [&](const Trace& trace) { run.traces.push_back(trace); });
    return run;
}

// The cells of a table the recogniser read: one box per (row, column) from
// the column edges and row edges given.
std::vector<VisionCell> cellGrid(const std::vector<double>& xs, const std::vector<double>& ys,
                                 int firstRow = 0) {
    std::vector<VisionCell> cells;
    for (std::size_t r = 0; r + 1 < ys.size(); ++r)
        for (std::size_t c = 0; c + 1 < xs.size(); ++c)
            cells.push_back({firstRow + static_cast<int>(r),
                             static_cast<int>(c),
                             {xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]}});
    return cells;
}

// A statement of a header and four transactions; rows 0.02 apart from 0.105.
struct Statement {
    std::vector<std::vector<TextFragment>> lines;
    std::vector<TextFragment> all;

    explicit Statement(double amountX) {
        lines.push_back({word("Date", 0.12, 0.105, 0.03), word("Description", 0.2, 0.105, 0.07),
                         word("Balance", amountX, 0.105, 0.05)});
        const std::vector<std::string> amounts{"12.50", "1,200.00", "3.10", "48.00"};
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            const double y = 0.125 + 0.02 * static_cast<double>(i);
            lines.push_back({word("0" + std::to_string(i + 1) + "/02", 0.12, y, 0.03),
                             word("Card", 0.2, y, 0.03), word(amounts[i], amountX, y, 0.04)});
        }
        for (const auto& line : lines)
            all.insert(all.end(), line.begin(), line.end());
    }

    // The recogniser's own table of lines [first, last), one word per cell of
    // the given columns (0 date, 1 description, 2 amount).
    ExtractedTable recognised(std::size_t first, std::size_t last,
                              const std::vector<std::size_t>& columns) const {
        std::vector<std::vector<std::vector<TextFragment>>> cells;
        for (std::size_t r = first; r < last; ++r) {
            auto& row = cells.emplace_back();
            for (const auto column : columns)
                row.push_back({lines[r][column]});
        }
        return tableOf(cells);
    }
};

TEST(RegionTables, NoRegionsOrNoWordsGiveNothing) {
    const Statement statement(0.4);
    EXPECT_FALSE(runWithBuilder({}, statement.all, true).result);
    Region elsewhere;
    elsewhere.table = tableOf({{{word("x", 0.8, 0.8, 0.01)}}});
    elsewhere.table.bbox = BoundingBox{0.7, 0.7, 0.1, 0.1};
    const Outcome run = runWithBuilder({elsewhere}, statement.all, true);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(run.traces.empty());
}

// One table reported as two regions, stacked 0.01 apart: put back together,
// the builder's whole table wins over the recogniser's grid, which lost the
// last amount.
TEST(RegionTables, StackedRegionsYieldOneTableOfAllRows) {
    const Statement statement(0.4);
    const std::vector<double> xs{0.1, 0.18, 0.38, 0.5};
    Region upper;
    upper.table = statement.recognised(0, 3, {0, 1, 2});
    upper.table.bbox = BoundingBox{0.1, 0.1, 0.4, 0.055};
    upper.cells = cellGrid(xs, {0.1, 0.12, 0.14, 0.155});
    Region lower;
    lower.table = statement.recognised(3, 5, {0, 1, 2});
    lower.table.rows[1][2] = emptyCell();
    lower.table.bbox = BoundingBox{0.1, 0.165, 0.4, 0.035};
    lower.cells = cellGrid(xs, {0.165, 0.18, 0.2});

    const Outcome run = runWithBuilder({lower, upper}, statement.all, true);
    ASSERT_TRUE(run.result) << describe(run.traces);
    ASSERT_EQ(run.result->picks.size(), 1u) << describe(run.traces);
    EXPECT_EQ(run.result->picks[0].candidate, "builder") << describe(run.traces);
    ASSERT_EQ(run.result->tables.size(), 1u);
    EXPECT_EQ(run.result->tables[0].textGrid(), (Grid{{"Date", "Description", "Balance"},
                                                      {"01/02", "Card", "12.50"},
                                                      {"02/02", "Card", "1,200.00"},
                                                      {"03/02", "Card", "3.10"},
                                                      {"04/02", "Card", "48.00"}}));
    ASSERT_EQ(run.traces.size(), 1u);
    const Trace& trace = run.traces[0];
    EXPECT_NEAR(trace.box.y, 0.1, 1e-12);
    EXPECT_NEAR(trace.box.maxY(), 0.2, 1e-12);
    ASSERT_GE(trace.candidates.size(), 3u) << describe(run.traces);
    EXPECT_EQ(trace.candidates[1].name, "vision-refilled");
    EXPECT_EQ(trace.candidates[1].value, trace.candidates[0].value) << describe(run.traces);
    EXPECT_EQ(trace.candidates[2].name, "vision-raw");
    EXPECT_EQ(trace.candidates[2].value, trace.candidates[0].value - 1) << describe(run.traces);
}

// On a PDF page the recogniser's region stops short of the money column on
// its right. The box grows over it, and the builder's three columns beat the
// recogniser's two, which lose every amount.
TEST(RegionTables, OverhangingMoneyColumnJoinsTheTable) {
    const Statement statement(0.56);
    Region region;
    region.table = statement.recognised(0, 5, {0, 1});
    region.table.bbox = BoundingBox{0.1, 0.1, 0.4, 0.1};
    region.cells = cellGrid({0.1, 0.18, 0.5}, {0.1, 0.12, 0.14, 0.16, 0.18, 0.2});

    const Outcome run = runWithBuilder({region}, statement.all, false);
    ASSERT_TRUE(run.result) << describe(run.traces);
    ASSERT_EQ(run.result->picks.size(), 1u);
    EXPECT_EQ(run.result->picks[0].candidate, "builder") << describe(run.traces);
    ASSERT_EQ(run.result->tables.size(), 1u);
    ASSERT_EQ(run.result->tables[0].columnCount(), 3) << describe(run.traces);
    EXPECT_EQ(run.result->tables[0].rows[4][2].text, "48.00");
    const Trace& trace = run.traces.at(0);
    EXPECT_NEAR(trace.box.maxX(), 0.61, 1e-12);
    ASSERT_GE(trace.candidates.size(), 2u);
    EXPECT_EQ(trace.candidates[1].name, "vision-refilled");
    EXPECT_EQ(trace.candidates[1].lost, 4) << describe(run.traces);

    // Without the rule the column stays outside and no table holds the amounts.
    const Outcome narrow = RuleSwitch::withRulesOff(RuleSet{Rule::regionWideColumn}, [&] {
        return runWithBuilder({region}, statement.all, false);
    });
    ASSERT_TRUE(narrow.result) << describe(narrow.traces);
    EXPECT_NEAR(narrow.traces.at(0).box.maxX(), 0.5, 1e-12);
    for (const auto& table : narrow.result->tables)
        EXPECT_EQ(table.columnCount(), 2);
}

// A frame ruled round the whole page is a region too, and it holds the
// table's own region: the frame's reading leaves the table's words to the
// table's region, so each row comes out once.
TEST(RegionTables, AFrameRoundTheTableReadsItsRowsOnce) {
    const Statement statement(0.4);
    std::vector<TextFragment> page = statement.all;
    page.push_back(word("Statement", 0.12, 0.05, 0.08));
    page.push_back(word("Period", 0.3, 0.05, 0.06));
    Region frame;
    frame.table = tableOf({{{page.back()}}});
    frame.table.bbox = BoundingBox{0.02, 0.02, 0.96, 0.96};
    Region table;
    table.table = statement.recognised(0, 5, {0, 1, 2});
    table.table.bbox = BoundingBox{0.1, 0.1, 0.4, 0.1};
    table.cells = cellGrid({0.1, 0.18, 0.38, 0.5}, {0.1, 0.115, 0.135, 0.155, 0.175, 0.2});
    const auto readings = [&] {
        const Outcome run = runWithBuilder({frame, table}, page, false);
        int count = 0;
        for (const auto& read : run.result ? run.result->tables : std::vector<ExtractedTable>{})
            for (const auto& row : read.rows)
                for (const auto& cell : row)
                    count += cell.text == "1,200.00" ? 1 : 0;
        return count;
    };
    EXPECT_EQ(readings(), 1);
    EXPECT_EQ(RuleSwitch::withRulesOff(RuleSet{Rule::heldRegionWords}, readings), 2);
}

// A fake builder and a one-cell recogniser grid, for the pick rules.
struct FakeRegion {
    TextFragment date = word("01/02", 0.12, 0.105, 0.03);
    TextFragment amount = word("12.50", 0.3, 0.105, 0.04);
    TextFragment date2 = word("02/02", 0.12, 0.125, 0.03);
    TextFragment amount2 = word("3.00", 0.3, 0.125, 0.04);
    Region region;

    FakeRegion() {
        region.table = tableOf({{{date}, {amount}}, {{date2}, {amount2}}});
        region.table.bbox = BoundingBox{0.1, 0.1, 0.3, 0.04};
        region.cells = cellGrid({0.1, 0.2, 0.4}, {0.1, 0.12, 0.14});
    }
    std::vector<TextFragment> words() const { return {date, amount, date2, amount2}; }

    Outcome run(std::vector<ExtractedTable> builderTables,
                std::optional<std::string_view> preference, bool trustRegionBoxes = true) const {
        Outcome run;
        run.result = regionTables(
            {region}, words(), 3, trustRegionBoxes, std::nullopt, preference, 1.0,
            [&](const std::vector<TextFragment>&) { return builderTables; },
            [&](const Trace& trace) { run.traces.push_back(trace); });
        return run;
    }
};

std::vector<std::string> names(const Trace& trace) {
    std::vector<std::string> result;
    for (const auto& candidate : trace.candidates)
        result.push_back(candidate.name);
    return result;
}

// A landscape sheet printed two-up, reported as one region over both halves:
// each recognised row would join a line of the left table to one of the
// right. The halves are read one after the other.
TEST(RegionTables, ARegionOverTwoTablesSideBySideIsReadHalfByHalf) {
    const std::vector<double> xs{0.03, 0.11, 0.27, 0.37, 0.45, 0.53, 0.69, 0.79};
    const auto sheet =
        testing::twoUpSheet({xs.begin(), xs.begin() + 4}, {xs.begin() + 4, xs.end()});
    Region region;
    region.cells = cellGrid({0.02, 0.1, 0.26, 0.36, 0.44, 0.52, 0.68, 0.78, 0.86},
                            {0.195, 0.225, 0.255, 0.285, 0.315, 0.345});
    // The recogniser's own reading: one row per line across the sheet.
    std::vector<std::vector<std::vector<TextFragment>>> cells(5);
    for (const auto& fragment : sheet.fragments()) {
        if (fragment.bbox().y < 0.195 || fragment.bbox().y > 0.345)
            continue;
        auto& line = cells[static_cast<std::size_t>((fragment.bbox().y - 0.195) / 0.03)];
        line.resize(xs.size());
        std::size_t column = 0;
        while (column + 1 < xs.size() && fragment.bbox().x >= xs[column + 1])
            ++column;
        line[column].push_back(fragment);
    }
    region.table = tableOf(cells);
    region.table.bbox = BoundingBox{0.02, 0.195, 0.84, 0.15};

    const Outcome run = runWithBuilder({region}, sheet.fragments(), false);
    ASSERT_TRUE(run.result) << describe(run.traces);
    ASSERT_EQ(run.result->tables.size(), 2u) << describe(run.traces);
    EXPECT_EQ(run.result->tables[0].textGrid(), testing::kTwoUpLeft);
    EXPECT_EQ(run.result->tables[1].textGrid(), testing::kTwoUpRight);
}

// A two-up sheet whose left page runs on below the end of the right one: the
// recogniser reports a region across both halves and one under it over the
// left half's last lines.
struct RunOnSheet {
    Grid left{{"Date", "Description", "Amount", "Balance"}};
    Grid right{{"Date", "Description", "Amount", "Balance"},
               {"08 Mar", "Bakery", "-4.00", "1,100.50"},
               {"09 Mar", "Refund", "20.00", "1,120.50"}};
    FragmentBuilder sheet;
    std::vector<Region> regions;

    RunOnSheet() {
        for (int day = 1; day <= 6; ++day)
            left.push_back({"0" + std::to_string(day) + " Mar", "Shop " + std::to_string(day),
                            "-1.00", std::to_string(1110 - day) + ".50"});
        sheet.table(0.2, 0.03, {0.03, 0.11, 0.3, 0.39}, left);
        sheet.table(0.2, 0.03, {0.53, 0.61, 0.8, 0.89}, right);
        regions = {regionOver(0.02, 0.195, 0.93, 0.09), regionOver(0.02, 0.285, 0.43, 0.12)};
    }
    static Region regionOver(double x, double y, double width, double height) {
        Region region;
        region.table = tableOf({{{}, {}}});
        region.table.bbox = BoundingBox{x, y, width, height};
        return region;
    }
    Outcome run() const { return runWithBuilder(regions, sheet.fragments(), true); }
};

// The lower region is read with the sheet's region: the left half is one
// table under its header line, before the right half.
TEST(RegionTables, TheRestOfTheLongerHalfIsReadWithItsHeaderLine) {
    const RunOnSheet sheet;
    const Outcome run = sheet.run();
    ASSERT_TRUE(run.result) << describe(run.traces);
    ASSERT_EQ(run.result->tables.size(), 2u) << describe(run.traces);
    EXPECT_EQ(run.result->tables[0].textGrid(), sheet.left);
    EXPECT_EQ(run.result->tables[1].textGrid(), sheet.right);

    // Without the region grown over the left half's table, the two-up step
    // still merges the lower region under the halves; without the step, the
    // sheet's region is read across and neither half is a table.
    const Outcome merged =
        RuleSwitch::withRulesOff(RuleSet{Rule::regionCoversPageTable}, [&] { return sheet.run(); });
    ASSERT_TRUE(merged.result);
    ASSERT_EQ(merged.result->tables.size(), 2u) << describe(merged.traces);
    EXPECT_EQ(merged.result->tables[0].textGrid(), sheet.left);
    EXPECT_EQ(merged.result->tables[1].textGrid(), sheet.right);
    const Outcome across =
        RuleSwitch::withRulesOff(RuleSet{Rule::sideBySideTables}, [&] { return sheet.run(); });
    ASSERT_TRUE(across.result);
    EXPECT_FALSE(across.result->tables.size() == 2u &&
                 across.result->tables[0].textGrid() == sheet.left)
        << describe(across.traces);
}

// Read region by region, a sheet's tables come in bands across it: the left
// half's upper table, the right half's, then the rest of the longer left half.
// Put half by half, the left half's two tables come before the right half's,
// as printed. A table across the cut, or one without a box, leaves the order.
TEST(RegionTables, TheRestOfTheLongerHalfComesBeforeTheOtherHalf) {
    const auto table = [](const std::string& name, double x, double y, double width) {
        ExtractedTable read = tableOf({{{word(name, x, y, 0.01)}}});
        read.bbox = BoundingBox{x, y, width, 0.09};
        return read;
    };
    const auto order = [](const std::vector<ExtractedTable>& tables) {
        std::vector<std::string> names;
        for (const auto& read : tables)
            names.push_back(read.textGrid().at(0).at(0));
        return names;
    };
    const std::vector<ExtractedTable> bands{table("left", 0.03, 0.2, 0.42),
                                            table("right", 0.53, 0.2, 0.4),
                                            table("left rest", 0.03, 0.3, 0.42)};
    EXPECT_EQ(order(GridBuilder::tablesHalfByHalf(bands)),
              (std::vector<std::string>{"left", "left rest", "right"}));

    auto spanned = bands;
    spanned.push_back(table("across", 0.03, 0.45, 0.9));
    EXPECT_EQ(order(GridBuilder::tablesHalfByHalf(spanned)),
              (std::vector<std::string>{"left", "right", "left rest", "across"}));
    auto unboxed = bands;
    unboxed[1].bbox.reset();
    EXPECT_EQ(order(GridBuilder::tablesHalfByHalf(unboxed)),
              (std::vector<std::string>{"left", "right", "left rest"}));
}

TEST(RegionTables, PreferenceKeepsOnlyCandidatesNamedByIt) {
    const FakeRegion fake;
    ::testing::internal::CaptureStderr();
    const auto all = fake.run({}, std::nullopt);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "VX_DEBUG_REGIONS is not set here";
    ASSERT_EQ(all.traces.size(), 1u);
    EXPECT_EQ(names(all.traces[0]),
              (std::vector<std::string>{"builder", "vision-refilled", "vision-raw"}));
    // A builder without tables still competes, with nothing but its losses.
    EXPECT_EQ(all.traces[0].candidates[0].value, -4);
    EXPECT_TRUE(all.traces[0].candidates[0].tables.empty());
    EXPECT_EQ(all.result->picks[0].candidate, "vision-refilled");
    EXPECT_EQ(all.result->tables.at(0).pages, std::vector<int>{3});

    EXPECT_EQ(names(fake.run({}, "vision").traces.at(0)),
              (std::vector<std::string>{"vision-refilled", "vision-raw"}));
    const auto builderOnly = fake.run({}, "builder");
    EXPECT_EQ(names(builderOnly.traces.at(0)), std::vector<std::string>{"builder"});
    EXPECT_FALSE(builderOnly.result); // its only pick scores below 1
    EXPECT_EQ(fake.run({}, "ruled").traces.at(0).candidates.size(), 3u);
    EXPECT_EQ(fake.run({}, "").traces.at(0).candidates.size(), 3u);
    // vision-raw only on scanned pages.
    EXPECT_EQ(names(fake.run({}, std::nullopt, false).traces.at(0)),
              (std::vector<std::string>{"builder", "vision-refilled"}));
}

TEST(RegionTables, EqualScoresGoToTheBuilderAndSplitOutputPays) {
    const FakeRegion fake;
    const ExtractedTable same =
        tableOf({{{fake.date}, {fake.amount}}, {{fake.date2}, {fake.amount2}}});
    const auto tie = fake.run({same}, std::nullopt);
    EXPECT_EQ(tie.result->picks.at(0), (Pick{0, "builder", 4}));

    // Two headerless pieces: "builder-split" pays 2 per table.
    const ExtractedTable top = tableOf({{{fake.date}, {fake.amount}}});
    const ExtractedTable bottom = tableOf({{{fake.date2}, {fake.amount2}}});
    const auto split = fake.run({top, bottom}, std::nullopt);
    const Trace& trace = split.traces.at(0);
    EXPECT_EQ(trace.candidates[0].name, "builder-split");
    EXPECT_EQ(trace.candidates[0].value, 0);
    EXPECT_EQ(trace.picked, "vision-refilled");
}

// The builder read the header line the recogniser's grid left out, but tore
// the last line's amount onto a row of its own: a torn line of money costs
// more than the header is worth, and the recogniser's whole lines are read.
TEST(RegionTables, ABuilderTableThatTearsALineOfMoneyLosesToWholeLines) {
    std::vector<std::vector<TextFragment>> lines{{word("Date", 0.12, 0.105, 0.03),
                                                  word("Description", 0.2, 0.105, 0.07),
                                                  word("Amount", 0.32, 0.105, 0.04)}};
    const std::vector<std::vector<std::string>> printed{
        {"01/02", "Coffee", "12.50"}, {"02/02", "Bakery", "3.00"}, {"03/02", "Grocer", "8.40"}};
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const double y = 0.125 + 0.02 * static_cast<double>(i);
        lines.push_back({word(printed[i][0], 0.12, y, 0.03), word(printed[i][1], 0.2, y, 0.04),
                         word(printed[i][2], 0.32, y, 0.04)});
    }
    std::vector<TextFragment> all;
    for (const auto& line : lines)
        all.insert(all.end(), line.begin(), line.end());
    const TextFragment& date3 = lines[3][0];
    const TextFragment& payee3 = lines[3][1];
    const TextFragment& amount3 = lines[3][2];
    const ExtractedTable torn = tableOf({{{lines[0][0]}, {lines[0][1]}, {lines[0][2]}},
                                         {{lines[1][0]}, {lines[1][1]}, {lines[1][2]}},
                                         {{lines[2][0]}, {lines[2][1]}, {lines[2][2]}},
                                         {{date3}, {payee3}, {}},
                                         {{}, {}, {amount3}}});
    Region region;
    region.table = tableOf({{{lines[1][0]}, {lines[1][1]}, {lines[1][2]}},
                            {{lines[2][0]}, {lines[2][1]}, {lines[2][2]}},
                            {{date3}, {payee3}, {amount3}}});
    region.table.bbox = BoundingBox{0.1, 0.1, 0.3, 0.08};
    const auto result = regionTables(
        {region}, all, 0, true, std::nullopt, std::nullopt, 1.0,
        [&](const std::vector<TextFragment>&) { return std::vector<ExtractedTable>{torn}; },
        nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->picks, (std::vector<Pick>{{0, "vision-raw", 9}}));
    ASSERT_EQ(result->tables.size(), 1u);
    EXPECT_EQ(result->tables[0].textGrid(), (Grid{{"01/02", "Coffee", "12.50"},
                                                  {"02/02", "Bakery", "3.00"},
                                                  {"03/02", "Grocer", "8.40"}}));
}

TEST(RegionTables, NarrowPickedTablesAreLeftOutButTheirPickStays) {
    const FakeRegion fake;
    // A builder table of one column of four rows and a table of one row.
    const ExtractedTable column =
        tableOf({{{fake.date, fake.amount}}, {{fake.date2}}, {{fake.amount2}}, {{fake.date}}});
    const auto run = fake.run({column}, "builder");
    ASSERT_TRUE(!run.result); // one filled cell per row scores below 1
    const ExtractedTable wide =
        tableOf({{{fake.date}, {fake.amount}, {fake.date2}, {fake.amount2}}});
    const auto oneRow = fake.run({wide}, "builder");
    ASSERT_TRUE(oneRow.result);
    EXPECT_EQ(oneRow.result->picks, (std::vector<Pick>{{0, "builder", 4}}));
    EXPECT_TRUE(oneRow.result->tables.empty());
}

TEST(RegionTables, WatermarkWordsTakeNoPart) {
    FakeRegion fake;
    TextFragment stamp = word("9.99", 0.3, 0.112, 0.04);
    stamp.role = TextRole::watermark;
    Outcome run;
    run.result = regionTables(
        {fake.region}, {fake.date, fake.amount, fake.date2, fake.amount2, stamp}, 0, true,
        std::nullopt, "vision-refilled", 1.0,
        [](const std::vector<TextFragment>&) { return std::vector<ExtractedTable>{}; },
        [&](const Trace& trace) { run.traces.push_back(trace); });
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->tables.at(0).textGrid(), (Grid{{"01/02", "12.50"}, {"02/02", "3.00"}}));
}

// A scanned statement of a header and eight dated lines, 0.02 apart from 0.105.
struct ScannedLedger {
    std::vector<std::vector<TextFragment>> lines;
    std::vector<TextFragment> all;

    ScannedLedger() {
        lines.push_back({word("Datum", 0.12, 0.105, 0.04), word("Text", 0.2, 0.105, 0.03),
                         word("Betrag", 0.42, 0.105, 0.05)});
        for (int i = 0; i < 8; ++i) {
            const double y = 0.125 + 0.02 * i;
            lines.push_back({word("0" + std::to_string(i + 1) + ".03.2024", 0.12, y, 0.06),
                             word("Miete", 0.2, y, 0.04),
                             word(std::to_string(10 + i) + ",50 S", 0.42, y, 0.05)});
        }
        for (const auto& line : lines)
            all.insert(all.end(), line.begin(), line.end());
    }

    // The recogniser's region over lines [first, last), with its cell boxes.
    Region region(std::size_t first, std::size_t last) const {
        std::vector<std::vector<std::vector<TextFragment>>> cells;
        std::vector<double> ys;
        for (std::size_t r = first; r < last; ++r) {
            cells.push_back({{lines[r][0]}, {lines[r][1]}, {lines[r][2]}});
            ys.push_back(0.1 + 0.02 * static_cast<double>(r));
        }
        ys.push_back(ys.back() + 0.02);
        Region region;
        region.table = tableOf(cells);
        region.table.bbox = BoundingBox{0.1, ys.front(), 0.4, ys.back() - ys.front()};
        region.cells = cellGrid({0.1, 0.18, 0.4, 0.5}, ys);
        return region;
    }
};

std::vector<std::string> firstColumn(const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> texts;
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            texts.push_back(row.front().text.value_or(""));
    return texts;
}

struct CoverCase {
    std::string_view name;
    std::vector<std::pair<std::size_t, std::size_t>> regions; // line ranges
};

const CoverCase kCoverCases[] = {
    {"RegionCutShortAtTheTop", {{5, 9}}},
    {"TwoRegionsWithLinesBetween", {{0, 4}, {6, 9}}},
};

class PartialRegions : public ::testing::TestWithParam<CoverCase> {};

// A blurred scan whose recogniser reported only part of the table: the lines
// outside its regions are read all the same, once each, under the header.
TEST_P(PartialRegions, EveryDatedLineOfThePageTableIsRead) {
    const ScannedLedger ledger;
    std::vector<Region> regions;
    for (const auto& [first, last] : GetParam().regions)
        regions.push_back(ledger.region(first, last));
    const std::vector<std::string> expected{"Datum",      "01.03.2024", "02.03.2024",
                                            "03.03.2024", "04.03.2024", "05.03.2024",
                                            "06.03.2024", "07.03.2024", "08.03.2024"};

    const Outcome run = runWithBuilder(regions, ledger.all, true);
    ASSERT_TRUE(run.result) << describe(run.traces);
    EXPECT_EQ(firstColumn(run.result->tables), expected) << describe(run.traces);

    const Outcome partial = RuleSwitch::withRulesOff(RuleSet{Rule::regionCoversPageTable}, [&] {
        return runWithBuilder(regions, ledger.all, true);
    });
    ASSERT_TRUE(partial.result) << describe(partial.traces);
    EXPECT_LT(firstColumn(partial.result->tables).size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(RegionTables, PartialRegions, ::testing::ValuesIn(kCoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A region that holds every dated line of the table keeps its own box.
TEST(RegionTables, AWholeRegionKeepsItsBox) {
    const ScannedLedger ledger;
    const Outcome run = runWithBuilder({ledger.region(0, 9)}, ledger.all, true);
    ASSERT_EQ(run.traces.size(), 1u);
    EXPECT_NEAR(run.traces[0].box.y, 0.1, 1e-12);
    EXPECT_NEAR(run.traces[0].box.maxY(), 0.28, 1e-12);
}

} // namespace
} // namespace vx
