// The continuation regrid's gates and its shared geometry.

#include <gtest/gtest.h>

#include <cstdlib>

#include "columns/ContinuationRegrid.h"
#include "columns/StatementSketch.h"
#include "core/RuleSwitch.h"

namespace vx::ContinuationRegrid {
namespace {

using namespace vx::testing;

// Unlike piece(), the width is given rather than derived from the text, so a test can set the gap
// between two fragments exactly.
TextFragment boxed(std::string text, double x, double width, double y = 0.1) {
    return TextFragment{std::move(text),
                        Provenance(0, {x, y, width, 0.01}, TextSource::textLayer, 1), std::nullopt,
                        std::nullopt, std::nullopt};
}

// The first fragment ends at 0.115. A neighbour starting at 0.120 leaves a gap of 0.005 and joins
// it; one starting at 0.125 leaves 0.010 and opens a second group. A fragment whose y is not a
// number ends up in no group at all.
TEST(WordGroups, FragmentsChainWhileTheGapIsSmall) {
    EXPECT_EQ(wordGroups({boxed("a", 0.100, 0.015), boxed("b", 0.120, 0.01)}).size(), 1u);
    EXPECT_EQ(wordGroups({boxed("a", 0.100, 0.015), boxed("b", 0.125, 0.01)}).size(), 2u);
    // Lines come in vertical order, each left to right.
    const auto groups = wordGroups(
        {boxed("low", 0.3, 0.01, 0.5), boxed("right", 0.5, 0.01), boxed("left", 0.1, 0.01)});
    // "left" and "right" share a line but stand far apart, so they form two groups, ordered by x
    // although "right" was passed first.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0][0].text, "left");
    EXPECT_EQ(groups[1][0].text, "right");
    EXPECT_EQ(groups[2][0].text, "low");
    EXPECT_TRUE(wordGroups({boxed("nan", 0.1, 0.01, std::nan(""))}).empty());
}

// A span runs from the leftmost start to the rightmost end of a column's text. "Paid out" has 8
// characters, so it reaches 0.50 + 0.048 = 0.548; skipping the header leaves "400.00" as the
// widest, ending at 0.536. Skipping all five rows still returns one entry per column, each without
// a value.
TEST(ColumnTextExtents, SpansSkippedRowsAndZeroWidth) {
    const auto table = firstStatementPage();
    const auto all = columnTextExtents(table, 0);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2], (ClosedRange{0.50, 0.50 + 8 * kCharacterWidth})) << "\"Paid out\" is widest";
    const auto body = columnTextExtents(table, 1);
    EXPECT_EQ(body[2], (ClosedRange{0.50, 0.50 + 6 * kCharacterWidth}));
    for (const auto& extent : columnTextExtents(table, 5))
        EXPECT_FALSE(extent.has_value());
    // Text of zero width gives no span, so a column holding nothing else counts as having none.
    auto flat = table;
    flat.rows = {{cellFromFragments({boxed("x", 0.2, 0)})}};
    EXPECT_EQ(columnTextExtents(flat, 0), (std::vector<std::optional<ClosedRange>>{std::nullopt}));
    EXPECT_TRUE(columnTextExtents(ExtractedTable{}, 0).empty());
}

// The lone table has no header row and its roles were guessed from content, so it cannot serve as
// its own reference.
TEST(ContinuationRegrid, NothingToDoWithoutAReference) {
    std::vector<ExtractedTable> none;
    EXPECT_EQ(regridContinuationTables(none, std::nullopt), 0);
    std::vector<ExtractedTable> alone{secondPage()};
    const auto before = alone;
    EXPECT_EQ(regridContinuationTables(alone, std::nullopt), 0);
    EXPECT_EQ(alone, before);
}

// The second table claims a header, but that row holds a date and amounts. It is therefore re-cut
// onto the first page's columns and its header count drops to 0. Position outweighs its own roles:
// 30.00 was labelled a debit, yet at 0.62 it falls under "Paid in", leaving "Paid out" empty.
TEST(ContinuationRegrid, AHeaderRowOfDataIsNoReferenceAndBecomesData) {
    const auto continuation = withHeaderRoles(
        gridTable(1, 0.1, {0.05, 0.15, 0.62, 0.76},
                  {{"05/04/2024", "Books", "30.00", "1,234.56"},
                   {"06/04/2024", "Fuel", "40.00", "1,194.56"},
                   {"07/04/2024", "Gym", "10.00", "1,184.56"}},
                  1),
        {ColumnRole::date, ColumnRole::description, ColumnRole::debit, ColumnRole::balance});
    EXPECT_TRUE(headerRowLooksLikeData(continuation));
    std::vector<ExtractedTable> tables{firstStatementPage(), continuation};
    ASSERT_EQ(regridContinuationTables(tables, std::nullopt), 1);
    EXPECT_EQ(tables[1].headerRowCount, 0);
    EXPECT_EQ(texts(tables[1]).front(),
              (std::vector<std::string>{"05/04/2024", "Books", "", "30.00", "1,234.56"}));
}

