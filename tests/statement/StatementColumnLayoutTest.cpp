#include "statement/StatementColumnLayout.h"

#include <gtest/gtest.h>

#include "GridFixture.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using R = ColumnRole;

TEST(StatementColumnLayout, OwnRolesWhenTheyMakeATransactionTable) {
    const std::vector<std::vector<std::string>> rows{{"When", "What", "Out", "In", "Total"},
                                                     {"01/02", "Tea", "2.00", "", "8.00"}};
    const auto own =
        gridTable(rows, 1, std::vector{R::date, R::description, R::debit, R::credit, R::balance});
    EXPECT_EQ(statementColumnLayout(own),
              (StatementLayout{{R::date, R::description, R::debit, R::credit, R::balance}, 1}));

    // Neither date nor balance, and no dates in the description: header words
    // decide, and these name no money.
    const auto weak =
        gridTable(rows, 1, std::vector{R::other, R::description, R::debit, R::credit, R::other});
    EXPECT_EQ(statementColumnLayout(weak), std::nullopt);

    // A guess list of the wrong length goes straight to header words.
    const auto misfit =
        gridTable({{"Date", "Details", "Amount", "Balance"}, {"01/02", "Tea", "2.00", "8.00"}}, 1,
                  std::vector{R::other, R::other});
    EXPECT_EQ(statementColumnLayout(misfit),
              (StatementLayout{{R::date, R::description, R::amount, R::balance}, 1}));
}

// A card prints the merchant's city and country in columns of their own
// after the description: they join it. A code column before it does not, nor
// does a column of figures.
TEST(StatementColumnLayout, WordColumnsAfterTheDescriptionJoinIt) {
    const std::vector<std::vector<std::string>> rows{
        {"Date", "Type", "Description", "City", "Country", "Ref", "Amount"},
        {"01/03", "VIS", "BOOKSHOP", "LONDON", "GB", "1234", "12.50"},
        {"02/03", "VIS", "CAFE", "PARIS", "FR", "5678", "3.00"}};
    const auto table = gridTable(
        rows, 1,
        std::vector{R::date, R::other, R::description, R::other, R::other, R::other, R::amount});
    EXPECT_EQ(statementColumnLayout(table)->roles,
              (std::vector{R::date, R::other, R::description, R::description, R::description,
                           R::other, R::amount}));
    RuleSwitch::withRulesOff({Rule::descriptionSideColumns},
                             [&] { EXPECT_EQ(statementColumnLayout(table)->roles[3], R::other); });
}

// A table of dates and descriptions whose one money column, unsigned, only
// its content called a balance: without amounts there is no running balance
// to keep, so the column holds the amounts. A heading's balance, a second
// money column or no description keep the roles.
TEST(StatementColumnLayout, ALoneMoneyColumnThatOnlyItsContentCalledABalanceHoldsAmounts) {
    std::vector<std::vector<std::string>> rows{{"09/12", "BOOKSHOP LONDON", "7.00"},
                                               {"10/12", "CORNER CAFE", "5.09"},
                                               {"11/12", "RAILWAY TICKETS", "31.45"}};
    const auto content =
        gridTable(rows, 0, std::vector{R::date, R::description, R::balance}, "content");
    EXPECT_EQ(statementColumnLayout(content)->roles,
              (std::vector{R::date, R::description, R::amount}));
    RuleSwitch::withRulesOff({Rule::loneMoneyColumn},
                             [&] { EXPECT_EQ(statementColumnLayout(content), std::nullopt); });

    const auto headed = gridTable(rows, 0, std::vector{R::date, R::description, R::balance});
    EXPECT_EQ(statementColumnLayout(headed), std::nullopt);
    // Whole numbers (a sheet number in an account box) are no amounts, nor
    // are fewer than three figures.
    rows[1][2] = "52";
    EXPECT_EQ(statementColumnLayout(
                  gridTable(rows, 0, std::vector{R::date, R::description, R::balance}, "content")),
              std::nullopt);
    rows.pop_back();
    rows[1][2] = "5.09";
    EXPECT_EQ(statementColumnLayout(
                  gridTable(rows, 0, std::vector{R::date, R::description, R::balance}, "content")),
              std::nullopt);
    const auto pairs =
        gridTable({{"09/12", "7.00", "10/12", "5.09"}, {"11/12", "3.00", "12/12", "4.00"}}, 0,
                  std::vector{R::date, R::balance, R::date, R::balance}, "content");
    EXPECT_EQ(statementColumnLayout(pairs), std::nullopt);
}

TEST(StatementColumnLayout, HeaderWordsFromOneOfTheFirstSixRows) {
    const auto third = gridTable({{"Statement", "", ""},
                                  {"Page 1", "", ""},
                                  {"Date", "Transaction amount", "Balance"},
                                  {"01/02", "2.00", "8.00"}},
                                 0);
    EXPECT_EQ(statementColumnLayout(third), (StatementLayout{{R::date, R::amount, R::balance}, 3}));

    std::vector<std::vector<std::string>> late(6, {"x", "y"});
    late.push_back({"Date", "Amount"});
    EXPECT_EQ(statementColumnLayout(gridTable(late, 0)), std::nullopt);
}

TEST(StatementColumnLayout, RateTablesAreNoTransactionTables) {
    const std::vector<std::vector<std::string>> rates{{"Balance type", "Purchases APR", "Amount"},
                                                      {"Purchases", "19.99%", "12.00"},
                                                      {"Cash", "24.99%", "3.00"}};
    EXPECT_TRUE(isAPRTable(gridTable(rates)));
    EXPECT_EQ(statementColumnLayout(gridTable(rates)), std::nullopt);
    auto dated = rates;
    dated[2][0] = "03/01/2024";
    EXPECT_FALSE(isAPRTable(gridTable(dated)));
    RuleSwitch::withRulesOff({Rule::cardStatement},
                             [&] { EXPECT_FALSE(isAPRTable(gridTable(rates))); });
}

