// Rows a statement prints that are no transactions of it: the numbers of a
// "how to pay" box under their labels, a payment slip continued onto the
// transaction table, dates and balances side by side, a later table that
// lists the transactions again, and balance lines a scan or photo misread.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "core/RuleSwitch.h"
#include "statement/StatementColumnLayout.h"
#include "statement/TransactionExtraction.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using R = ColumnRole;
using Grid = std::vector<std::vector<std::string>>;

const std::vector<ColumnRole> dateDetailsAmount{R::date, R::description, R::amount};

// Passes the same neutral arguments for each count, so differences between counts come from the
// tables and the rules switched off.
std::size_t transactionCount(const std::vector<ExtractedTable>& tables) {
    return extractTransactions(tables, false, {}, std::nullopt, false).transactions.size();
}

// The number of transactions expected with the rule on and with it off. Equal numbers mark a grid
// that looks similar but that the rule must leave alone.
struct NotMoneyCase {
    const char* name;
    Rule rule;
    Grid grid;
    std::size_t transactions;
    std::size_t withRuleOff;
};

// The surplus with a rule off is the rows it removes. The card digits 454638 and 543460 would make
// 2 purchases into 4. The garbled carry line goes because 100.00 - 20.00 + 50.00 = 130.00; at
// 85.00 against a running 80.00 it stays and is counted. An amount directly below a balance line
// belongs to that line, but with "Kartenzahlung" between them the 80.00 is counted as a
// transaction.
const NotMoneyCase kNotMoneyCases[] = {
    {"CardNumbersUnderTheirLabel",
     Rule::labelledIdentifiers,
     {{"Date", "Details", "Amount"},
      {"02/03/2026", "CORNER CAFE", "4.20"},
      {"03/03/2026", "CITY GROCER", "12.00"},
      {"", "TOTAL", "16.20"},
      {"", "Type of card", "Card number begins"},
      {"", "Classic card", "454638"},
      {"", "Premier card", "543460"}},
     2,
     4},
    {"PaymentSlipContinuedOntoTheTable",
     Rule::paymentSlipTable,
     {{"Date", "Details", "Amount"},
      {"02/03/2026", "CORNER CAFE", "4.20"},
      {"Payment due", "Card number", "Amount due"},
      {"15/04/2026", "4929 1234 5678 9012", "702.10"}},
     1,
     2},
    // A blurred scan garbles a carry line's words; its amount, the balance the
    // rows above bring the opening to, proves it. Another amount does not.
    {"GarbledCarryLineAtTheRunningBalance",
     Rule::provedCarryLines,
     {{"Date", "Details", "Amount"},
      {"", "Alter Kontostand vom 31.05.2023", "100.00"},
      {"01.06.2023", "Miete", "-20.00"},
      {"02.06.2023", "Gehalt", "50.00"},
      {"", "U bertrag auf Bla 2", "130.00"}},
     2,
     3},
    {"GarbledCarryLineOffTheRunningBalance",
     Rule::provedCarryLines,
     {{"Date", "Details", "Amount"},
      {"", "Alter Kontostand vom 31.05.2023", "100.00"},
      {"01.06.2023", "Miete", "-20.00"},
      {"", "U bertrag auf Bla 2", "85.00"}},
     2,
     2},
    // A slanted photo sets a balance line's amount a little lower than its
    // words, on a row of its own.
    {"BalanceLineAmountOnTheRowBelow",
     Rule::balanceAmountBelow,
     {{"Date", "Details", "Amount"},
      {"01.06.2023", "Miete", "-20.00"},
      {"", "Neuer Kontostand vom 30.06.2023", ""},
      {"", "", "80.00"}},
     1,
     2},
    {"AmountTwoRowsBelowABalanceLine",
     Rule::balanceAmountBelow,
     {{"Date", "Details", "Amount"},
      {"01.06.2023", "Miete", "-20.00"},
      {"", "Neuer Kontostand vom 30.06.2023", ""},
      {"", "Kartenzahlung", ""},
      {"", "", "80.00"}},
     2,
     2},
};

class NotMoney : public ::testing::TestWithParam<NotMoneyCase> {};

