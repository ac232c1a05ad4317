#include "grid/HeaderDetector.h"

#include <gtest/gtest.h>

#include "TableOf.h"

namespace vx::HeaderDetector {

void PrintTo(const Result& result, std::ostream* out) {
    *out << "{headerRowCount " << result.headerRowCount << ", confidence " << result.confidence
         << ", roles " << ::testing::PrintToString(result.roles) << ", signals "
         << ::testing::PrintToString(result.signals) << ", dropped " << result.droppedLeadingRows
         << "}";
}

namespace {

using testing::geometryOf;
using testing::tableOf;
using testing::TextGrid;
using Signals = std::vector<std::string>;

// Date | Details | Paid out | Paid in | Balance, oldest first.
const TextGrid kBody = {
    {"01/05/2024", "Brought forward", "", "", "100.00"},
    {"02/05/2024", "Coffee", "3.50", "", "96.50"},
    {"03/05/2024", "Salary", "", "1,000.00", "1,096.50"},
    {"04/05/2024", "Rent", "500.00", "", "596.50"},
    {"05/05/2024", "Refund", "", "5.00", "601.50"},
};
const std::vector<std::string> kColumnNames = {"Date", "Details", "Paid out", "Paid in", "Balance"};

TextGrid withBody(TextGrid top) {
    top.insert(top.end(), kBody.begin(), kBody.end());
    return top;
}

std::vector<ColumnRoleGuess> statementRoles() {
    return {{ColumnRole::date, 0.9, "header"},
            {ColumnRole::description, 0.9, "header"},
            {ColumnRole::debit, 0.9, "header"},
            {ColumnRole::credit, 0.9, "header"},
            {ColumnRole::balance, 0.9, "header"}};
}

// --- Row scoring ---

struct RowScoreCase {
    std::string_view name;
    std::vector<std::string> row;
    int columnCount;
    std::set<int> typed;
    bool bold;
    double bodyBold;
    Signals signals;
    double score;
};

const RowScoreCase kRowScoreCases[] = {
    {"EmptyRow", {"", "", ""}, 3, {0}, false, 0, {"empty"}, -0.2},
    {"ColumnNames",
     kColumnNames,
     5,
     {0, 2, 3, 4},
     false,
     0,
     {"keywords 100%", "all text", "text over numbers"},
     2.5},
    {"TransactionRow",
     {"01/02/2024", "Coffee", "3.50", "", "96.50"},
     5,
     {0, 2, 3, 4},
     false,
     0,
     {"data"},
     -2.1},
    {"TitleInWideTable",
     {"", "Account statement", "", "", ""},
     5,
     {0, 2},
     false,
     0,
     {"all text", "sparse unlabelled row", "lone label"},
     -1.0},
    {"TitleOverTypedColumn",
     {"Account statement", "", "", "", ""},
     5,
     {0, 2},
     false,
     0,
     {"all text", "text over numbers", "sparse unlabelled row", "lone label"},
     -0.6},
    {"TitleInThreeColumns",
     {"Statement", "", ""},
     3,
     {},
     false,
     0,
     {"all text", "sparse unlabelled row", "lone label"},
     -1.0},
    {"TitleInNarrowTable", {"Account statement", ""}, 2, {}, false, 0, {"all text"}, 0.5},
    {"TwoOfThreeKeywords",
     {"Date", "Notes", "Amount"},
     3,
     {0, 2},
     false,
     0,
     {"keywords 66%", "all text", "text over numbers"},
     1.6 * 2 / 3 + 0.9},
    {"BoldTitleIsSparedSparseAndRepeated",
     {"Summary", "Summary", "", "", ""},
     5,
     {},
     true,
     0,
     {"all text", "bold"},
     1.1},
    {"BoldRowOverBoldBody",
     {"Summary", "", "", "", ""},
     5,
     {},
     true,
     0.4,
     {"all text", "lone label"},
     -0.1},
    {"RepeatedWords",
     {"Group", "Group", "Group"},
     3,
     {},
     false,
     0,
     {"all text", "repeated words"},
     -0.4},
    // "Total" names a role, so the repeats are column names, not noise.
    {"RepeatedKeywords",
     {"Total", "Total", "Total"},
     3,
     {},
     false,
     0,
     {"keywords 100%", "all text"},
     2.1},
};

class HeaderRowScore : public ::testing::TestWithParam<RowScoreCase> {};

TEST_P(HeaderRowScore, WeighsItsSignals) {
    const auto& param = GetParam();
    const ExtractedTable table =
        tableOf({param.row}, 0, param.bold ? std::vector<int>{0} : std::vector<int>{});
    const RowScore result =
        headerRowScore(0, table.textGrid(), param.typed, table, param.columnCount, param.bodyBold);
    EXPECT_EQ(result.signals, param.signals);
    EXPECT_NEAR(result.score, param.score, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeaderRowScore, ::testing::ValuesIn(kRowScoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A section heading printed alone under the column names reads as a heading,
// not as a second header line, whatever header word it holds ("credits").
TEST(HeaderRowScore, LoneLabelUnderTheColumnNamesIsNoHeader) {
    const TextGrid grid{{"Trans date", "Post date", "Description", "Amount"},
                        {"", "", "PAYMENTS AND OTHER CREDITS", ""},
                        {"02 Jan", "02 Jan", "PAYMENT - THANK YOU", "1,484.05 CR"}};
    const ExtractedTable table = tableOf(grid, 0, {0, 1});
    const RowScore heading = headerRowScore(1, grid, {}, table, 4, 0);
    EXPECT_EQ(heading.signals, Signals{"lone label"});
    EXPECT_NEAR(heading.score, -0.6, 1e-9);
    // Alone in the first row it is still scored as a title would be.
    const RowScore first = headerRowScore(0, {grid[1]}, {}, tableOf({grid[1]}, 0, {0}), 4, 0);
    EXPECT_GT(first.score, 0);
}

// A bold line with a date and an amount opens the body even where the body
// is too short for its columns to count as dates and money.
TEST(HeaderRowScore, DatedAmountIsNoHeaderInASparseTable) {
    const TextGrid grid{{"01 Jul 24", "BALANCE BROUGHT FORWARD", "", "", "2,631.55"}};
    const RowScore score = headerRowScore(0, grid, {}, tableOf(grid, 0, {0}), 5, 0);
    EXPECT_NE(std::find(score.signals.begin(), score.signals.end(), "dated amount"),
              score.signals.end());
    EXPECT_LT(score.score, 0);
}

TEST(HeaderRowScore, TableWideFacts) {
    const TextGrid grid = withBody({kColumnNames});
    // Body after the first four rows: the paid-out column holds only 500.00 there.
    EXPECT_EQ(typedColumns(grid, 5, 4), (std::set<int>{0, 2, 3, 4}));
    // A column with nothing in the body is not typed.
    EXPECT_EQ(typedColumns({{"A", "B"}, {"01/01/2024", ""}}, 2, 1), (std::set<int>{0}));

    const ExtractedTable plain = tableOf(grid, 0, {0});
    EXPECT_TRUE(isBoldRow(plain, 0));
    EXPECT_FALSE(isBoldRow(plain, 1)); // no styled fragment
    EXPECT_EQ(bodyBoldShare(plain, 1), 0.0);
    const ExtractedTable styled = tableOf(grid, 0, {0, 1, 2}, true);
    // Rows 1 and 2 hold 3 and 4 bold fragments; rows 3 to 5 hold 12 regular ones.
    EXPECT_NEAR(bodyBoldShare(styled, 1), 7.0 / 19.0, 1e-12);

    // A column's body texts read the same from the table as from its grid.
    for (const int column : {-1, 0, 2, 4, 7})
        for (const int headerRows : {-2, 0, 4, 99})
            EXPECT_EQ(columnBodyTexts(styled, column, headerRows),
                      columnBodyTexts(styled.textGrid(), column, headerRows));
    // A row too short for the column, and a cell without text, read as "".
    ExtractedTable ragged = tableOf({{"Date", "Amount"}, {"01/01/2024", "5.00"}, {"x", "7.00"}});
    ragged.rows[1].pop_back();
    ragged.rows[2][1].text.reset();
    EXPECT_EQ(columnBodyTexts(ragged, 1, 0), (std::vector<std::string>{"Amount", "", ""}));
}

TEST(HeaderRowScore, DataRowsAndSummaryBoxes) {
    const TextGrid grid = {
        {"01/05/2024", "Coffee"},
        {"Opening balance", "1,000.00"},
        {"Total paid", "1,000.00"},
        {"Jane Smith", "Account 1234"},
    };
    EXPECT_TRUE(isDataRow(0, grid, true)); // a date always counts
    EXPECT_TRUE(isDataRow(1, grid, false));
    EXPECT_FALSE(isDataRow(1, grid, true)); // part of a summary box
    EXPECT_FALSE(isDataRow(2, grid, false));
    EXPECT_FALSE(isDataRow(3, grid, false));
}

// --- Header row choice ---

struct DetectionCase {
    std::string_view name;
    TextGrid grid;
    int builderHeaderRows;
    std::vector<int> boldRows;
    std::optional<std::vector<CellSpan>> spans;
    int headerRowCount;
    double confidence;
    Signals signals;
    int dropped;
};

const DetectionCase kDetectionCases[] = {
    {"NoHeaderRow", kBody, 0, {}, std::nullopt, 0, 0.85, {"no header"}, 0},
    {"OneHeaderRow",
     withBody({kColumnNames}),
     0,
     {},
     std::nullopt,
     1,
     0.98,
     {"row 1: keywords 100%, all text, text over numbers"},
     0},
    {"TwoHeaderRows",
     withBody({{"Transaction", "", "Amount", "", ""},
               {"Date", "Details", "Paid out", "Paid in", "(GBP)"}}),
     0,
     {},
     std::nullopt,
     2,
     0.98,
     {"row 1: keywords 100%, all text, text over numbers",
      "row 2: keywords 80%, all text, text over numbers"},
     0},
    // A group title over two columns, the column names, and a bold line of units.
    {"ThreeHeaderRows",
     withBody({{"Date", "Transaction", "Amount", "", "Balance"},
               {"", "", "Paid out", "Paid in", ""},
               {"(dd/mm)", "", "GBP", "GBP", "GBP"}}),
     0,
     {2},
     std::vector<CellSpan>{{0, 2, 1, 2}},
     3,
     0.9,
     {"row 1: keywords 100%, all text, text over numbers, grouped header",
      "row 2: keywords 100%, all text, text over numbers",
      "row 3: all text, text over numbers, bold"},
     0},
    {"BuilderMultiLevel",
     withBody({kColumnNames, {"", "", "", "", "GBP"}}),
     2,
     {},
     std::nullopt,
     2,
     0.98,
     {"row 1: keywords 100%, all text, text over numbers", "builder multi-level"},
     0},
    {"TitleAndHolderAboveTheHeader",
     withBody({{"Account summary", "", "", "", ""},
               {"Jane Smith", "", "", "", ""},
               {"Date", "Details", "Withdrawals", "Deposits", "Balance"}}),
     0,
     {},
     std::nullopt,
     1,
     0.98,
     {"row 3: keywords 100%, all text, text over numbers (under 2 non-header rows dropped)"},
     2},
    {"OneTitleAboveTheHeader",
     withBody({{"Account summary", "", "", "", ""}, kColumnNames}),
     0,
     {},
     std::nullopt,
     1,
     0.98,
     {"row 2: keywords 100%, all text, text over numbers (under 1 non-header row dropped)"},
     1},
    // An opening-balance line is a transaction row: the header below it is
    // not taken and the leading rows stay.
    {"OpeningBalanceAboveTheHeader",
     withBody({{"Account summary", "", "", "", ""},
               {"Opening balance", "", "", "", "1,000.00"},
               {"Date", "Details", "Withdrawals", "Deposits", "Balance"}}),
     0,
     {},
     std::nullopt,
     0,
     0.85,
     {"no header"},
     0},
    // Opening and closing figures side by side read as a summary box.
    {"SummaryBoxAboveTheHeader",
     withBody({{"Account summary", "", "", "", ""},
               {"Opening balance", "", "1,000.00", "Closing balance", "1,200.00"},
               {"Date", "Details", "Withdrawals", "Deposits", "Balance"}}),
     0,
     {},
     std::nullopt,
     1,
     0.98,
     {"row 3: keywords 100%, all text, text over numbers (under 2 non-header rows dropped)"},
     2},
    // Account lines over the column names score as a header of their own,
    // but name no column: the names under them are the header.
    {"AccountLinesOverTheColumnNames",
     {{"", "3203 PL.OPER SALVADOR 07-16", "1.069-3 CARAJAS MATERIAIS LTDA"},
      {"", "", "TAX ID 003.656.804/0001-31"},
      {"Date", "Details", "Amount"},
      {"01/05/2024", "Coffee", "3.50"},
      {"02/05/2024", "Salary", "1,000.00"},
      {"03/05/2024", "Rent", "500.00-"},
      {"04/05/2024", "Refund", "5.00"}},
     0,
     {},
     std::nullopt,
     1,
     0.98,
     {"row 3: keywords 100%, all text, text over numbers (under 2 non-header rows dropped)"},
     2},
    // Under a header of other words, a line that names only some of its
    // cells is a row of the table.
    {"PartlyNamedLineUnderAHeader",
     {{"", "Principal", "Supplementary", "Administrative Charges"},
      {"Titanium", "S$194.40", "S$97.20", "S$10.00"},
      {"Gold Credit Card", "", "Returned Cheque", "S$20 S$30"},
      {"Platinum", "S$162.00", "S$81.00", "S$5.00"},
      {"Classic", "S$32.40", "S$32.40", "S$10.00"}},
     0,
     {},
     std::nullopt,
     1,
     0.78,
     {"row 1: all text, text over numbers"},
     0},
    // Only the row right under a single title may be a lone keyword.
    {"LoneKeywordBelowTwoRows",
     withBody({{"Account summary", "", "", "", ""},
               {"Jane Smith", "", "", "", ""},
               {"", "", "", "", "Balance"}}),
     0,
     {},
     std::nullopt,
     0,
     0.85,
     {"no header"},
     0},
    // A bold balance brought forward with its date, under a bold header. Dates
    // and balances stand only on a day's first and last rows and the header
    // repeats below, so neither column reads as typed data.
    {"BoldDatedBalanceUnderTheHeader",
     {{"Date", "Description", "Paid out", "Paid in", "Balance"},
      {"01/04/25", "BALANCE BROUGHT FORWARD", "", "", "1,126.00"},
      {"", "CARD PAYMENT TO PRET", "89.72", "", ""},
      {"", "BANK GIRO CREDIT", "", "369.85", ""},
      {"", "DIRECT DEBIT OCTOPUS", "132.57", "", "1,149.52"},
      {"02/04/25", "CARD PAYMENT TO GREGGS", "50.34", "", ""},
      {"Date", "Description", "Paid out", "Paid in", "Balance"},
      {"", "ATM WITHDRAWAL LEEDS", "30.00", "", "1,036.55"},
      {"Date", "Description", "Paid out", "Paid in", "Balance"},
      {"", "CARD PAYMENT TO TESCO", "32.63", "", ""}},
     0,
     {0, 1},
     std::nullopt,
     1,
     0.98,
     {"row 1: keywords 100%, all text, text over numbers, bold"},
     0},
    {"EmptyFirstRow",
     {{"", ""}, {"Alpha", "Beta"}, {"Gamma", "Delta"}, {"Epsilon", "Zeta"}},
     0,
     {},
     std::nullopt,
     0,
     0.65,
     {"no header"},
     0},
};

class HeaderChoice : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(HeaderChoice, TakesHeaderRowsWithConfidence) {
    const auto& param = GetParam();
    ExtractedTable table = tableOf(param.grid, param.builderHeaderRows, param.boldRows);
    table.spans = param.spans;
    const Result result = detectHeader(table, {});
    EXPECT_EQ(result.headerRowCount, param.headerRowCount);
    EXPECT_NEAR(result.confidence, param.confidence, 1e-9);
    EXPECT_EQ(result.signals, param.signals);
    EXPECT_EQ(result.droppedLeadingRows, param.dropped);
    EXPECT_EQ(result, detectHeaderRows(table, {}));
}

INSTANTIATE_TEST_SUITE_P(Tables, HeaderChoice, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderChoice, RolesFollowTheChosenHeader) {
    const Result one = detectHeader(tableOf(withBody({kColumnNames})), {});
    EXPECT_EQ(one.roles, statementRoles());

    // Roles apply to the table after the drop.
    const Result dropped =
        detectHeader(tableOf(withBody({{"Account summary", "", "", "", ""},
                                       {"Jane Smith", "", "", "", ""},
                                       {"Date", "Details", "Withdrawals", "Deposits", "Balance"}})),
                     {});
    EXPECT_EQ(dropped.roles, statementRoles());

    // A section heading in one cell under the column names is body, though
    // its words name columns.
    const Result sectioned = detectHeader(
        tableOf(withBody({kColumnNames, {"", "PAYMENTS AND OTHER CREDITS", "", "", ""}})), {});
    EXPECT_EQ(sectioned.headerRowCount, 1);
    EXPECT_EQ(sectioned.roles, statementRoles());

    const Result none = detectHeader(tableOf(kBody), {});
    ASSERT_EQ(none.roles.size(), 5u);
    EXPECT_EQ(none.roles[0], (ColumnRoleGuess{ColumnRole::date, 0.75, "content"}));
    EXPECT_EQ(none.roles[4], (ColumnRoleGuess{ColumnRole::balance, 0.55, "content"}));
}

TEST(HeaderChoice, TinyTables) {
    const Result oneRow = detectHeader(tableOf({kColumnNames}), {});
    const Result expected{
        0, 0.3, std::vector(5, ColumnRoleGuess{ColumnRole::other, 0.3, "content"}), {"tiny"}, 0};
    EXPECT_EQ(oneRow, expected);
    EXPECT_EQ(detectHeader(tableOf({}), {}), (Result{0, 0.3, {}, {"tiny"}, 0}));
}

TEST(HeaderChoice, BoldTitleOverBoldBodyIsNoHeader) {
    // The title scores 0.3 (text over numbers, lone label): above the data
    // but not a header, so the detector is unsure.
    const TextGrid grid = withBody({{"Account summary", "", "", "", ""}});
    const Result result = detectHeader(tableOf(grid, 0, {0, 1, 2, 3, 4, 5}), {});
    EXPECT_EQ(result.headerRowCount, 0);
    EXPECT_NEAR(result.confidence, 0.45, 1e-9);
}

TEST(HeaderChoice, RuleUnderTheHeaderRaisesTheScores) {
    // Three of four names are keywords (2.1) and the row below scores 0 (a
    // time outside the typed columns), so neither cap nor data bonus hides the ruling.
    const TextGrid grid = {
        {"Date", "Details", "Info", "Amount"}, {"", "Card purchase", "12:30", ""},
        {"01/05/2024", "Coffee", "", "3.50"},  {"02/05/2024", "Tea", "", "2.50"},
        {"03/05/2024", "Cake", "", "4.00"},    {"04/05/2024", "Salary", "", "1,000.00"},
    };
    ExtractedTable table = tableOf(grid);
    const Result plain = detectHeader(table, {});
    EXPECT_NEAR(plain.confidence, 0.5 + 0.2 * 2.1, 1e-9);

    table.geometry = geometryOf(6, 4);
    const double boundary = (table.geometry->rows[0].upper + table.geometry->rows[1].lower) / 2;
    const std::vector<RulingLine> rulings = {
        makeRulingLine(RulingLine::Axis::vertical, 0.5, 0, 1),
        makeRulingLine(RulingLine::Axis::horizontal, boundary, 0, 1)};
    const Result ruled = detectHeader(table, rulings);
    EXPECT_NEAR(ruled.confidence, 0.98, 1e-9);
    EXPECT_EQ(ruled.signals,
              (Signals{"row 1: keywords 75%, all text, text over numbers", "rule under header"}));

    // A ruling under the second row is not under the header.
    const double lower = (table.geometry->rows[1].upper + table.geometry->rows[2].lower) / 2;
    EXPECT_EQ(detectHeader(table, {makeRulingLine(RulingLine::Axis::horizontal, lower, 0, 1)}),
              plain);
    // Geometry that does not match the rows is not trusted.
    table.geometry->rows.pop_back();
    EXPECT_EQ(detectHeader(table, rulings), plain);
}

TEST(HeaderChoice, RuleUnderAHeaderBelowDroppedRows) {
    // The ruling and the row below are looked for under the header found,
    // not under the title that is dropped.
    const TextGrid grid = {
        {"Account summary", "", "", ""},          {"Date", "Details", "Info", "Amount"},
        {"", "Card purchase", "12:30", ""},       {"01/05/2024", "Coffee", "", "3.50"},
        {"02/05/2024", "Tea", "", "2.50"},        {"03/05/2024", "Cake", "", "4.00"},
        {"04/05/2024", "Salary", "", "1,000.00"},
    };
    ExtractedTable table = tableOf(grid);
    table.geometry = geometryOf(7, 4);
    const auto& rows = table.geometry->rows;
    const auto ruleBelow = [&](int row) {
        return makeRulingLine(RulingLine::Axis::horizontal,
                              (rows[static_cast<std::size_t>(row)].upper +
                               rows[static_cast<std::size_t>(row) + 1].lower) /
                                  2,
                              0, 1);
    };
    const std::string entry =
        "row 2: keywords 75%, all text, text over numbers (under 1 non-header row dropped)";

    const Result underTitle = detectHeader(table, {ruleBelow(0)});
    EXPECT_EQ(underTitle.signals, Signals{entry});
    EXPECT_NEAR(underTitle.confidence, 0.5 + 0.2 * 2.1, 1e-9);
    EXPECT_EQ(underTitle.droppedLeadingRows, 1);

    const Result underHeader = detectHeader(table, {ruleBelow(1)});
    EXPECT_EQ(underHeader.signals, (Signals{entry, "rule under header"}));
    EXPECT_NEAR(underHeader.confidence, 0.98, 1e-9);
}

TEST(HeaderChoice, BuilderCountBeyondTheRowsIsClamped) {
    const Result result = detectHeader(tableOf({kColumnNames, {"", "", "", "", "GBP"}}, 3), {});
    EXPECT_EQ(result.headerRowCount, 2);
}

} // namespace
} // namespace vx::HeaderDetector