TEST(ContinuationRegrid, RefusalsLeaveTheTableAsItWas) {
    const auto reference = firstStatementPage();
    // Two rows are too few without anyWidth, even when both are dated.
    auto shortTable = secondPage();
    // Each refusal below changes one thing about the page or the reference. The unchanged pair is
    // accepted right after this one, which shows that the change itself causes the refusal.
    shortTable.rows.pop_back();
    EXPECT_FALSE(regridOnto(shortTable, reference, false));
    EXPECT_TRUE(regridOnto(secondPage(), reference, false));
    // A reference column without any text.
    auto blank = reference;
    for (auto& row : blank.rows)
        row[3] = emptyCell();
    EXPECT_FALSE(regridOnto(secondPage(), blank, false));
    // A reference whose first row is an account summary the grid took in: its
    // line stretches "Paid out" over the middle of "Paid in", where 30.00 would
    // land in "Paid out".
    auto summarised = reference;
    // The summary has 40 characters, so it runs from 0.50 to 0.74. That covers "Paid in", which
    // spans 0.62 to 0.662, and the centre of 30.00 at 0.635.
    summarised.rows.insert(summarised.rows.begin(),
                           {emptyCell(), emptyCell(),
                            cellOf({{"Ending balance on 30 April 2024 1,087.50", 0.50}}, 0.1, 0),
                            emptyCell(), emptyCell()});
    EXPECT_FALSE(regridOnto(secondPage(), summarised, false));
    // A reference without a date role.
    auto undated = reference;
    undated.columnRoles = guesses({ColumnRole::other, ColumnRole::description, ColumnRole::debit,
                                   ColumnRole::credit, ColumnRole::balance},
                                  "header");
    EXPECT_FALSE(regridOnto(secondPage(), undated, false));
    // A table with its own (keyword) header is no continuation, unless its rows
    // are squeezed transactions (a date and two amounts in at most four columns).
    auto headed = secondPage();
    // Clearing the balances leaves one amount per row. With two, the rows would count as squeezed
    // transactions and the table's own header would not keep it out.
    for (auto& row : headed.rows)
        row[3] = emptyCell();
    std::vector<std::vector<Cell>> rows{{cellOf({{"Date", 0.05}}, 0.08, 1),
                                         cellOf({{"Details", 0.15}}, 0.08, 1), emptyCell(),
                                         cellOf({{"Balance", 0.76}}, 0.08, 1)}};
    rows.insert(rows.end(), headed.rows.begin(), headed.rows.end());
    headed.rows = std::move(rows);
    headed.headerRowCount = 1;
    EXPECT_FALSE(regridOnto(headed, reference, false));
}

TEST(ContinuationRegrid, AReferenceNumberReachingIntoAMoneyColumnStaysWithTheText) {
    // The number's 12 characters span 0.47 to 0.542, which puts its centre at 0.506, inside "Paid
    // out". Placing it by centre alone would turn an account number into a payment.
    auto continuation = secondPage();
    // A long account number printed just left of "Paid out", its centre inside it.
    continuation.rows[1][1] = cellOf({{"Refund", 0.15}, {"123456789012", 0.47}}, 0.12, 1);
    const auto regridded = regridOnto(continuation, firstStatementPage(), false);
    ASSERT_TRUE(regridded);
    EXPECT_EQ(texts(*regridded)[1], (std::vector<std::string>{"06/04/2024", "Refund 123456789012",
                                                              "", "30.00", "1,097.50"}));
}

// With anyWidth set, the re-cut rows must show an amount in the balance column. Column 3 of the
// continuation is its balance, so emptying it turns the same pair from accepted to refused.
TEST(ContinuationRegrid, AnyWidthJudgesByTheBalanceColumn) {
    auto reference = firstStatementPage();
    auto continuation = secondPage();
    EXPECT_TRUE(regridOnto(continuation, reference, true));
    // No re-cut row with an amount in the balance column.
    for (auto& row : continuation.rows)
        row[3] = emptyCell();
    EXPECT_FALSE(regridOnto(continuation, reference, true));
}

