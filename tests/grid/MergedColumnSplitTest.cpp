/*
 * Checks that a column holding two fields is cut in two at the left edge of the second label, and
 * that a doubtful table comes back equal to the input. Two builders supply the tables: merged puts
 * debit and credit style figures under one header cell, and gluedDates puts dates and descriptions
 * in one cell. The parameterised tests build a table from a case, run the split with the case's
 * rule switched off if it names one, and compare the text or the whole table. Expected positions
 * come from the same helpers that place the words, so layout and expectation change together.
 */
#include "grid/MergedColumnSplit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

#include "TableFixtures.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

constexpr double h = 0.01;
constexpr double labelX = 0.5;
constexpr double labelWidth = 0.04;

// Where a body row's entry sits relative to the cut: starting at the left label, starting at the
// cut, lying across it, or, for word, starting at the cut but holding text instead of a figure.
enum class Side { left, right, straddle, word };

// The cases fill this by position, so the order of the fields matters; a new field belongs at the
// end with a default, as the shorter lists rely on.
struct Layout {
    std::string leftLabel = "Amount";
    std::string rightLabel = "Balance";
    // White space between the end of the left label, or of its unit, and the right label, counted
    // in text heights h.
    double gapHeights = 2;
    bool title = false;      // a lone running line above the labels
    bool thirdLabel = false; // a third word in the header cell
    bool units = false;      // "(EUR)" after each label, a word of its own
};

constexpr double unitWidth = 0.03;

// The cut is the left edge of the right label. By default it is 0.5 + 0.04 + 2 * 0.01 = 0.56;
// units push it to 0.595, and a gap of half a height without units gives 0.545.
double cutOf(const Layout& layout) {
    return labelX + labelWidth + (layout.units ? 0.005 + unitWidth : 0) + layout.gapHeights * h;
}

std::string rightHeaderOf(const Layout& layout) {
    return layout.rightLabel + (layout.units ? " (EUR)" : "");
}

// A date column beside one merged money column; each body row holds one
// figure on the given side.
ExtractedTable merged(const std::vector<Side>& body, const Layout& layout = {}) {
    const double cut = cutOf(layout);
    std::vector<std::vector<std::vector<TextFragment>>> rows;
    double y = 0.1;
    // The title fills only the first cell and moves the labels down to row 1.
    if (layout.title) {
        rows.push_back({{word("Statement", 0.1, y, 0.06)}, {}});
        y += 0.02;
    }
    std::vector<TextFragment> labels{word(layout.leftLabel, labelX, y, labelWidth),
                                     word(layout.rightLabel, cut, y, 0.045)};
    if (layout.thirdLabel)
        labels.push_back(word("due", cut + 0.05, y, 0.02));
    // The left unit is appended after the right label, so this list is not in reading order, but
    // on each side the label still comes before its unit. The right unit takes the same place as
    // the third label, so a layout should ask for one or the other.
    if (layout.units) {
        labels.push_back(word("(EUR)", labelX + labelWidth + 0.005, y, unitWidth));
        labels.push_back(word("(EUR)", cut + 0.05, y, unitWidth));
    }
    rows.push_back({{word("Date", 0.1, y, 0.03)}, labels});
    for (std::size_t i = 0; i < body.size(); ++i) {
        y += 0.02;
        TextFragment figure = word("12.50", labelX, y, 0.025);
        switch (body[i]) {
        case Side::left:
            break;
        case Side::right:
            figure = word("12.50", cut, y, 0.025);
            break;
        // With the default cut at 0.56 this figure runs from 0.55 to 0.59, so neither side can
        // hold it whole.
        case Side::straddle:
            figure = word("1,212.50", cut - 0.01, y, 0.04);
            break;
        case Side::word:
            figure = word("CR", cut, y, 0.015);
            break;
        }
        rows.push_back({{word("0" + std::to_string(i % 9 + 1) + "/02", 0.1, y, 0.03)}, {figure}});
    }
    return tableOf(rows, 1);
}

