/*
 * Runs the statement analysis from end to end on small documents and checks the transactions,
 * balances, date order, template and verification notes it returns. A document is put together
 * from page lines, a grid of cell texts whose first row is the header, and one role for each
 * column. The grids are shared constants whose figures agree with the page lines, so a test that
 * needs a variation changes a copy. Calls that need a rule turned off run inside a lambda given to
 * RuleSwitch.
 */
#include "tablebuilder/StatementAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using R = ColumnRole;
using Flag = StatementVerification::Flag;

// The order must follow the grid's columns, since roles are matched to cells by position. Paid out
// is the debit column, which makes its amounts negative in the result; paid in stays positive.
const std::vector<R> paidOutPaidIn{R::date, R::description, R::debit, R::credit, R::balance};

// Each balance follows from the one above: 1,000.00 - 25.50 = 974.50, then - 60.00 = 914.50, +
// 1,500.00 = 2,414.50 and - 400.00 = 2,014.50. Changing an amount means changing all balances
// below it and the closing balance in the page lines.
const Grid currentAccount{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                          {"01 Mar 2024", "Balance brought forward", "", "", "1,000.00"},
                          {"01 Mar 2024", "CARD PAYMENT SHOP", "25.50", "", "974.50"},
                          {"02 Mar 2024", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
                          {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00", "2,414.50"},
                          {"05 Mar 2024", "TRANSFER TO SAVINGS", "400.00", "", "2,014.50"}};

Document currentAccountDocument() {
    return statementDocument(
        {{{"Current account statement", "Opening balance 1,000.00", "Closing balance 2,014.50"},
          currentAccount,
          paidOutPaidIn}});
}

// A missing balance stands for a statement without a balance column, as opposed to a balance of
// zero.
struct Expected {
    std::string description;
    double amount;
    std::optional<double> balance;
};

void expectTransactions(const StatementAnalysis& analysis, const std::vector<Expected>& expected) {
    const auto& transactions = analysis.summary.transactions;
    // Stops before the loop could index past the end of the transactions. It leaves only this
    // helper, so the calling test goes on with its own checks.
    ASSERT_EQ(transactions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(transactions[i].description, expected[i].description);
        EXPECT_NEAR(transactions[i].amount, expected[i].amount, 1e-9);
        EXPECT_EQ(transactions[i].balance, expected[i].balance);
    }
}

TEST(StatementAnalysis, ReadsACleanCurrentAccount) {
    const Document document = currentAccountDocument();
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    expectTransactions(analysis, {{"CARD PAYMENT SHOP", -25.50, 974.50},
                                  {"DIRECT DEBIT GAS", -60.00, 914.50},
                                  {"SALARY ACME LTD", 1500.00, 2414.50},
                                  {"TRANSFER TO SAVINGS", -400.00, 2014.50}});
    EXPECT_EQ(analysis.summary.openingBalance, 1000.00);
    EXPECT_EQ(analysis.summary.reconciles, true);
    EXPECT_EQ(analysis.totals.opening, 1000.00);
    EXPECT_EQ(analysis.totals.closing, 2014.50);
    EXPECT_FALSE(analysis.cardConvention);
    EXPECT_FALSE(analysis.monthFirst);
    EXPECT_EQ(analysis.pathLabel(), "generic");
    EXPECT_EQ(analysis.templateId, std::nullopt);
    EXPECT_EQ(analysis.tables, allTables(document));
    // The grid has five rows below its header, but the brought-forward row gives the opening
    // balance and is no transaction.
    EXPECT_EQ(analysis.verification.transactions, 4);
    EXPECT_TRUE(analysis.accountStartTables.empty());
    // The analysis reads a copy: equal inputs give equal results.
    const auto again = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(again.summary.transactions, analysis.summary.transactions);
    EXPECT_EQ(again.verification, analysis.verification);
}

// Numeric dates that never show a day above 12 leave the order open.
const Grid openDates{{"Date", "Description", "Amount", "Balance"},
                     {"03/04/2024", "Coffee", "-3.00", "97.00"},
                     {"05/06/2024", "Refund", "10.00", "107.00"}};

Document openDatesDocument() {
    return statementDocument(
        {{{"Statement"}, openDates, std::vector{R::date, R::description, R::amount, R::balance}}});
}

TEST(StatementAnalysis, DateOrderComesFromTheCallerTheDatesOrTheFallback) {
    const Document document = openDatesDocument();

    // The caller's order beats the opposite preference. Nothing was inferred from the dates, so
    // the inferred order stays empty.
    const auto given = analyzeStatement(document, true, DateOrderPreference::dayFirst);
    EXPECT_TRUE(given.monthFirst);
    EXPECT_EQ(given.inferredMonthFirst, std::nullopt);

    const auto preferred =
        analyzeStatement(document, std::nullopt, DateOrderPreference::monthFirst);
    EXPECT_TRUE(preferred.monthFirst);
    EXPECT_EQ(preferred.inferredMonthFirst, std::nullopt);

    // With the fallback rule off the month-first preference is ignored, and the undecided dates
    // are read day first.
    RuleSwitch::withRulesOff({"date-order-fallback"}, [&] {
        const auto fallback =
            analyzeStatement(document, std::nullopt, DateOrderPreference::monthFirst);
        EXPECT_FALSE(fallback.monthFirst);
        EXPECT_EQ(fallback.inferredMonthFirst, std::nullopt);
    });

    // A day above 12 in first place proves day first whatever the preference.
    Grid proven = openDates;
    proven[1][0] = "13/04/2024";
    proven[2][0] = "15/06/2024";
    const auto printed = analyzeStatement(
        statementDocument(
            {{{"Statement"}, proven, std::vector{R::date, R::description, R::amount, R::balance}}}),
        std::nullopt, DateOrderPreference::monthFirst);
    EXPECT_FALSE(printed.monthFirst);
    // False differs from the empty value above: here the dates themselves settled the order, since
    // 13 and 15 cannot be months.
    EXPECT_EQ(printed.inferredMonthFirst, false);
}

// Purchases are printed as positive and the payment as negative, the reverse of the signs used in
// the result. With no balance column, the rows cannot show by a running balance which way an
// amount goes.
const Grid cardTransactions{{"Date", "Description", "Amount"},
                            {"03 Jan 2024", "BOOKSHOP", "20.00"},
                            {"05 Jan 2024", "GROCER", "10.00"},
                            {"07 Jan 2024", "PAYMENT THANK YOU", "-50.00"}};

Document cardDocument(std::vector<std::string> lines) {
    return statementDocument(
        {{std::move(lines), cardTransactions, std::vector{R::date, R::description, R::amount}}});
}

TEST(StatementAnalysis, ReadsACardStatementWithTheCardConvention) {
    // The summary line agrees with the grid: the purchases 20.00 + 10.00 make 30.00, and 100.00 -
    // 50.00 + 30.00 = 80.00.
    const auto document =
        cardDocument({"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00"});
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_TRUE(analysis.cardConvention);
    expectTransactions(analysis, {{"BOOKSHOP", -20.00, std::nullopt},
                                  {"GROCER", -10.00, std::nullopt},
                                  {"PAYMENT THANK YOU", 50.00, std::nullopt}});

    // With detection off only the page's card phrases count, and this page
    // prints one.
    RuleSwitch::withRulesOff({"card-statement"}, [&] {
        const auto off = analyzeStatement(document, std::nullopt, std::nullopt);
        EXPECT_FALSE(off.cardConvention);
        // Without the card convention the purchase keeps its printed sign, +20.00 in place of
        // -20.00.
        EXPECT_NEAR(off.summary.transactions.at(0).amount, 20.00, 1e-9);
    });
}

TEST(StatementAnalysis, ANamedTemplateWithoutARegisteredOneReadsGenericallyAndSaysSo) {
    auto document = currentAccountDocument();
    document.templateId = "acme-current";
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(analysis.templateId, "acme-current");
    EXPECT_EQ(analysis.pathLabel(), "template:acme-current");
    ASSERT_FALSE(analysis.verification.reasons.empty());
    // The template note has to come first among the reasons, ahead of whatever the verification
    // adds.
    EXPECT_EQ(analysis.verification.reasons.front(), "template: acme-current");
    EXPECT_EQ(analysis.summary.transactions.size(), 4u);
}

TEST(StatementAnalysis, TemplateDocumentTakesMissingBalancesFromThePageLines) {
    // The table prints no brought-forward row; the page lines carry the balances.
    Grid rows{currentAccount[0]};
    // Starting at index 2 leaves out the brought-forward row, because index 0 is the header
    // already copied.
    rows.insert(rows.end(), currentAccount.begin() + 2, currentAccount.end());
    const std::vector<std::string> lines{
        "Balance brought forward 1,000.00",
        "Opening balance 5.00",             // the first opening line wins
        "Balance carried forward 1,500.00", // replaced by the later carried-forward line
        "Balance carried forward 2,014.50",
        "New balance 7.00", // a later closing line does not replace it
    };
    auto document = statementDocument({{lines, rows, paidOutPaidIn}});

    const auto generic = analyzeStatement(document, std::nullopt, std::nullopt);
    // The same page lines are present here, so it is the template id set below that makes them
    // fill in the balances.
    EXPECT_EQ(generic.summary.openingBalance, std::nullopt);

    document.templateId = "acme-current";
    const auto filled = analyzeStatement(document, std::nullopt, std::nullopt);
    EXPECT_EQ(filled.summary.openingBalance, 1000.00);
    EXPECT_EQ(filled.summary.closingBalance, 2014.50);
    EXPECT_EQ(filled.summary.reconciles, true);
    // Four transactions leave three steps from one printed balance to the next, such as 974.50 -
    // 60.00 = 914.50; the first row has no earlier balance in the table.
    EXPECT_EQ(filled.summary.balanceCheckable, 3);
    EXPECT_EQ(filled.summary.balanceConsistent, 3);
}

TEST(StatementAnalysis, AmbiguousRowsAreNotedOnTheirRows) {
    auto document = currentAccountDocument();
    // Index 1 belongs to one of the four transactions, while 99 is beyond them and must be dropped
    // without creating a row.
    document.ambiguousRows = std::vector{1, 99};
    const auto analysis = analyzeStatement(document, std::nullopt, std::nullopt);
    const auto& rows = analysis.verification.rows;
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.index == 1; });
    ASSERT_NE(row, rows.end());
    EXPECT_NE(std::find(row->flags.begin(), row->flags.end(), Flag::ambiguousReading),
              row->flags.end());
    EXPECT_TRUE(
        std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.index == 99; }));
    ASSERT_FALSE(analysis.verification.reasons.empty());
    // The count is 1 although two indexes were given, so the one without a row is left out of the
    // note as well.
    EXPECT_EQ(analysis.verification.reasons.back(),
              "another reading of the page balances as well with different values on 1 row");
}

} // namespace
} // namespace vx
