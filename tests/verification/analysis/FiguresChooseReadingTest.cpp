// Statements whose layout reading contradicts their own printed figures: the
// analysis takes the one reading of the same cells, under another choice made
// for the whole statement, that reproduces every figure, and says why; where
// none or several do, it keeps the layout's reading and caps the verdict.

#include "verification/StatementAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StatementFixture.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using StatementRules::analyzeStatement;
using testing::Grid;
using testing::statementDocument;
using testing::StatementPage;
using R = ColumnRole;

struct ExpectedReading {
    std::string date; // as the export writes it
    double amount;
};

struct ChoiceCase {
    const char* name;
    std::function<Document()> document;
    std::vector<ExpectedReading> proved; // the rows as the figures prove them
    std::vector<double> layout;          // the amounts the layout alone reads
    std::string reason;                  // the start of the reason given
    std::optional<DateOrderPreference> dateOrder;
};

std::vector<double> amountsOf(const StatementAnalysis& analysis) {
    std::vector<double> read;
    for (const auto& transaction : analysis.summary.transactions)
        read.push_back(transaction.amount);
    return read;
}

bool hasReasonStarting(const StatementAnalysis& analysis, std::string_view start) {
    const auto& reasons = analysis.verification.reasons;
    return std::any_of(reasons.begin(), reasons.end(),
                       [&](const std::string& reason) { return reason.starts_with(start); });
}

// A card statement without a card's words or summary box: purchases unsigned,
// the payment with a minus, and the amount due to close.
Document cardWithoutCardWords() {
    return statementDocument({{{"Previous balance 100.00", "Total amount due 80.00"},
                               {{"Date", "Description", "Amount"},
                                {"03 Jan 2024", "BOOKSHOP", "20.00"},
                                {"05 Jan 2024", "GROCER", "10.00"},
                                {"07 Jan 2024", "PAYMENT THANK YOU", "-50.00"}},
                               std::vector{R::date, R::description, R::amount}}});
}

// A current account that prints its payments unsigned and marks what it
// receives "CR": the balance is held, yet an unmarked amount is money out.
Document creditsMarkedOnAnAccount() {
    return statementDocument({{{"Opening balance 500.00", "Total paid in 50.00",
                                "Total paid out 30.00", "Closing balance 520.00"},
                               {{"Date", "Description", "Amount"},
                                {"03 Jan 2024", "CARD PAYMENT SHOP", "20.00"},
                                {"05 Jan 2024", "DIRECT DEBIT GAS", "10.00"},
                                {"07 Jan 2024", "TRANSFER FROM SAVINGS", "50.00 CR"}},
                               std::vector{R::date, R::description, R::amount}}});
}

