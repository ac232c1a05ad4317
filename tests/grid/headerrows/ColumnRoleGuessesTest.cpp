/*
 * Checks how each column of a table is given a role, with a confidence and the source of the
 * guess. Header text is tried first and yields 0.9; a column whose header names nothing falls back
 * on the values of its body rows, with a lower confidence. The header row count separates the two,
 * so it affects both steps. Most cases are plain text grids, while the last test places words at
 * positions, because there the place of a heading over its figures decides the role.
 */
#include <gtest/gtest.h>

#include "TableOf.h"
#include "grid/HeaderDetector.h"

namespace vx::HeaderDetector {
namespace {

using testing::tableOf;
using testing::TextGrid;
using R = ColumnRole;

ColumnRoleGuess header(ColumnRole role) {
    return {role, 0.9, "header"};
}

ColumnRoleGuess content(ColumnRole role, double confidence) {
    return {role, confidence, "content"};
}

struct RolesCase {
    std::string_view name;
    TextGrid grid;
    // May lie outside the table: a negative count acts as 0, and one above the number of rows as
    // all of them.
    int headerRowCount;
    std::vector<ColumnRoleGuess> expected;
};

// Must stay above kRolesCases, which copies it while being initialized; objects in one file are
// initialized from top to bottom. The third and fourth columns have gaps, so blanks must not stop
// a column from counting as money.
const TextGrid kStatementBody = {
    {"01/05/2024", "Card purchase at the corner shop", "3.50", "", "96.50"},
    {"02/05/2024", "Monthly salary from employer", "", "1,000.00", "1,096.50"},
    {"03/05/2024", "Standing order to landlord", "500.00", "", "596.50"},
    {"04/05/2024", "Refund from online retailer", "", "5.00", "601.50"},
};

TextGrid withHeader(std::vector<std::string> names, const TextGrid& body) {
    TextGrid grid{std::move(names)};
    grid.insert(grid.end(), body.begin(), body.end());
    return grid;
}

// A header naming both debit and credit is settled by the values below it: amounts make it an
// amount column, bare DR and CR marks make it other. Without a header, a single money column is a
// balance, unless signs or parentheses mark its values as amounts. Repeated numbers are no
// reference, since serial numbers have to differ. With a count of -1 the cell "Date" is read as
// body, yet two dates in three values still make a date column.
const RolesCase kRolesCases[] = {
    {"HeaderNamesEveryColumn",
     withHeader({"Date", "Particulars", "Withdrawals", "Deposits", "Balance"}, kStatementBody),
     1,
     {header(R::date), header(R::description), header(R::debit), header(R::credit),
      header(R::balance)}},
    // The lowest header line is tried first; "(GBP)" names nothing, "Amount" does.
    {"LowestHeaderLineFirst",
     {{"Transaction", "Amount"}, {"Date", "(GBP)"}, {"01/05/2024", "3.50"}, {"02/05/2024", "4.00"}},
     2,
     {header(R::date), header(R::amount)}},
    {"DebitCreditPairOverAmounts",
     {{"Date", "Amount Dr/Cr"},
      {"01/05/2024", "25.00 DR"},
      {"02/05/2024", "10.00 CR"},
      {"03/05/2024", "5.00"}},
     1,
     {header(R::date), header(R::amount)}},
    {"DebitCreditPairOverMarks",
     {{"Date", "Dr/Cr"}, {"01/05/2024", "DR"}, {"02/05/2024", "CR"}, {"03/05/2024", "DR"}},
     1,
     {header(R::date), header(R::other)}},
    // Of the money columns inferred from content, the right-most is the balance.
    {"ContentOfAStatement",
     kStatementBody,
     0,
     {content(R::date, 0.75), content(R::description, 0.6), content(R::amount, 0.4),
      content(R::amount, 0.4), content(R::balance, 0.55)}},
    {"SignedAmounts",
     {{"01/05/2024", "-3.50"}, {"02/05/2024", "1,000.00"}, {"03/05/2024", "(500.00)"}},
     0,
     {content(R::date, 0.75), content(R::amount, 0.45)}},
    {"SerialNumbersBesideMoney",
     {{"1001", "12.50"}, {"1002", "3.00"}, {"1003", "45.10"}},
     0,
     {content(R::reference, 0.5), content(R::balance, 0.45)}},
    {"RepeatedSerialNumbers",
     {{"1001", "12.50"}, {"1001", "3.00"}, {"1001", "45.10"}},
     0,
     {content(R::other, 0.5), content(R::balance, 0.45)}},
    {"CodeLikeTexts", {{"INV-20231"}, {"INV-20232"}}, 0, {content(R::reference, 0.5)}},
    {"TextsWithSpaces", {{"Ref 1234"}, {"Ref 5678"}}, 0, {content(R::other, 0.4)}},
    {"EmptyBody",
     {{"Date", ""}, {"01/05/2024", ""}, {"02/05/2024", ""}},
     1,
     {header(R::date), content(R::other, 0.3)}},
    // A count beyond the rows makes every row a header row.
    {"EveryRowAHeader",
     {{"Date", "Notes"}, {"01/05/2024", "x"}},
     5,
     {header(R::date), content(R::other, 0.3)}},
    {"NegativeCountMeansNoHeader",
     {{"Date", "Notes"}, {"01/05/2024", "x"}, {"02/05/2024", "y"}},
     -1,
     {content(R::date, 0.75), content(R::other, 0.4)}},
    {"NoColumns", {}, 1, {}},
};

// The tests below use this name as a plain suite too. The two do not clash, because the
// instantiation puts the prefix "Tables/" before the parameterized one.
class RolesFromHeaderText : public ::testing::TestWithParam<RolesCase> {};

TEST_P(RolesFromHeaderText, GuessesEveryColumn) {
    const auto& param = GetParam();
    EXPECT_EQ(rolesFromHeaderText(tableOf(param.grid), param.headerRowCount), param.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, RolesFromHeaderText, ::testing::ValuesIn(kRolesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Surrounding spaces are tolerated, and so is the row holding a dash and no amount: three serial
// numbers beside three amounts remain, one of them marked CR.
TEST(RolesFromHeaderText, SerialNumberColumns) {
    const ExtractedTable table = tableOf({{"No.", "Amount", "Note"},
                                          {"1001", "12.50", "a"},
                                          {" 1002 ", "3.00 CR", "b"},
                                          {"-", "", "c"},
                                          {"1003", "45.10", "d"}});
    EXPECT_TRUE(isSerialNumberColumn(table, 0, 1));
    // The header row is not body: read as body, "No." is no serial number.
    EXPECT_FALSE(isSerialNumberColumn(table, 0, 0));
    EXPECT_FALSE(isSerialNumberColumn(table, 2, 1));

    // Two digits are too short, thirteen too long, and money needs three values.
    EXPECT_FALSE(
        isSerialNumberColumn(tableOf({{"10", "1.00"}, {"11", "2.00"}, {"12", "3.00"}}), 0, 0));
    EXPECT_FALSE(isSerialNumberColumn(
        tableOf({{"1234567890123", "1.00"}, {"1002", "2.00"}, {"1003", "3.00"}}), 0, 0));
    // The serial numbers are fine here, but just two rows hold money.
    EXPECT_FALSE(isSerialNumberColumn(
        tableOf({{"1001", "1.00"}, {"1002", "2.00"}, {"1003", "n/a"}, {"1004", "n/a"}}), 0, 0));

    // A code needs enough digits and no spaces: five digits pass, three are too few, and "Ref
    // 1234" fails on its space.
    EXPECT_TRUE(isCodeLikeText("INV-20231"));
    EXPECT_FALSE(isCodeLikeText("INV-201"));
    EXPECT_FALSE(isCodeLikeText("Ref 1234"));
}

// A heading line the grid cut into fewer columns than it names: a
// description's name shares its cell with the reference printed after it, and
// the figures' name with an empty column's name standing past the figures.
TEST(RolesFromHeaderText, AJoinedHeadingNamesTheColumnByTheWordsOverItsFigures) {
    using testing::word;
    // Width follows from the length in bytes, at 0.012 each, so an accented letter in UTF-8 counts
    // twice: "Débito" is 7 bytes and 0.084 wide.
    const auto cellOf = [](const std::vector<std::pair<std::string, double>>& words, double y) {
        std::vector<TextFragment> fragments;
        for (const auto& [text, x] : words)
            fragments.push_back(word(text, x, y, 0.012 * static_cast<double>(text.size())));
        return cellFromFragments(fragments);
    };
    std::vector<std::vector<Cell>> rows;
    rows.push_back(
        {cellOf({{"Data", 0.10}}, 0.10), cellOf({{"Histórico", 0.25}, {"N.docto", 0.45}}, 0.10),
         cellOf({{"Valor", 0.62}, {"Débito", 0.72}, {"da", 0.80}, {"cpmf", 0.84}}, 0.10)});
    // Amounts start at 0.58, and the longest, with 11 characters, ends at 0.58 + 0.132 = 0.712.
    // "Valor", from 0.62 to 0.68, stands over them, while "Débito" starts at 0.72, past them all.
    const std::pair<const char*, const char*> body[] = {{"CIELO CR MASTER 0320310", "2.325,62"},
                                                        {"REDE VISA DEB 5004720", "45.003,76"},
                                                        {"TRANSF CONTAS 0320310", "540.165,49-"}};
    double y = 0.12;
    for (const auto& [details, amount] : body) {
        rows.push_back({cellOf({{"10/10/2016", 0.10}}, y), cellOf({{details, 0.25}}, y),
                        cellOf({{amount, 0.58}}, y)});
        // Each row goes below the one before, starting under the heading line at 0.10.
        y += 0.02;
    }
    const ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt,
                                                    std::move(rows), 1, false, std::nullopt);
    // The last column is an amount and not a debit, because the words beyond the figures do not
    // count. The second takes its role from "Histórico", which starts at 0.25 like the details
    // below it, and not from "N.docto".
    EXPECT_EQ(
        rolesFromHeaderText(table, 1),
        (std::vector<ColumnRoleGuess>{header(R::date), header(R::description), header(R::amount)}));
}

} // namespace
} // namespace vx::HeaderDetector
