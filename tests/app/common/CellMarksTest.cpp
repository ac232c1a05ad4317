/*
 * Checks the rules that mark table cells: which texts read as numbers or dates, which state a cell
 * takes from its fragments, which tint that state gets, which columns count as numeric and how a
 * confidence is worded. The text patterns run from a table of cases; the other tests build cells
 * or small tables with the two helpers and compare exact results. The chosen values sit on the
 * limits, so a changed threshold or a changed order of marks shows up here.
 */
#include "app/common/CellMarks.h"

#include <gtest/gtest.h>

#include "core/Table.h"

namespace vx {
namespace {

// One text and the answer expected from each of the two patterns. The name becomes the suffix of
// the generated test's name, so it must be unique and made of letters, digits and underscores.
struct PatternCase {
    const char* name;
    const char* text;
    bool numeric;
    bool date;
};

class CellPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(CellPatternTest, DecidesAsTheTableSays) {
    const auto& c = GetParam();
    EXPECT_EQ(matchesNumericCellPattern(c.text), c.numeric) << c.text;
    EXPECT_EQ(matchesDateCellPattern(c.text), c.date) << c.text;
    // The combined check must agree with the two patterns for these texts, so a pattern changed on
    // one side alone fails here.
    EXPECT_EQ(looksLikeNumberOrDate(c.text), c.numeric || c.date) << c.text;
}

// The two answers are independent: "12.03.2024" matches both patterns, "Jan 5" and "1/2/3"
// neither. Near pairs fix the limits: "USD 1 000" is numeric but "usd 12" is not, and "5 Jan" is a
// date while the reversed order is not.
INSTANTIATE_TEST_SUITE_P(Texts, CellPatternTest,
                         ::testing::Values(PatternCase{"negative_parens", "(1,234.50)", true,
                                                       false},
                                           PatternCase{"credit_suffix", "-12.00 CR", true, false},
                                           PatternCase{"trailing_minus", "1,000.00-", true, false},
                                           PatternCase{"currency_code", "USD 1 000", true, false},
                                           PatternCase{"lower_code", "usd 12", false, false},
                                           PatternCase{"euro", "€5", true, false},
                                           PatternCase{"percent", "12%", true, false},
                                           PatternCase{"minus_sign", "−3.5", true, false},
                                           PatternCase{"dotted_junk", "1.2.3x", false, false},
                                           PatternCase{"day_month", "03/04", false, true},
                                           PatternCase{"iso", "2024-01-05", false, true},
                                           PatternCase{"dotted_date", "12.03.2024", true, true},
                                           PatternCase{"day_name", "5 Jan", false, true},
                                           PatternCase{"dashed_name", "05-Jan-24", false, true},
                                           PatternCase{"day_name_year", "12 Mar 2024", false, true},
                                           PatternCase{"name_day", "Jan 5", false, false},
                                           PatternCase{"short_triple", "1/2/3", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellMarksTest, LengthLimitComesFirst) {
    // Both strings are plain digits, so length alone decides: 39 characters pass and 40 do not.
    // The empty text matches nothing.
    EXPECT_TRUE(looksLikeNumberOrDate(std::string(39, '1')));
    EXPECT_FALSE(looksLikeNumberOrDate(std::string(40, '1')));
    EXPECT_FALSE(looksLikeNumberOrDate(""));
}

TEST(CellMarksTest, TintFollowsTheFirstMarkThatApplies) {
    // Two marks at once show the order: edited wins over low confidence, and low confidence wins
    // over recovered. A true first argument strengthens the tint, for edited cells from 0.08 to
    // 0.128.
    const CellState editedLow = CellState::edited | CellState::lowConfidence;
    EXPECT_EQ(cellTintSpec(false, editedLow).colour, MarkColour::edited);
    EXPECT_DOUBLE_EQ(cellTintSpec(false, editedLow).opacity, 0.08);
    EXPECT_DOUBLE_EQ(cellTintSpec(true, editedLow).opacity, 0.128);
    const CellState lowRecovered = CellState::lowConfidence | CellState::recovered;
    EXPECT_EQ(cellTintSpec(false, lowRecovered).colour, MarkColour::lowConfidence);
    EXPECT_DOUBLE_EQ(cellTintSpec(true, lowRecovered).opacity, 0.16);
    EXPECT_EQ(cellTintSpec(false, CellState::recovered), (CellTint{MarkColour::recovered, 0.08}));
    // Filled-down cells carry a state but get the default tint, the same as no mark.
    EXPECT_EQ(cellTintSpec(false, CellState::filledDown), CellTint{});
}

TextFragment fragmentWith(TextSource source, double confidence) {
    TextFragment fragment;
    fragment.text = "1";
    fragment.provenance.source = source;
    fragment.provenance.confidence = confidence;
    return fragment;
}

TEST(CellMarksTest, AnEditedCellIsNeverLowConfidence) {
    // The first fragment's 0.1 would count as low, yet the user's edit in the same cell suppresses
    // that mark, so the state is edited alone.
    Cell cell = cellFromFragments(
        {fragmentWith(TextSource::ocr, 0.1), fragmentWith(TextSource::userEdit, 1.0)});
    EXPECT_EQ(cellState(cell), CellState::edited);
    // Recovery does not suppress the low mark as an edit does: 0.2 yields both flags together.
    Cell low = cellFromFragments({fragmentWith(TextSource::recovered, 0.2)});
    EXPECT_EQ(cellState(low), CellState::lowConfidence | CellState::recovered);
    EXPECT_EQ(cellState(emptyCell()), CellState{});
}

// Builds a table from texts alone; an absent text stays absent instead of becoming an empty
// string. The header count takes rows from the top.
ExtractedTable tableOf(std::vector<std::vector<std::optional<std::string>>> texts, int header) {
    ExtractedTable table;
    for (auto& row : texts) {
        std::vector<Cell> cells;
        for (auto& text : row) {
            Cell cell;
            cell.text = text;
            cells.push_back(cell);
        }
        table.rows.push_back(cells);
    }
    table.headerRowCount = header;
    return table;
}

TEST(CellMarksTest, NumericColumnsNeedSixtyPercent) {
    // Column 0: 3 of 5 number-like; column 1: 2 of 4 (one absent text skipped).
    const auto table = tableOf({{"Amount", "Other"},
                                {"1.00", "2.00"},
                                {"2.00", "x"},
                                {"3.00", "3.00"},
                                {"a", std::nullopt},
                                {"b", "y"}},
                               1);
    // The header row is left out: with "Amount" counted, column 0 would have 3 of 6 and fail. Its
    // 3 of 5 is exactly 0.6, so the limit itself passes, while column 1 reaches 0.5.
    EXPECT_EQ(numericColumns(table), (std::set<int>{0}));
    auto allHeaders = table;
    // All six rows are now headers, which leaves no body text to judge and so no numeric column.
    allHeaders.headerRowCount = 6;
    EXPECT_TRUE(numericColumns(allHeaders).empty());
    EXPECT_TRUE(numericColumns(tableOf({{std::nullopt}, {std::nullopt}}, 0)).empty());
}

TEST(CellMarksTest, ConfidenceTextFollowsTheUnroundedValue) {
    EXPECT_EQ(confidenceText(std::nullopt), "—");
    // 0.299 prints as 0.30 but is still below the limit, so it reads Low beside the same digits
    // that read Good for 0.3. The lower limits 0.3 and 0.9 belong to the higher word.
    EXPECT_EQ(confidenceText(0.299), "Low (0.30)");
    EXPECT_EQ(confidenceText(0.3), "Good (0.30)");
    EXPECT_EQ(confidenceText(0.9), "High (0.90)");
}

} // namespace
} // namespace vx