// A card's summary figures printed as columns under their labels, currency
// before each figure: dates and amounts, but no transaction. A table of
// transactions under the same words keeps its layout: it has descriptions.
TEST(StatementColumnLayout, SummaryFigureBoxesAreNoTransactionTables) {
    const std::vector<std::vector<std::string>> box{
        {"Statement date", "Payment due date", "Total credit limit", "Total minimum due"},
        {"01-08-2023", "24-08-2023", "S$22,800.00", "S$50.00"}};
    const auto boxRoles = std::vector{R::date, R::date, R::amount, R::amount};
    EXPECT_EQ(statementColumnLayout(gridTable(box, 1, boxRoles)), std::nullopt);
    RuleSwitch::withRulesOff({Rule::dateBalancePairs}, [&] {
        EXPECT_NE(statementColumnLayout(gridTable(box, 1, boxRoles)), std::nullopt);
    });

    const std::vector<std::vector<std::string>> listed{{"Date", "Description", "Minimum due"},
                                                       {"01/08", "PAYMENT", "50.00"}};
    EXPECT_NE(statementColumnLayout(
                  gridTable(listed, 1, std::vector{R::date, R::description, R::amount})),
              std::nullopt);
}

// A strip of the statement's figures under their labels, from the balance
// before the period to the balance after it, holds money figures and no date:
// no transaction. A table of dated rows under the same labels keeps its layout.
TEST(StatementColumnLayout, AStripOfOpeningAndClosingBalanceFiguresIsNoTransactionTable) {
    const std::vector<std::vector<std::string>> strip{{"BALANCE LAST STATEMENT",
                                                       "TOTAL AMOUNT OF DEBITS PAID",
                                                       "SERVICE CHARGES", "BALANCE THIS STATEMENT"},
                                                      {"217.00", "168.21", ".00", "75.79"}};
    const auto stripRoles = std::vector{R::balance, R::debit, R::description, R::balance};
    EXPECT_EQ(statementColumnLayout(gridTable(strip, 1, stripRoles)), std::nullopt);
    // Labels set on two lines, a header row each.
    const std::vector<std::vector<std::string>> twoLines{
        {"Beginning", "Deposits and", "Checks and other", "Ending"},
        {"balance", "other additions", "deductions", "balance"},
        {"4,267.93", "1,527.34", "331.22", "3,071.81"}};
    EXPECT_EQ(statementColumnLayout(gridTable(twoLines, 2, stripRoles)), std::nullopt);
    RuleSwitch::withRulesOff({Rule::openingClosingStrip}, [&] {
        EXPECT_NE(statementColumnLayout(gridTable(strip, 1, stripRoles)), std::nullopt);
    });

    const std::vector<std::vector<std::string>> dated{
        {"Date", "Description", "Amount", "Balance this statement"},
        {"01/08", "Previous balance", "", "217.00"},
        {"01/09", "PAYMENT", "50.00", "167.00"}};
    EXPECT_NE(statementColumnLayout(
                  gridTable(dated, 1, std::vector{R::date, R::description, R::amount, R::balance})),
              std::nullopt);
}

// A card's instalment plan lists what is still owed on each plan, not what
// was spent: its dates and figures make no transactions.
TEST(StatementColumnLayout, InstalmentPlansAreNoTransactionTables) {
    const std::vector<std::vector<std::string>> plan{{"Date", "Plan", "Instalment", "Remaining"},
                                                     {"01/08/2023", "Sofa", "100.00", "1,100.00"},
                                                     {"15/08/2023", "Phone", "40.00", "360.00"}};
    EXPECT_EQ(statementColumnLayout(
                  gridTable(plan, 1, std::vector{R::date, R::description, R::amount, R::balance})),
              std::nullopt);
}

TEST(StatementColumnLayout, CardStatementPhrases) {
    EXPECT_TRUE(isCardStatementText("Credit limit 5,000 ... Minimum payment due 25.00"));
    EXPECT_FALSE(isCardStatementText("New balance 120.00"));
}

TEST(StatementColumnLayout, ColumnSelections) {
    const std::vector<R> roles{R::date, R::description, R::debit, R::credit, R::balance, R::other};
    EXPECT_EQ(moneyColumnRoles(roles), (std::vector<R>{R::debit, R::credit}));
    EXPECT_EQ(moneyColumnIndices(roles, 0, 6), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(amountColumnsExcept(roles, 0, 6, 3), (std::vector<int>{2}));
    EXPECT_EQ(descriptionColumnIndices(roles, 0, 6), (std::vector<int>{1}));
    EXPECT_EQ(dateSearchColumns(roles, 0, 8, false), (std::vector<int>{0, 1, 5, 6, 7}));
    EXPECT_EQ(dateSearchColumns(roles, 0, 8, true), (std::vector<int>{0, 5, 6, 7}));
    const std::vector<std::optional<ClosedRange>> ranges{std::nullopt, ClosedRange{0.1, 0.3},
                                                         ClosedRange{0.3, 0.5}, std::nullopt,
                                                         ClosedRange{0.3, 0.6}};
    const auto at = [](double x) { return testing::word("9.00", x, 0.1, 0.04); };
    EXPECT_EQ(moneyColumnUnderFragment(roles, 0, 6, ranges, at(0.36)), 2);
    EXPECT_EQ(moneyColumnUnderFragment(roles, 0, 6, ranges, at(0.52)), std::nullopt);
    EXPECT_EQ(moneyColumnUnderFragment(roles, 3, 6, ranges, at(0.36)), std::nullopt);
}

} // namespace
} // namespace vx
