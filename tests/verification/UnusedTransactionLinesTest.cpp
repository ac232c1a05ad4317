/*
 * Checks the count of lines that look like transactions but lie outside the tables a statement was
 * read from. StatementPage builds a page with one table and adds free words, and count() passes
 * that table's id as the one in use. The parameterised cases vary one free line at a time, and
 * later tests vary fragment source, role, table choice and header. The last tests cover the
 * grouping beneath this: fragments into lines, and lines into word groups.
 */
#include "verification/UnusedTransactionLines.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Table.h"
#include "grid/FragmentBuilder.h"
#include "verification/TextLineGroups.h"

namespace vx {
namespace {

using testing::word;

struct Word {
    double x;
    std::string text;
};

// The width grows by 0.006 for each character and the height is 0.01, so "ab" at x 0.1 ends at
// 0.112. The gaps between words in the tests below follow from this.
TextFragment at(double x, double y, const std::string& text,
                TextSource source = TextSource::textLayer) {
    return word(text, x, y, 0.006 * double(text.size()), 0.01, 0, source);
}

// A statement table "Date | Description | Amount | Balance" with two
// transactions, its fragments also standing among the page's own, and the
// given free words on one line below it.
struct StatementPage {
    Document document;
    Uuid tableId = Uuid::random();

    // The header can be replaced so that a test can take away the date column while the body rows
    // stay the same.
    explicit StatementPage(const std::vector<TextFragment>& free,
                           std::vector<std::string> header = {"Date", "Description", "Amount",
                                                              "Balance"}) {
        // Left edges of the four columns. The free words in the tests use 0.1, 0.25 and 0.6 to
        // line up with date, description and amount.
        const std::vector<double> xs{0.1, 0.25, 0.6, 0.75};
        const std::vector<std::vector<std::string>> texts{
            std::move(header),
            {"01 Mar", "Opening payment", "10.00", "110.00"},
            {"02 Mar", "Shop", "-5.00", "105.00"},
        };
        std::vector<std::vector<Cell>> rows;
        std::vector<TextFragment> pageFragments;
        for (std::size_t r = 0; r < texts.size(); ++r) {
            std::vector<Cell> row;
            for (std::size_t c = 0; c < xs.size(); ++c) {
                const TextFragment fragment = at(xs[c], 0.2 + 0.02 * double(r), texts[r][c]);
                // The same fragment goes to the page and into a cell, so the count has to leave
                // out text the table already used. The NoFreeText case expects 0 for that reason.
                pageFragments.push_back(fragment);
                row.push_back(cellFromFragments({fragment}));
            }
            rows.push_back(std::move(row));
        }
        pageFragments.insert(pageFragments.end(), free.begin(), free.end());
        // The box covers y from 0.2 to 0.26, which holds the three rows at 0.20, 0.22 and 0.24.
        // The free words at 0.6 lie well below it.
        Page page = makePage(0, TextSource::textLayer, std::move(pageFragments),
                             {makeExtractedTable(tableId, {0}, BoundingBox{0.05, 0.2, 0.9, 0.06},
                                                 std::move(rows), 1, false, std::nullopt)},
                             PageRole::unknown, {}, {});
        document.pages.push_back(std::move(page));
    }