// Left rows come first, then right rows, then the tail: sides(2, 6) has left figures in grid rows
// 1 and 2 and right figures in rows 3 to 8.
std::vector<Side> sides(int left, int right, std::vector<Side> tail = {}) {
    std::vector<Side> body(static_cast<std::size_t>(left), Side::left);
    body.insert(body.end(), static_cast<std::size_t>(right), Side::right);
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

// These two layouts must stay above kSplitCases, which copies them while the file's globals are
// initialised in order of definition.
const Layout debitCredit{"Debit", "Credit", 2, false, false};
const Layout closeDebitCredit{"Debit", "Credit", 0.5, false, false};

TEST(MergedColumnSplit, CutsAtTheSecondLabel) {
    const ExtractedTable table = merged(sides(2, 6));
    const ExtractedTable split = MergedColumnSplit::splitMergedColumns(table, 0, 1);
    ASSERT_EQ(split.columnCount(), 3);
    const auto grid = split.textGrid();
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Amount", "Balance"}));
    EXPECT_EQ(grid[1], (std::vector<std::string>{"01/02", "12.50", ""}));
    EXPECT_EQ(grid[8], (std::vector<std::string>{"08/02", "", "12.50"}));
    // The figure's fragments move over unchanged, position included.
    EXPECT_EQ(split.rows[8][2].fragments, table.rows[8][1].fragments);
    EXPECT_EQ(split.headerRowCount, table.headerRowCount);
}

struct SplitCase {
    std::string_view name;
    std::vector<Side> body;
    Layout layout;
    bool split;
    // When empty, the split runs with no rule switched off by the test.
    std::optional<Rule> ruleOff = {};
};

// Two left figures of eight split under any labels used here, but five of eight only under a debit
// and credit pair, and only with exclusiveDebitCredit on. One straddling figure or one word in the
// body stops a split that the sides would allow. Labels below a title are found in a table of five
// rows (title, labels, three body rows) but not in one of four.
const SplitCase kSplitCases[] = {
    {"FewLeftFigures", sides(2, 6), {}, true},
    {"MostlyLeftFigures", sides(5, 3), {}, false},
    {"MostlyLeftUnderDebitCredit", sides(5, 3), debitCredit, true},
    {"MostlyLeftUnderDebitCreditWithoutTheRule", sides(5, 3), debitCredit, false,
     Rule::exclusiveDebitCredit},
    {"CloseDebitCreditLabels", sides(5, 3), closeDebitCredit, true},
    {"CloseDebitCreditWithoutTheRule", sides(5, 3), closeDebitCredit, false,
     Rule::exclusiveDebitCredit},
    {"CloseOtherLabels", sides(5, 3), {"Amount", "Balance", 0.5, false, false}, false},
    {"FigureAcrossTheCut", sides(2, 5, {Side::straddle}), {}, false},
    {"WordInTheBody", sides(2, 5, {Side::word}), {}, false},
    {"ThreeHeaderWords", sides(2, 6), {"Amount", "Balance", 2, false, true}, false},
    {"LabelsUnderATitle", sides(1, 2), {"Debit", "Credit", 2, true, false}, true},
    {"LabelsUnderATitleWithoutTheRule",
     sides(1, 2),
     {"Debit", "Credit", 2, true, false},
     false,
     Rule::runningHeaderSplit},
    // Labels of several words: taken apart at their widest gap when they name
    // the two sides, left whole otherwise.
    {"DebitCreditLabelsWithUnits", sides(5, 3), {"Soll", "Haben", 2, false, false, true}, true},
    {"OtherLabelsWithUnits", sides(2, 6), {"Amount", "Balance", 2, false, false, true}, false},
    {"FourRowsLookOnlyAtRowZero", sides(1, 1), {"Debit", "Credit", 2, true, false}, false},
};

class MergedColumn : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MergedColumn, IsSplitOnlyWhenTheBodySidesAreClear) {
    const auto& param = GetParam();
    const ExtractedTable table = merged(param.body, param.layout);
    RuleSet off;
    if (param.ruleOff)
        off.insert(*param.ruleOff);
    // The split has to be called inside the lambda, so that it runs while the rules are off.
    const ExtractedTable result = RuleSwitch::withRulesOff(
        off, [&] { return MergedColumnSplit::splitMergedColumns(table, 0, 1); });
    if (param.split) {
        ASSERT_EQ(result.columnCount(), 3);
        // A title pushes the label row from 0 to 1.
        const auto header = static_cast<std::size_t>(param.layout.title ? 1 : 0);
        EXPECT_EQ(result.textGrid()[header][1],
                  param.layout.leftLabel + (param.layout.units ? " (EUR)" : ""));
        EXPECT_EQ(result.textGrid()[header][2], rightHeaderOf(param.layout));
        // The title row has to gain an empty cell too, so that it stays as wide as the others.
        if (param.layout.title) {
            EXPECT_EQ(result.textGrid()[0], (std::vector<std::string>{"Statement", "", ""}));
        }
    } else {
        EXPECT_EQ(result, table);
    }
}

INSTANTIATE_TEST_SUITE_P(MergedColumnSplit, MergedColumn, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MergedColumnSplit, GeometryGainsTheCutOrStopsIt) {
    ExtractedTable table = merged(sides(2, 6));
    const double cut = cutOf({});
    // The cut at 0.56 lies inside the second range, 0.5 to 0.62, which therefore becomes 0.5 to
    // 0.56 and 0.56 to 0.62.
    table.geometry = GridGeometry{{{0.1, 0.13}, {0.5, 0.62}}, {{0.1, 0.11}}, 0, 1};
    const ExtractedTable split = MergedColumnSplit::splitMergedColumns(table, 0, 1);
    ASSERT_EQ(split.columnCount(), 3);
    EXPECT_EQ(split.geometry->columns,
              (std::vector<ClosedRange>{{0.1, 0.13}, {0.5, cut}, {cut, 0.62}}));
    EXPECT_EQ(split.geometry->rows, table.geometry->rows);

    // The range now ends at 0.55, short of the cut, so the geometry contradicts the words and the
    // table must stay whole.
    table.geometry->columns[1] = {0.5, 0.55};
    EXPECT_EQ(MergedColumnSplit::splitMergedColumns(table, 0, 1), table);

    ExtractedTable withSpans = merged(sides(2, 6));
    // The list is present but empty, and its presence alone is enough to stop the split.
    withSpans.spans = std::vector<CellSpan>{};
    EXPECT_EQ(MergedColumnSplit::splitMergedColumns(withSpans, 0, 1), withSpans);
}