// Paid out and paid in read the other way round by the column roles.
Document paidInAndOutExchanged() {
    return statementDocument({{{"Total paid in 1,500.00", "Total paid out 85.50"},
                               {{"Date", "Description", "Paid out", "Paid in"},
                                {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", ""},
                                {"02 Mar 2024", "DIRECT DEBIT GAS", "60.00", ""},
                                {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00"}},
                               std::vector{R::date, R::description, R::credit, R::debit}}});
}

// The amounts taken for the balance and the balance for the amounts.
Document amountAndBalanceExchanged() {
    return statementDocument({{{"Opening balance 1,000.00", "Closing balance 2,014.50"},
                               {{"Date", "Description", "Amount", "Balance"},
                                {"01 Mar 2024", "CARD PAYMENT SHOP", "-25.50", "974.50"},
                                {"02 Mar 2024", "DIRECT DEBIT GAS", "-60.00", "914.50"},
                                {"04 Mar 2024", "SALARY ACME LTD", "1,500.00", "2,414.50"},
                                {"05 Mar 2024", "TRANSFER TO SAVINGS", "-400.00", "2,014.50"}},
                               std::vector{R::date, R::description, R::balance, R::amount}}});
}

// A currency without cents, "." grouping thousands: "1.250" is twelve
// hundred and fifty, which only the running balance shows.
Document wholeUnitsGroupedByPoints() {
    return statementDocument({{{"Account statement"},
                               {{"Date", "Description", "Amount", "Balance"},
                                {"01 Mar 2024", "Balance brought forward", "", "5.000"},
                                {"02 Mar 2024", "TRANSFER IN", "1.250", "6.250"},
                                {"04 Mar 2024", "CASH WITHDRAWAL", "-300", "5.950"},
                                {"06 Mar 2024", "SALARY", "2.400", "8.350"}},
                               std::vector{R::date, R::description, R::amount, R::balance}}});
}

// Day-first dates without a year, no day above 12, under a period that reads
// either way; the user's setting says month first.
Document yearlessDatesInAPeriod() {
    return statementDocument({{{"Statement period 01/03/2024 to 01/04/2024"},
                               {{"Date", "Description", "Amount"},
                                {"03/03", "BOOKSHOP", "-20.00"},
                                {"05/03", "GROCER", "-10.00"},
                                {"10/03", "SALARY", "50.00"}},
                               std::vector{R::date, R::description, R::amount}}});
}

// A card statement whose second page lists the instalments still to come,
// dated and priced like transactions.
Document cardWithListAfter(const std::string& heading) {
    const std::vector<R> roles{R::date, R::description, R::amount};
    return statementDocument(
        {{{"Previous balance 100.00 Payments & credits 50.00 Purchases 30.00 New balance 80.00"},
          {{"Date", "Description", "Amount"},
           {"03 Jan 2024", "BOOKSHOP", "20.00"},
           {"05 Jan 2024", "GROCER", "10.00"},
           {"07 Jan 2024", "PAYMENT THANK YOU", "-50.00"}},
          roles},
         {{heading},
          {{"Date", "Description", "Amount"},
           {"03 Feb 2024", "SOFA 2/3", "15.00"},
           {"03 Mar 2024", "SOFA 3/3", "15.00"}},
          roles}});
}

// The purchases in instalments still to be billed, under a heading that says so.
Document cardWithInstalmentsToCome() {
    return cardWithListAfter("Next invoices");
}

// The same list under a heading that names nothing: the figures alone cannot
// say that its dated amounts are no transactions of the statement.
Document cardWithAListOfItsOwn() {
    return cardWithListAfter("Your plan");
}

// Two monthly statements of one account in one file, each with its own
// period and figures, the second opening at the first one's closing.
Document twoMonthsInOneFile() {
    const std::vector<R> roles{R::date, R::description, R::debit, R::credit, R::balance};
    return statementDocument({{{"Statement period 01/02/2024 to 29/02/2024",
                                "Opening balance 1,000.00", "Closing balance 1,414.50"},
                               {{"Date", "Description", "Paid out", "Paid in", "Balance"},
                                {"01 Feb 2024", "CARD PAYMENT SHOP", "25.50", "", "974.50"},
                                {"02 Feb 2024", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
                                {"04 Feb 2024", "SALARY ACME LTD", "", "500.00", "1,414.50"}},
                               roles},
                              {{"Statement period 01/03/2024 to 31/03/2024",
                                "Opening balance 1,414.50", "Closing balance 1,314.50"},
                               {{"Date", "Description", "Paid out", "Paid in", "Balance"},
                                {"03 Mar 2024", "RENT", "100.00", "", "1,314.50"}},
                               roles}});
}

const ChoiceCase kChoiceCases[] = {
    {"SignConvention",
     cardWithoutCardWords,
     {{"03 Jan 2024", -20.00}, {"05 Jan 2024", -10.00}, {"07 Jan 2024", 50.00}},
     {20.00, 10.00, -50.00},
     "read as a card statement",
     {}},
    {"MarkerMeaning",
     creditsMarkedOnAnAccount,
     {{"03 Jan 2024", -20.00}, {"05 Jan 2024", -10.00}, {"07 Jan 2024", 50.00}},
     {20.00, 10.00, 50.00},
     "read with unmarked amounts as money out and marked ones as money in",
     {}},
    {"DebitAndCreditColumns",
     paidInAndOutExchanged,
     {{"01 Mar 2024", -25.50}, {"02 Mar 2024", -60.00}, {"04 Mar 2024", 1500.00}},
     {25.50, 60.00, -1500.00},
     "read with the debit and credit columns the other way round",
     {}},
    {"AmountAndBalanceColumns",
     amountAndBalanceExchanged,
     {{"01 Mar 2024", -25.50},
      {"02 Mar 2024", -60.00},
      {"04 Mar 2024", 1500.00},
      {"05 Mar 2024", -400.00}},
     {974.50, 914.50, 2414.50, 2014.50},
     "read with the amount and balance columns the other way round",
     {}},
    {"DecimalMark",
     wholeUnitsGroupedByPoints,
     {{"02 Mar 2024", 1250.0}, {"04 Mar 2024", -300.0}, {"06 Mar 2024", 2400.0}},
     {1.25, -300.0, 2.40},
     "read with \u201C.\u201D grouping thousands",
     {}},
    {"DateOrderAndYear",
     yearlessDatesInAPeriod,
     {{"2024-03-03", -20.00}, {"2024-03-05", -10.00}, {"2024-03-10", 50.00}},
     {-20.00, -10.00, 50.00},
     "dates read day first",
     DateOrderPreference::monthFirst},
    {"WhichTables",
     cardWithInstalmentsToCome,
     {{"03 Jan 2024", -20.00}, {"05 Jan 2024", -10.00}, {"07 Jan 2024", 50.00}},
     {-20.00, -10.00, 50.00, -15.00, -15.00},
     "read without the rows of the table on page 2",
     {}},
};

// The rows of the table left out are listed apart, as read.
TEST(FiguresChooseReadingTables, ListTheRowsOfAListLeftOut) {
    const auto analysis = analyzeStatement(cardWithInstalmentsToCome(), std::nullopt, std::nullopt);
    ASSERT_EQ(analysis.leftOutRows.size(), 2U);
    EXPECT_EQ(analysis.leftOutRows[0].description, "SOFA 2/3");
    EXPECT_EQ(analysis.leftOutRows[1].description, "SOFA 3/3");
    RuleSwitch::withRulesOff({Rule::listApartHeading}, [] {
        const auto kept = analyzeStatement(cardWithInstalmentsToCome(), std::nullopt, std::nullopt);
        EXPECT_EQ(kept.summary.transactions.size(), 5U);
        EXPECT_TRUE(kept.leftOutRows.empty());
        EXPECT_LE(kept.verdict(), ImportVerdict::checkRows);
    });
}

// Each statement's figures prove its own rows: every row is read, nothing is
// left out, and no figure of one month is taken to contradict the other's rows.
TEST(StatementsInOneDocument, EachStatementsFiguresProveItsOwnRows) {
    const auto analysis = analyzeStatement(twoMonthsInOneFile(), std::nullopt, std::nullopt);
    EXPECT_EQ(analysis.summary.transactions.size(), 4U);
    EXPECT_TRUE(analysis.leftOutRows.empty());
    EXPECT_EQ(analysis.totals.opening, 1000.00);
    EXPECT_EQ(analysis.totals.closing, 1314.50);
    EXPECT_FALSE(hasReasonStarting(analysis, "read without"));
    EXPECT_FALSE(hasReasonStarting(analysis, "the transactions add up"));
    EXPECT_EQ(analysis.verdict(), ImportVerdict::safe)
        << ::testing::PrintToString(analysis.verification.reasons);
}

class FiguresChooseReading : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FiguresChooseReading, TakeTheOneReadingThatReproducesThem) {
    const auto& param = GetParam();
    const Document document = param.document();
    const auto analysis = analyzeStatement(document, std::nullopt, param.dateOrder);
    const auto& transactions = analysis.summary.transactions;
    ASSERT_EQ(transactions.size(), param.proved.size())
        << ::testing::PrintToString(analysis.verification.reasons);
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(transactions[i].date, param.proved[i].date);
        EXPECT_NEAR(transactions[i].amount, param.proved[i].amount, 1e-9);
    }
    EXPECT_TRUE(hasReasonStarting(analysis, param.reason))
        << ::testing::PrintToString(analysis.verification.reasons);

    RuleSwitch::withRulesOff({Rule::figuresChooseReading}, [&] {
        const auto layout = analyzeStatement(document, std::nullopt, param.dateOrder);
        const auto read = amountsOf(layout);
        ASSERT_EQ(read.size(), param.layout.size());
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i], param.layout[i], 1e-9) << i;
        EXPECT_FALSE(hasReasonStarting(layout, param.reason));
    });
}

