/*
 * Checks how the printed text of an amount becomes the list of values it may stand for: the plain
 * reading, readings of known misprints, one-digit changes and a fragment's recorded alternatives.
 * Other tests cover the memo behind cachedAmountReadings and the decision whether a cell's text
 * came from OCR.
 */
#include "statement/CandidateReadings.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using namespace StatementExtractor;

bool holds(const std::vector<double>& readings, double value) {
    return std::any_of(readings.begin(), readings.end(),
                       [value](double v) { return std::abs(v - value) < 0.005; });
}

TEST(CandidateReadings, KnownMisreadingsGiveTheirReadings) {
    struct Case {
        const char* text;
        bool oneDigit;
        double expected;
    };
    // The expected value need only be among the readings. An unclosed bracket gives both 11234.56,
    // with the bracket read as a 1, and 1234.56, with it dropped.
    for (const Case& c : {Case{"1,234:56", true, 1234.56}, Case{"(1,234.56", false, 11234.56},
                          Case{"(1,234.56", false, 1234.56}, Case{"1.234.56", false, 1234.56},
                          Case{"12O.5O", false, 120.5}, Case{"1.234", true, 1234.0},
                          Case{"1.234", true, 1.234}, Case{"1 234.56", true, 1234.56}}) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(holds(cachedAmountReadings(c.text, false, c.oneDigit), c.expected));
    }
}

TEST(CandidateReadings, ColonRepairFollowsItsRuleAndSparesTimes) {
    EXPECT_FALSE(holds(amountReadings("12:30", false, true), 12.30));
    // The same text is read with the rule off and then on, so a memo that ignored the rule could
    // hand one state's list to the other.
    RuleSwitch::withRulesOff({Rule::colonDecimalRepair}, [] {
        EXPECT_FALSE(holds(cachedAmountReadings("1,234:56", false, true), 1234.56));
    });
    // The memo keeps the two lists apart.
    EXPECT_TRUE(holds(cachedAmountReadings("1,234:56", false, true), 1234.56));
}

TEST(CandidateReadings, PlainReadingFirstAndEqualValuesOnce) {
    EXPECT_EQ(amountReadings("12.50", false, false), std::vector<double>{12.5});
    const auto readings = amountReadings("-18.00", false, true);
    ASSERT_FALSE(readings.empty());
    EXPECT_DOUBLE_EQ(readings.front(), -18.0);
    EXPECT_TRUE(holds(readings, -10.0));
    // Values closer than half a cent are the same money, and a repeat would upset a count of the
    // readings that reconcile.
    for (std::size_t i = 0; i < readings.size(); ++i)
        for (std::size_t j = i + 1; j < readings.size(); ++j)
            EXPECT_GE(std::abs(readings[i] - readings[j]), 0.005);
}

TEST(CandidateReadings, OneDigitVariantsInOrder) {
    const auto variants = oneDigitVariants("12");
    // Each digit gives nine replacements and then the text without it, so 2 × 10 = 20. Entries 0
    // to 9 vary the 1, entries 10 to 19 the 2.
    ASSERT_EQ(variants.size(), 20u);
    EXPECT_EQ(variants[0], "02");
    EXPECT_EQ(variants[8], "92");
    EXPECT_EQ(variants[9], "2");
    EXPECT_EQ(variants[10], "10");
    EXPECT_EQ(variants[11], "11");
    EXPECT_EQ(variants[12], "13");
    EXPECT_EQ(variants[19], "1");
    EXPECT_TRUE(oneDigitVariants("n/a").empty());
}

TEST(CandidateReadings, OcrAlternativesOfAFragmentAreRead) {
    TextFragment fragment = testing::word("1,284.50", 0.5, 0.2, 0.05, 0.01, 0, TextSource::ocr);
    fragment.alternatives = std::vector<std::string>{"1,234.50"};
    const auto readings =
        cellCandidateReadings(std::string("1,284.50"), std::nullopt, {fragment}, false, true);
    EXPECT_DOUBLE_EQ(readings.front(), 1284.5);
    EXPECT_TRUE(holds(readings, 1234.5));
    // Without a printed text the list is empty, even though the fragment has an alternative.
    EXPECT_TRUE(cellCandidateReadings(std::nullopt, std::nullopt, {fragment}, false, true).empty());
}

TEST(CandidateReadings, RecognisedTextFallsBackToTheLeftNeighbour) {
    const Cell ocr =
        cellFromFragments({testing::word("12.00", 0.1, 0.1, 0.05, 0.01, 0, TextSource::ocr)});
    // An empty cell is judged by the cell to its left, a filled one by its own fragments. With
    // nothing to the left, or an index past the row's end, the answer is false.
    EXPECT_TRUE(cellTextIsRecognised({ocr, emptyCell()}, 1));
    EXPECT_FALSE(cellTextIsRecognised({emptyCell(), ocr}, 0));
    EXPECT_FALSE(cellTextIsRecognised({ocr}, 3));
    const Cell printed = cellFromFragments({testing::word("12.00", 0.1, 0.1, 0.05)});
    EXPECT_FALSE(cellTextIsRecognised({ocr, printed}, 1));
}

} // namespace
} // namespace vx