// Both counts use the same table, so the switched rule is the sole difference. The second count
// has to run inside the callable, which is where the rule is off.
TEST_P(NotMoney, IsNoTransaction) {
    const auto& param = GetParam();
    const auto table = gridTable(param.grid, 1, dateDetailsAmount);
    EXPECT_EQ(transactionCount({table}), param.transactions);
    RuleSwitch::withRulesOff({param.rule},
                             [&] { EXPECT_EQ(transactionCount({table}), param.withRuleOff); });
}

INSTANTIATE_TEST_SUITE_P(NonTransactionRows, NotMoney, ::testing::ValuesIn(kNotMoneyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NonTransactionRows, ABalanceLineTakesTheAmountSetOnTheRowBelow) {
    const auto table = gridTable({{"Date", "Details", "Amount"},
                                  {"", "Alter Kontostand vom 31.05.2023", ""},
                                  {"", "", "100.00"},
                                  {"01.06.2023", "Miete", "-20.00"},
                                  {"", "Neuer Kontostand vom 30.06.2023", ""},
                                  {"", "", "80.00"}},
                                 1, dateDetailsAmount);
    // The two amounts must not just vanish from the transactions but arrive as balances. They also
    // agree with the one payment left: 100.00 - 20.00 = 80.00.
    const auto summary = extractTransactions({table}, false, {}, std::nullopt, false);
    EXPECT_EQ(summary.transactions.size(), 1U);
    EXPECT_EQ(summary.openingBalance, 100.00);
    EXPECT_EQ(summary.closingBalance, 80.00);
}

TEST(NonTransactionRows, DatesAndBalancesSideBySideAreNoTransactionTable) {
    // Roles are given for the four columns, so the refusal cannot come from unknown columns. It
    // comes from the date and amount pair standing twice side by side; with the rule off a layout
    // is found.
    const auto pairs =
        gridTable({{"Date", "Amount", "Date", "Amount"},
                   {"03/01", "7,034.11", "03/09", "8,691.34"},
                   {"03/17", "10,467.61", "03/25", "12,304.63"}},
                  1, std::vector<ColumnRole>{R::date, R::amount, R::date, R::amount});
    EXPECT_FALSE(statementColumnLayout(pairs));
    RuleSwitch::withRulesOff({Rule::dateBalancePairs},
                             [&] { EXPECT_TRUE(statementColumnLayout(pairs)); });
}

TEST(NonTransactionRows, ALaterTableRepeatingEveryRowIsAListing) {
    // Two rows are equal on purpose: a repeat within one table is a second payment, not a listing.
    const Grid rows{{"Date", "Details", "Amount"},
                    {"02/03/2026", "CORNER CAFE", "-4.20"},
                    {"02/03/2026", "CORNER CAFE", "-4.20"},
                    {"05/03/2026", "SALARY", "1,200.00"}};
    // The listing has another row order, and one description differs in case and spacing. Neither
    // may hide that its rows are those of the first table, with the equal payment matched twice.
    const Grid listing{{"Date", "Details", "Amount"},
                       {"05/03/2026", "SALARY", "1,200.00"},
                       {"02/03/2026", "corner  cafe", "-4.20"},
                       {"02/03/2026", "CORNER CAFE", "-4.20"}};
    // The third equal payment has no partner in the first table, which holds two. The later table
    // then stays whole, giving 3 + 4 = 7 rows.
    Grid oneMore = listing;
    oneMore.push_back({"02/03/2026", "CORNER CAFE", "-4.20"});
    const auto table = [&](const Grid& grid) { return gridTable(grid, 1, dateDetailsAmount); };

    // The two equal payments of the first table stay two; the listing goes.
    const auto summary =
        extractTransactions({table(rows), table(listing)}, false, {}, std::nullopt, false);
    // The counts tell rows from tables: three transactions are kept, and three rows in one listing
    // are reported as left out.
    EXPECT_EQ(summary.transactions.size(), 3U);
    EXPECT_EQ(summary.repeatedListingRows, 3);
    EXPECT_EQ(summary.repeatedListings.size(), 1U);
    // A third equal payment is no repeat of the first table: everything stays.
    EXPECT_EQ(transactionCount({table(rows), table(oneMore)}), 7U);
    RuleSwitch::withRulesOff({Rule::repeatedListing}, [&] {
        EXPECT_EQ(transactionCount({table(rows), table(listing)}), 6U);
    });
}

TEST(NonTransactionRows, ALaterTableAtTheSameBalancesIsAListing) {
    const std::vector<ColumnRole> roles{R::date, R::description, R::amount, R::balance};
    // Just the last row prints a balance, and it fits the amounts: 500.00 - 4.20 - 12.00 = 483.80.
    const Grid rows{{"Date", "Details", "Amount", "Balance"},
                    {"01/03/2026", "OPENING DEPOSIT", "500.00", ""},
                    {"02/03/2026", "CORNER CAFE", "-4.20", ""},
                    {"02/03/2026", "CITY GROCER", "-12.00", "483.80"}};
    // The same rows under other descriptions, ending at the same balance.
    const Grid listing{{"Date", "Details", "Amount", "Balance"},
                       {"01/03/2026", "Transaction 1i", "500.00", ""},
                       {"02/03/2026", "Transaction 2i", "-4.20", ""},
                       {"02/03/2026", "Transaction 3i", "-12.00", "483.80"}};
    // The same dates and amounts again, at the balance they move it to: new rows.
    Grid moved = listing;
    // The rows move the balance by 483.80, so a genuine second run of them ends at 483.80 + 483.80
    // = 967.60. A listing would end at 483.80 again.
    moved.back().back() = "967.60";
    const auto table = [&](const Grid& grid) { return gridTable(grid, 1, roles); };
    // The descriptions differ, so the equal closing balance has to prove the repeat: 3 rows
    // remain. At the moved balance both tables count, 3 + 3 = 6, as they do with the rule off.
    EXPECT_EQ(transactionCount({table(rows), table(listing)}), 3U);
    EXPECT_EQ(transactionCount({table(rows), table(moved)}), 6U);
    RuleSwitch::withRulesOff({Rule::balanceProvedListing}, [&] {
        EXPECT_EQ(transactionCount({table(rows), table(listing)}), 6U);
    });
}

TEST(NonTransactionRows, ASectionHeadingSignsItsTableAndRunsOnOverAPageBreakOnly) {
    // gridTable puts its tables on page 0, so the page is set afterwards; the page is what decides
    // whether a heading runs on.
    const auto table = [](const Grid& grid, int page) {
        auto read = gridTable(grid, 1, dateDetailsAmount);
        read.pages = {page};
        return read;
    };
    // The heading is a row within the table and has no amount of its own. It makes the unsigned
    // 4.20 below it a payment out.
    const Grid withdrawals{
        {"Date", "Details", "Amount"}, {"", "Withdrawals", ""}, {"02/03", "CORNER CAFE", "4.20"}};
    const Grid unheaded{{"Date", "Details", "Amount"}, {"05/03", "CITY GROCER", "12.00"}};
    // Reads the last transaction, so the tables passed in must yield at least one; back() on an
    // empty list is undefined.
    const auto lastAmount = [](const std::vector<ExtractedTable>& tables) {
        return extractTransactions(tables, false, {}, std::nullopt, false)
            .transactions.back()
            .amount;
    };
    // The withdrawal sign turns 4.20 into -4.20 and carries on to the table without a heading on
    // page 1, giving -12.00. With that table on page 0 too there is no page break, and its 12.00
    // stays positive.
    EXPECT_DOUBLE_EQ(lastAmount({table(withdrawals, 0)}), -4.20);
    EXPECT_DOUBLE_EQ(lastAmount({table(withdrawals, 0), table(unheaded, 1)}), -12.00);
    EXPECT_DOUBLE_EQ(lastAmount({table(withdrawals, 0), table(unheaded, 0)}), 12.00);
    RuleSwitch::withRulesOff({Rule::inTableSectionSigns},
                             [&] { EXPECT_DOUBLE_EQ(lastAmount({table(withdrawals, 0)}), 4.20); });
}

} // namespace
} // namespace vx