    int count() const {
        return UnusedTransactionLines::findUnusedTransactionLines(document, {tableId});
    }
};

// Puts all words at y 0.6, so they form one line; a test that needs a second line must move its
// fragments itself.
std::vector<TextFragment> line(const std::vector<Word>& words) {
    std::vector<TextFragment> fragments;
    for (const auto& [x, text] : words)
        fragments.push_back(at(x, 0.6, text));
    return fragments;
}

struct LineCase {
    std::string name;
    std::vector<Word> words;
    int expected;
};

class FreeLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(FreeLines, CountOnlyTransactionLikeLines) {
    EXPECT_EQ(StatementPage(line(GetParam().words)).count(), GetParam().expected);
}

// A line counts when it has a date near the date column and an amount standing on its own. A date
// 0.008 left of the column at 0.1 is accepted, one 0.08 left is not. "45" is too plain for an
// amount, but decimals or a thousands separator as in "1,045" suffice. In DateOverThreeGroups "03"
// ends at 0.112 and "Mar" starts at 0.13, so the date must be joined from separate word groups.
// Totals and balances brought forward do not count, even with a date and an amount.
const LineCase kLineCases[] = {
    {"NoFreeText", {}, 0},
    {"DateDescriptionAmount", {{0.1, "03 Mar"}, {0.25, "Card payment"}, {0.6, "45.00"}}, 1},
    {"DateSlightlyLeftOfColumn", {{0.092, "03 Mar"}, {0.25, "Card"}, {0.6, "45.00"}}, 1},
    {"DateFarLeftOfColumn", {{0.02, "03 Mar"}, {0.25, "Card"}, {0.6, "45.00"}}, 0},
    {"NoAmount", {{0.1, "03 Mar"}, {0.25, "Card payment"}}, 0},
    {"AmountWithoutDecimals", {{0.1, "03 Mar"}, {0.25, "Card payment"}, {0.6, "45"}}, 0},
    {"DateOverThreeGroups",
     {{0.1, "03"}, {0.13, "Mar"}, {0.16, "2024"}, {0.25, "Card"}, {0.6, "45.00"}},
     1},
    {"CarryForward", {{0.1, "03 Mar"}, {0.25, "Balance brought forward"}, {0.6, "1,234.56"}}, 0},
    {"TotalLine", {{0.1, "03 Mar"}, {0.25, "TOTAL"}, {0.6, "45.00"}}, 0},
    {"TotalsLine", {{0.1, "03 Mar"}, {0.25, "Totals"}, {0.6, "45.00"}}, 0},
    {"TrailingCredit", {{0.1, "03 Mar"}, {0.25, "Refund"}, {0.6, "45.00CR"}}, 1},
    {"Parentheses", {{0.1, "03 Mar"}, {0.25, "Fee"}, {0.6, "(45.00)"}}, 1},
    {"CurrencySymbol", {{0.1, "03 Mar"}, {0.25, "Fee"}, {0.6, "£45.00"}}, 1},
    {"Rupees", {{0.1, "03 Mar"}, {0.25, "Fee"}, {0.6, "Rs.1,045.00"}}, 1},
    {"ThousandsOnly", {{0.1, "03 Mar"}, {0.25, "Fee"}, {0.6, "1,045"}}, 1},
    {"AmountWithWord", {{0.1, "03 Mar"}, {0.25, "Fee"}, {0.6, "45.00 GBP"}}, 0},
    {"NoDate", {{0.1, "Card"}, {0.25, "payment"}, {0.6, "45.00"}}, 0},
};

// The case name becomes part of the test name, so it must be unique and hold only ASCII letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, FreeLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return info.param.name; });

TEST(UnusedLines, OnlyTextLayerFragmentsWithoutRoleCount) {
    auto ocr = line({{0.1, "03 Mar"}, {0.25, "Card"}});
    // Only the amount comes from OCR. Once it is ignored, the rest is a date and a description,
    // which is not enough.
    ocr.push_back(at(0.6, 0.6, "45.00", TextSource::ocr));
    EXPECT_EQ(StatementPage(ocr).count(), 0);

    auto footer = line({{0.1, "03 Mar"}, {0.25, "Card"}, {0.6, "45.00"}});
    for (auto& fragment : footer)
        fragment.role = TextRole::pageFooter;
    EXPECT_EQ(StatementPage(footer).count(), 0);

    auto two = line({{0.1, "03 Mar"}, {0.25, "Card"}, {0.6, "45.00"}});
    for (const auto& fragment : line({{0.1, "04 Mar"}, {0.25, "Shop"}, {0.6, "1.50"}})) {
        TextFragment lower = fragment;
        // line() puts this text at 0.6 too; without the move both transactions would fall on one
        // line and could not be counted as two.
        lower.provenance.bbox.y = 0.7;
        two.push_back(lower);
    }
    EXPECT_EQ(StatementPage(two).count(), 2);
}

TEST(UnusedLines, NeedUsedTablesWithADateColumn) {
    const auto free = line({{0.1, "03 Mar"}, {0.25, "Card payment"}, {0.6, "45.00"}});
    const StatementPage page(free);
    // No table in use and an unknown table id both give 0, although the same free line counts when
    // the page's own table is passed.
    EXPECT_EQ(UnusedTransactionLines::findUnusedTransactionLines(page.document, {}), 0);
    EXPECT_EQ(UnusedTransactionLines::findUnusedTransactionLines(page.document, {Uuid::random()}),
              0);
    // Only the header differs: the first column still holds "01 Mar" and "02 Mar" but is no longer
    // named as a date.
    EXPECT_EQ(StatementPage(free, {"Reference", "Description", "Amount", "Balance"}).count(), 0);
}

TEST(LineGroups, LinesByCentreAndGroupsByGap) {
    // The vertical centres are 0.3075, 0.305 and 0.315, so "b" and "a" share a line and "c" starts
    // the next. "b" comes first in the input to show that a line is ordered from left to right.
    const std::vector<TextFragment> fragments{at(0.5, 0.3025, "b"), at(0.1, 0.3, "a"),
                                              at(0.1, 0.31, "c")};
    const auto lines = groupIntoLines(fragments);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].text, "a");
    EXPECT_EQ(lines[0][1].text, "b");

    // Two letters are 0.012 wide, so "ab" ends at 0.112 and "cd" at 0.12 leaves the gap of 0.008
    // named below.
    const auto groups = splitIntoWordGroups(
        {at(0.1, 0.3, "ab"), at(0.12, 0.3, "cd"), at(0.14, 0.3, "ef"), at(0.3, 0.3, "gh")});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].size(), 2u) << "a gap of exactly 0.008 joins";
    EXPECT_EQ(groups[1].front().text, "ef");
    EXPECT_EQ(groups[2].front().text, "gh");
}

TEST(LineGroups, BoxesThatAreNotNumbersDoNotBreakTheSort) {
    std::vector<TextFragment> fragments;
    for (int i = 0; i < 40; ++i) {
        TextFragment fragment = at(0.1 * (i % 5), 0.01 * (i % 7), "x");
        // Comparisons with NaN are false, which can break the strict weak ordering std::sort
        // requires and make its behaviour undefined. Every third box, 14 of the 40, gets such a y.
        if (i % 3 == 0)
            fragment.provenance.bbox.y = std::numeric_limits<double>::quiet_NaN();
        fragments.push_back(fragment);
    }
    std::size_t total = 0;
    for (const auto& group : groupIntoLines(fragments))
        total += splitIntoWordGroups(group).size() > 0 ? group.size() : 0;
    EXPECT_EQ(total, fragments.size());
}

} // namespace
} // namespace vx