// A 7-column statement without its own header after a 5-column header table.
std::vector<ExtractedTable> headerPriorityCase() {
    // The columns at 0.30 and 0.42 have no counterpart in the first page's five, where nothing
    // lies between the description's end at 0.216 and "Paid out" at 0.50.
    const std::vector<double> xs{0.05, 0.15, 0.30, 0.42, 0.50, 0.62, 0.76};
    auto wide = gridTable(1, 0.1, xs,
                          {{"01/05/2024", "Shop", "R1", "x", "5.00", "", "95.00"},
                           {"02/05/2024", "Shop", "R2", "x", "5.00", "", "90.00"},
                           {"03/05/2024", "Pay", "R3", "x", "", "10.00", "100.00"},
                           {"04/05/2024", "Shop", "R4", "x", "5.00", "", "95.00"},
                           {"05/05/2024", "Shop", "R5", "x", "5.00", "", "90.00"}});
    wide.columnRoles =
        guesses({ColumnRole::date, ColumnRole::description, ColumnRole::reference,
                 ColumnRole::other, ColumnRole::debit, ColumnRole::credit, ColumnRole::balance},
                "content", 0.6);
    // The next page glued reference and code together.
    std::vector<std::vector<CellSketch>> rows;
    // Six cells per row: the third holds two pieces, at 0.30 and 0.42, which only the seven-column
    // layout can separate.
    for (int r = 0; r < 3; ++r)
        rows.push_back({{{"0" + std::to_string(r + 6) + "/05/2024", 0.05}},
                        {{"Shop", 0.15}},
                        {{"R9", 0.30}, {"y", 0.42}},
                        {{"5.00", 0.50}},
                        {},
                        {{"80.00", 0.76}}});
    auto next = sketchTable(2, 0.1, rows);
    next.columnRoles = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::reference,
                                ColumnRole::debit, ColumnRole::credit, ColumnRole::balance},
                               "content", 0.6);
    return {firstStatementPage(), wide, next};
}

// With the rule on, the headed first page stays the reference, and neither later table can be
// re-cut onto its five columns. With it off, the wide table takes over as reference, so the last
// table gains a seventh column and "y" leaves the cell it shared with "R9". The wide table itself
// is unchanged either way.
TEST(ContinuationRegrid, AHeaderedReferenceKeepsItsPlaceWhileTheRuleIsOn) {
    const auto before = headerPriorityCase();
    auto tables = before;
    EXPECT_EQ(regridContinuationTables(tables, std::nullopt), 0);
    EXPECT_EQ(tables, before);

    // The walk edits the tables in place, so the second one starts again from the untouched copy.
    tables = before;
    const int count = RuleSwitch::withRulesOff({Rule::regridHeaderPriority}, [&] {
        return regridContinuationTables(tables, std::nullopt);
    });
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tables[1], before[1]);
    EXPECT_EQ(texts(tables[2]).front(),
              (std::vector<std::string>{"06/05/2024", "Shop", "R9", "y", "5.00", "", "80.00"}));
}

TEST(ContinuationRegrid, DebugLinesDescribeTheWalk) {
    std::vector<ExtractedTable> tables{firstStatementPage(), secondPage()};
    ::setenv("VX_DEBUG_MERGE", "", 1);
    ::testing::internal::CaptureStderr();
    const int count = regridContinuationTables(tables, std::nullopt);
    const std::string written = ::testing::internal::GetCapturedStderr();
    ::unsetenv("VX_DEBUG_MERGE");
    EXPECT_EQ(count, 1);
    // The fit line is expected twice, once before and once after the line reporting the decision.
    // The page's three rows hold four pieces each, 12 in all. The printed spans include the
    // header: "Paid out" ends at 0.548, shown as 0.55, where the body alone would end at 0.536.
    const std::string fit = "  regrid fit 3x4 onto 5: inside 12/12 rows 3 anyWidth false\n";
    EXPECT_EQ(written, fit +
                           "regrid? t1 p[1] 3x4 hdr 0 src 5x5 p[0] fb nil ext [0.05-0.11, "
                           "0.15-0.22, 0.50-0.55, 0.62-0.66, 0.76-0.81] -> true fb false\n" +
                           fit);
}

struct TextCase {
    std::string text;
    bool referenceLike;
};

class ReferenceLikeText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReferenceLikeText, LongDigitRunsAndNonAmounts) {
    EXPECT_EQ(isReferenceLikeText(GetParam().text), GetParam().referenceLike) << GetParam().text;
}

// Nine digits in a row make a reference, even with a sign before and a dot after them; eight do
// not. Text that is no amount at all, such as "Ref ABC", is also a reference, while grouped or
// decimal amounts are not.
INSTANTIATE_TEST_SUITE_P(Cases, ReferenceLikeText,
                         ::testing::Values(TextCase{"123456789", true},
                                           TextCase{"-123456789.", true},
                                           TextCase{"12345678", false}, TextCase{"Ref ABC", true},
                                           TextCase{"1,234.56", false}, TextCase{"12.50", false}));

} // namespace
} // namespace vx::ContinuationRegrid
