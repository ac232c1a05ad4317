/*
 * Checks how the box of a table region grows to take in words it missed: widenRegionBox moves the
 * side edges out to overhanging words or a money column, and extendRegionBox moves the bottom edge
 * down over amount lines. Words and cells are placed by hand, so the expected edges follow from
 * simple sums. Some calls run again through RuleSwitch with Rule::regionWideColumn off, which pins
 * down what depends on that rule and what does not.
 */
#include "grid/RegionBoxGrowth.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/RuleSwitch.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using namespace RegionTables;
using testing::word;

// Every word is one median height (0.01) tall.
const BoundingBox kBox{0.1, 0.1, 0.4, 0.1};

struct WidenCase {
    std::string_view name;
    std::string text;
    double x;
    double width;
    double rightLimit;
    double expectedRight;
    // False puts Rule::regionWideColumn in the set switched off for the call; rows that omit it
    // run with the rule on.
    bool rule = true;
};

// Gaps are measured from the box's right edge at 0.5. A short number is taken from seven heights
// away (0.57), while a nine-letter word is refused at three (0.53). With the neighbour at 0.56, a
// word ending at 0.57 is refused whole, but one ending at 0.565 is taken and the edge cut back to
// 0.56.
const WidenCase kWidenCases[] = {
    {"WordOneHeightAway", "Total", 0.51, 0.04, 1, 0.55},
    {"FootnoteSevenHeightsAway", "12", 0.57, 0.01, 1, 0.58},
    {"LongWordThreeHeightsAway", "Something", 0.53, 0.05, 1, 0.5},
    {"PastTheNeighbourByMoreThanTheSlack", "Total", 0.52, 0.05, 0.56, 0.5},
    {"PastTheNeighbourByLessThanTheSlack", "Total", 0.52, 0.045, 0.56, 0.56},
    {"WithoutTheRuleTheNeighbourDoesNotStopIt", "Total", 0.52, 0.05, 0.56, 0.57, false},
};

class WidenedBox : public ::testing::TestWithParam<WidenCase> {};

TEST_P(WidenedBox, TakesInOverhangingWords) {
    const auto& param = GetParam();
    // Both words lie within the box's vertical extent, so the second one's horizontal position and
    // text decide the outcome.
    const std::vector<TextFragment> pool{word("Coffee", 0.12, 0.12, 0.05),
                                         word(param.text, param.x, 0.15, param.width)};
    RuleSet off;
    if (!param.rule)
        off.insert(Rule::regionWideColumn);
    const BoundingBox widened = RuleSwitch::withRulesOff(
        off, [&] { return widenRegionBox(pool, kBox, 0, param.rightLimit); });
    EXPECT_NEAR(widened.maxX(), param.expectedRight, 1e-12);
    EXPECT_NEAR(widened.x, kBox.x, 1e-12);
    // Widening must leave the vertical extent exactly as it was.
    EXPECT_EQ(widened.y, kBox.y);
    EXPECT_EQ(widened.height, kBox.height);
}