INSTANTIATE_TEST_SUITE_P(Choices, FiguresChooseReading, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Paid in and paid out read the other way round by the column roles, with
// an opening and closing printed above the table: read with the columns
// exchanged, or as a balance owed (a card's), the rows reach the closing,
// every sign the other way: the figures cannot say which.
Document columnsOrConventionExchanged() {
    return statementDocument({{{"Opening balance 1,000.00", "Closing balance 2,414.50"},
                               {{"Date", "Description", "Paid out", "Paid in"},
                                {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", ""},
                                {"02 Mar 2024", "DIRECT DEBIT GAS", "60.00", ""},
                                {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00"}},
                               std::vector{R::date, R::description, R::credit, R::debit}}});
}

// A closing balance printed a pound above where the rows end: no reading of
// the cells reaches it.
Document closingOutOfReach() {
    return statementDocument({{{"Opening balance 1,000.00", "Closing balance 2,015.50"},
                               {{"Date", "Description", "Paid out", "Paid in"},
                                {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", ""},
                                {"02 Mar 2024", "DIRECT DEBIT GAS", "60.00", ""},
                                {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00"},
                                {"05 Mar 2024", "TRANSFER TO SAVINGS", "400.00", ""}},
                               std::vector{R::date, R::description, R::debit, R::credit}}});
}

struct UnsettledCase {
    const char* name;
    std::function<Document()> document;
    std::string reason;
};

class FiguresLeaveTheReadingUnsettled : public ::testing::TestWithParam<UnsettledCase> {};

TEST_P(FiguresLeaveTheReadingUnsettled, KeepTheLayoutsReadingAndCapTheVerdict) {
    const Document document = GetParam().document();
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    const auto layout = RuleSwitch::withRulesOff({Rule::figuresChooseReading}, [&] {
        return analyzeStatement(document, std::nullopt, std::nullopt);
    });
    EXPECT_EQ(analysis.summary.transactions, layout.summary.transactions);
    EXPECT_EQ(analysis.cardConvention, layout.cardConvention);
    EXPECT_LE(analysis.verdict(), ImportVerdict::checkRows);
    EXPECT_TRUE(hasReasonStarting(analysis, GetParam().reason))
        << ::testing::PrintToString(analysis.verification.reasons);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, FiguresLeaveTheReadingUnsettled,
    ::testing::Values(UnsettledCase{"TwoReadings", columnsOrConventionExchanged,
                                    "2 readings of the tables add up to the printed figures"},
                      UnsettledCase{"NoReading", closingOutOfReach,
                                    "no reading of the tables adds up to the printed figures"},
                      UnsettledCase{"ListWithoutAKnownHeading", cardWithAListOfItsOwn,
                                    "the transactions add up to the printed figures"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