// A date printed on a day's first entry only, so close to the description
// that one column holds both under one header cell "Date Descri ption" (the
// recogniser parted the second label): the dates get their column back.
struct GluedDateCase {
    std::string_view name;
    std::vector<std::string> leads; // per body row: the words left of the cut, if any
    bool split;
    std::optional<Rule> ruleOff = {};
};

constexpr double gluedDescriptionX = 0.16;

ExtractedTable gluedDates(const std::vector<std::string>& leads) {
    std::vector<std::vector<std::vector<TextFragment>>> rows;
    double y = 0.1;
    // The gap inside the parted label is 0.002 (0.195 to 0.197), against 0.035 between Date and
    // Descri, so the width of the gaps shows where the second label begins.
    rows.push_back({{word("Date", 0.1, y, 0.025), word("Descri", gluedDescriptionX, y, 0.035),
                     word("ption", 0.197, y, 0.03)},
                    {word("Paid", 0.4, y, 0.025), word("out", 0.43, y, 0.02)}});
    for (std::size_t i = 0; i < leads.size(); ++i) {
        y += 0.02;
        std::vector<TextFragment> cell;
        double x = 0.1;
        // Reading by whitespace gives one fragment per word, and none for an empty lead, whose
        // cell then holds the payee alone. Each character is 0.004 wide, with 0.004 between words:
        // 01 Jun 2023 ends at 0.144, and a mark after it spans 0.148 to 0.152, still left of the
        // description at 0.16.
        std::istringstream words(leads[i]);
        for (std::string lead; words >> lead; x += 0.004 + 0.004 * static_cast<double>(lead.size()))
            cell.push_back(word(lead, x, y, 0.004 * static_cast<double>(lead.size())));
        cell.push_back(word("PAYEE" + std::to_string(i), gluedDescriptionX, y, 0.04));
        rows.push_back({cell, {word(std::to_string(10 + i) + ".00", 0.4, y, 0.03)}});
    }
    return tableOf(rows, 1);
}

// Three dated rows of six are enough and one is not. Words such as REF among the leads refuse the
// split even though three rows hold real dates.
const GluedDateCase kGluedDateCases[] = {
    {"DatesOnSomeEntries", {"01 Jun 2023", "", "", "02 Jun 2023", "", "05 Jun 2023"}, true},
    // A mark read between a date and its text stays with the text.
    {"MarkAfterADate", {"01 Jun 2023", "", "", "02 Jun 2023 [", "", "05 Jun 2023"}, true},
    {"WithoutTheRule",
     {"01 Jun 2023", "", "", "02 Jun 2023", "", "05 Jun 2023"},
     false,
     Rule::dateDescriptionSplit},
    {"OneDateOnly", {"01 Jun 2023", "", "", "", "", ""}, false},
    {"WordsThatAreNoDates", {"01 Jun 2023", "REF", "", "02 Jun 2023", "CD", "05 Jun 2023"}, false},
};

class GluedDates : public ::testing::TestWithParam<GluedDateCase> {};

TEST_P(GluedDates, GetTheirColumnBackWhenTheyAreDates) {
    const auto& param = GetParam();
    const ExtractedTable table = gluedDates(param.leads);
    RuleSet off;
    if (param.ruleOff)
        off.insert(*param.ruleOff);
    const ExtractedTable result = RuleSwitch::withRulesOff(
        off, [&] { return MergedColumnSplit::splitMergedColumns(table, 0, 1); });
    if (!param.split) {
        EXPECT_EQ(result, table);
        return;
    }
    ASSERT_EQ(result.columnCount(), 3);
    const auto grid = result.textGrid();
    EXPECT_EQ(grid[0], (std::vector<std::string>{"Date", "Descri ption", "Paid out"}));
    for (std::size_t i = 0; i < param.leads.size(); ++i) {
        std::string date = param.leads[i];
        std::string description = "PAYEE" + std::to_string(i);
        // The mark lies left of the cut but is expected with the text: 02 Jun 2023 [ becomes the
        // date 02 Jun 2023 and the description [ PAYEE3. The two characters dropped are the space
        // and the bracket.
        if (date.ends_with(" [")) {
            date.resize(date.size() - 2);
            description = "[ " + description;
        }
        EXPECT_EQ(grid[i + 1],
                  (std::vector<std::string>{date, description, std::to_string(10 + i) + ".00"}));
    }
}

INSTANTIATE_TEST_SUITE_P(MergedColumnSplit, GluedDates, ::testing::ValuesIn(kGluedDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