// gtest needs these names to be unique and made of letters, digits or underscores, so new cases
// must keep to that.
INSTANTIATE_TEST_SUITE_P(RegionBoxGrowth, WidenedBox, ::testing::ValuesIn(kWidenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The word spans 0.05 to 0.10 and touches the box. A limit of 0.055 cuts off 0.005 of it and the
// edge stops there; a limit of 0.075 would cut off 0.025, so the word is refused and the edge
// stays at 0.1.
TEST(RegionBoxGrowth, LeftOverhangsStopAtTheLeftNeighbour) {
    const std::vector<TextFragment> pool{word("Reference", 0.05, 0.15, 0.05)};
    EXPECT_NEAR(widenRegionBox(pool, kBox, 0, 1).x, 0.05, 1e-12);
    EXPECT_NEAR(widenRegionBox(pool, kBox, 0.055, 1).x, 0.055, 1e-12);
    EXPECT_NEAR(widenRegionBox(pool, kBox, 0.075, 1).x, 0.1, 1e-12);
    EXPECT_EQ(widenRegionBox({}, kBox, 0, 1), kBox);
}

// A statement region whose money column the recogniser left outside, 0.06 to
// the right of its box, under the given header.
// With `amountX` the amounts stand right-aligned further out than the header.
std::vector<TextFragment> statementWithOutsideColumn(const std::string& header,
                                                     double amountX = 0.56) {
    std::vector<TextFragment> pool{word("Date", 0.12, 0.105, 0.03),
                                   word("Description", 0.2, 0.105, 0.07),
                                   word(header, 0.56, 0.105, 0.05)};
    const std::vector<std::string> amounts{"12.50", "1,200.00", "3.10", "48.00"};
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        // The last line starts at 0.185 and ends at 0.195, still above the box's bottom at 0.2, so
        // the column is missed sideways only.
        const double y = 0.125 + 0.02 * static_cast<double>(i);
        pool.push_back(word("0" + std::to_string(i + 1) + "/02", 0.12, y, 0.03));
        pool.push_back(word("Card payment", 0.2, y, 0.08));
        pool.push_back(word(amounts[i], amountX, y, 0.04));
    }
    return pool;
}

TEST(RegionBoxGrowth, TakesInANarrowMoneyColumnUnderAMoneyHeader) {
    // The right edge comes from the header, which ends at 0.61, past the amounts at 0.60. The same
    // figures under "Reference" do not move the edge.
    EXPECT_NEAR(widenRegionBox(statementWithOutsideColumn("Balance"), kBox, 0, 1).maxX(), 0.61,
                1e-12);
    EXPECT_NEAR(widenRegionBox(statementWithOutsideColumn("Reference"), kBox, 0, 1).maxX(), 0.5,
                1e-12);
    // A money header apart from its figures still joins them.
    EXPECT_NEAR(widenRegionBox(statementWithOutsideColumn("Balance", 0.63), kBox, 0, 1).maxX(),
                0.67, 1e-12);
    // A neighbour limits the column's right edge.
    EXPECT_NEAR(widenRegionBox(statementWithOutsideColumn("Balance"), kBox, 0, 0.6).maxX(), 0.6,
                1e-12);
    const BoundingBox withoutRule = RuleSwitch::withRulesOff(RuleSet{Rule::regionWideColumn}, [] {
        return widenRegionBox(statementWithOutsideColumn("Balance"), kBox, 0, 1);
    });
    EXPECT_NEAR(withoutRule.maxX(), 0.5, 1e-12);
}

// Two columns of cell boxes over two rows; the box ends at 0.14.
const std::vector<VisionCell> kCells{{0, 0, {0.1, 0.1, 0.2, 0.02}},
                                     {0, 1, {0.3, 0.1, 0.2, 0.02}},
                                     {1, 0, {0.1, 0.12, 0.2, 0.02}},
                                     {1, 1, {0.3, 0.12, 0.2, 0.02}}};
// The cells split the width at 0.3, so a word's x decides which column it falls in.
const BoundingBox kCellBox{0.1, 0.1, 0.4, 0.04};

struct ExtendCase {
    std::string_view name;
    std::vector<std::pair<std::string, double>> thirdLine; // text, x
    double thirdLineY;
    double expectedBottom;
};

// The two lines placed before the third end at 0.175, so that bottom means they were kept and the
// third refused. Lines are 0.01 apart, but the far one leaves a gap of 0.03. In the one-column
// case 9.00 starts at 0.2, left of the split at 0.3, and so shares the date's column.
const ExtendCase kExtendCases[] = {
    {"AmountLineIsAdded", {{"05/02", 0.12}, {"9.00", 0.35}}, 0.185, 0.195},
    {"TextOnlyLineStops", {{"Thank", 0.12}, {"you", 0.35}}, 0.185, 0.175},
    {"OneColumnLineStops", {{"05/02", 0.12}, {"9.00", 0.2}}, 0.185, 0.175},
    {"FarLineStops", {{"05/02", 0.12}, {"9.00", 0.35}}, 0.205, 0.175},
    {"WordOutsideTheColumnsStops", {{"05/02", 0.12}, {"9.00", 0.35}, {"x", 0.503}}, 0.185, 0.175},
};

class ExtendedBox : public ::testing::TestWithParam<ExtendCase> {};

TEST_P(ExtendedBox, TakesInAmountLinesBelow) {
    std::vector<TextFragment> pool{
        word("03/02", 0.12, 0.145, 0.03), word("12.00", 0.35, 0.145, 0.03),
        word("04/02", 0.12, 0.165, 0.03), word("7.00", 0.35, 0.165, 0.03)};
    for (const auto& [text, x] : GetParam().thirdLine)
        pool.push_back(word(text, x, GetParam().thirdLineY, 0.01));
    const BoundingBox extended = extendRegionBox(kCells, pool, kCellBox);
    EXPECT_NEAR(extended.maxY(), GetParam().expectedBottom, 1e-12);
    EXPECT_EQ(extended.x, kCellBox.x);
    EXPECT_EQ(extended.width, kCellBox.width);
    // Without the rule the lines below are still added.
    const BoundingBox withoutRule = RuleSwitch::withRulesOff(
        RuleSet{Rule::regionWideColumn}, [&] { return extendRegionBox(kCells, pool, kCellBox); });
    EXPECT_EQ(withoutRule, extended);
}

INSTANTIATE_TEST_SUITE_P(RegionBoxGrowth, ExtendedBox, ::testing::ValuesIn(kExtendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegionBoxGrowth, SideColumnsCountOnlyUnderTheRule) {
    // The widened box reaches over a word column right of the cells; the line
    // below has its amount in that column only.
    const BoundingBox widened{0.1, 0.1, 0.5, 0.04};
    // The first word lies inside the box and shows the side column at 0.54. The line below has a
    // date under the cells and its amount under that word, so it fills two columns only if the
    // side column counts.
    const std::vector<TextFragment> pool{word("20.00", 0.54, 0.125, 0.04),
                                         word("03/02", 0.12, 0.145, 0.03),
                                         word("12.00", 0.54, 0.145, 0.04)};
    EXPECT_NEAR(extendRegionBox(kCells, pool, widened).maxY(), 0.155, 1e-12);
    const BoundingBox withoutRule = RuleSwitch::withRulesOff(
        RuleSet{Rule::regionWideColumn}, [&] { return extendRegionBox(kCells, pool, widened); });
    EXPECT_EQ(withoutRule, widened);
    // One column of cells gives nothing to extend along.
    const std::vector<VisionCell> oneColumn{kCells[0], kCells[2]};
    // The rule is off here so that the side column cannot serve as the second column.
    EXPECT_EQ(RuleSwitch::withRulesOff(RuleSet{Rule::regionWideColumn},
                                       [&] { return extendRegionBox(oneColumn, pool, widened); }),
              widened);
}

} // namespace
} // namespace vx
