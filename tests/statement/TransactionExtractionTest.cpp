/*
 * Checks how a statement's tables are turned into dated, signed transactions with opening and
 * closing balances. Small grids of cell texts become tables with a given role for each column, go
 * through the extraction, and come back as a summary that is compared with expected lines, usually
 * by way of two shared helpers. Several tests then run the same table again with named rules
 * switched off, which shows that the rule under test, and not some other path, gives the result.
 * Where the place of a word on the page matters, cells are rebuilt from positioned fragments
 * before the table is read. The tests share only constant grids, so they do not depend on the
 * order they run in.
 */
#include "statement/TransactionExtraction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GridFixture.h"
#include "core/RuleSwitch.h"
#include "statement/BalanceLines.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using testing::paidOutPaidIn;
using R = ColumnRole;
using Grid = std::vector<std::vector<std::string>>;

// Runs the extraction with no table marked as starting a new account. A test that needs such a
// mark calls extractTransactions itself and passes the table's id.
StatementSummary extractTables(const std::vector<ExtractedTable>& tables, bool card = false) {
    return extractTransactions(tables, card, {}, std::nullopt, false);
}

// One expected transaction. The amount is signed, money out being negative, and an empty date or
// balance means that the transaction must have none, not that the field goes unchecked.
struct Line {
    std::optional<std::string> date;
    std::string description;
    double amount = 0;
    std::optional<double> balance;
};

// Compares in order and in full: an extra, missing or swapped transaction fails. Debit, credit,
// row, page and account are not compared here, so tests that care about them check them
// separately.
void expectLines(const StatementSummary& summary, const std::vector<Line>& lines) {
    // A fatal failure leaves only this helper, which keeps the loop from indexing past a shorter
    // list; the calling test carries on after it.
    ASSERT_EQ(summary.transactions.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Adds the index to failure messages, since the expectations below look the same for each
        // line.
        SCOPED_TRACE(i);
        const auto& transaction = summary.transactions[i];
        EXPECT_EQ(transaction.date, lines[i].date);
        EXPECT_EQ(transaction.description, lines[i].description);
        // Amounts may be the result of arithmetic on doubles, so they are compared within a
        // tolerance far below a cent.
        EXPECT_NEAR(transaction.amount, lines[i].amount, 1e-9);
        // Presence is compared first, so a balance found where none is expected, or the other way
        // round, fails even though the value check below is then skipped.
        EXPECT_EQ(transaction.balance.has_value(), lines[i].balance.has_value());
        if (transaction.balance && lines[i].balance) {
            EXPECT_NEAR(*transaction.balance, *lines[i].balance, 1e-9);
        }
    }
}

// Dates printed once per day, a description wrapped onto a second line, and
// the balance brought and carried forward.
const Grid currentAccount{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                          {"01 Mar 2024", "Balance brought forward", "", "", "1,000.00"},
                          {"01 Mar 2024", "CARD PAYMENT TO", "25.50", "", "974.50"},
                          {"", "CORNER SHOP LONDON", "", "", ""},
                          {"", "DIRECT DEBIT GAS", "60.00", "", "914.50"},
                          {"04 Mar 2024", "SALARY ACME LTD", "", "1,500.00", "2,414.50"},
                          {"", "TRANSFER TO SAVINGS", "400.00", "", "2,014.50"},
                          {"05 Mar 2024", "Balance carried forward", "", "", "2,014.50"}};

// The figures hold together: 1,000.00 - 25.50 - 60.00 + 1,500.00 - 400.00 = 2,014.50, the balance
// carried forward. Undated rows keep an empty date; the day printed above them is not copied down.
TEST(TransactionExtraction, PaidOutPaidInWithDatesOnceADayAndWrappedDescriptions) {
    const auto summary = extractTables({gridTable(currentAccount, 1, paidOutPaidIn)});
    expectLines(summary, {{"01 Mar 2024", "CARD PAYMENT TO CORNER SHOP LONDON", -25.50, 974.50},
                          {std::nullopt, "DIRECT DEBIT GAS", -60.00, 914.50},
                          {"04 Mar 2024", "SALARY ACME LTD", 1500.00, 2414.50},
                          {std::nullopt, "TRANSFER TO SAVINGS", -400.00, 2014.50}});
    // Debit keeps the printed, positive figure, while the amount carries the sign; the side that
    // was not printed stays empty instead of becoming zero.
    EXPECT_EQ(summary.transactions[0].debit, 25.50);
    EXPECT_EQ(summary.transactions[0].credit, std::nullopt);
    EXPECT_EQ(summary.transactions[2].credit, 1500.00);
    // Rows are counted from the top of the table, the header being row 0. The salary is the third
    // transaction but stands in row 5, because the opening balance and the wrapped description
    // line take up rows too.
    EXPECT_EQ(summary.transactions[2].row, 5);
    EXPECT_EQ(summary.transactions[0].page, 0);
    EXPECT_EQ(summary.openingBalance, 1000.00);
    EXPECT_EQ(summary.closingBalance, 2014.50);
    EXPECT_EQ(summary.reconciles, true);
    // Four transactions with balances give three steps from one to the next: 974.50 - 60.00 =
    // 914.50, 914.50 + 1,500.00 = 2,414.50 and 2,414.50 - 400.00 = 2,014.50. All three agree, so
    // nothing needs repair.
    EXPECT_EQ(summary.balanceCheckable, 3);
    EXPECT_EQ(summary.balanceConsistent, 3);
    EXPECT_TRUE(summary.repairs.empty());
    EXPECT_TRUE(summary.unconfirmed.empty());

    // Without continuation lines the second line of a description is lost.
    RuleSwitch::withRulesOff({Rule::continuationLines}, [] {
        // The table is built and read inside the callback, as the rules are off only while it
        // runs.
        const auto off = extractTables({gridTable(currentAccount, 1, paidOutPaidIn)});
        EXPECT_EQ(off.transactions.at(0).description, "CARD PAYMENT TO");
    });
}

// One column holds both directions, so the sign comes from the print: a minus or parentheses mean
// money out. The balances bear this out, as 508.80 - 450.00 = 58.80 for the rent.
TEST(TransactionExtraction, SignedAmountColumnWithBalance) {
    const Grid signedAmounts{{"Date", "Details", "Amount", "Balance"},
                             {"02/01/2024", "Opening balance", "", "500.00"},
                             {"03/01/2024", "Coffee", "-3.20", "496.80"},
                             {"04/01/2024", "Refund", "12.00", "508.80"},
                             {"05/01/2024", "Rent", "(450.00)", "58.80"},
                             {"06/01/2024", "Closing balance", "", "58.80"}};
    const auto summary = extractTables(
        {gridTable(signedAmounts, 1, std::vector{R::date, R::description, R::amount, R::balance})});
    expectLines(summary, {{"03/01/2024", "Coffee", -3.20, 496.80},
                          {"04/01/2024", "Refund", 12.00, 508.80},
                          {"05/01/2024", "Rent", -450.00, 58.80}});
    EXPECT_EQ(summary.openingBalance, 500.00);
    EXPECT_EQ(summary.closingBalance, 58.80);
    EXPECT_EQ(summary.reconciles, true);
}

// Mixes plain amounts, markers with and without a space before them, parentheses and a minus sign.
// The dates have no year and are expected back just as printed.
const Grid cardStatement{{"Date", "Description", "Amount"},
                         {"03 Jan", "BOOKSHOP", "45.00"},
                         {"05 Jan", "PAYMENT RECEIVED THANK YOU", "1,001.92 CR"},
                         {"07 Jan", "PETROL STATION", "60.10"},
                         {"08 Jan", "REFUND BOOKSHOP", "(12.00)"},
                         {"09 Jan", "RETURNED GOODS", "-5.00"},
                         {"10 Jan", "ANNUAL FEE REVERSED", "24.00CR"},
                         {"11 Jan", "CASH ADVANCE FEE", "3.00 DR"}};

// A card statement prints purchases as plain positive amounts: the card
// convention makes them money out. A CR or DR marker fixes the sign whatever
// the convention; parentheses and minus signs are relative and turn over.
TEST(TransactionExtraction, CardStatementWithCreditMarkersAndNoBalanceColumn) {
    const auto table = gridTable(cardStatement, 1, std::vector{R::date, R::description, R::amount});
    // The same table is read twice, with and without the card convention, so any difference
    // between the two results comes from the flag alone.
    const auto card = extractTables({table}, true);
    expectLines(card, {{"03 Jan", "BOOKSHOP", -45.00, std::nullopt},
                       {"05 Jan", "PAYMENT RECEIVED THANK YOU", 1001.92, std::nullopt},
                       {"07 Jan", "PETROL STATION", -60.10, std::nullopt},
                       {"08 Jan", "REFUND BOOKSHOP", 12.00, std::nullopt},
                       {"09 Jan", "RETURNED GOODS", 5.00, std::nullopt},
                       {"10 Jan", "ANNUAL FEE REVERSED", 24.00, std::nullopt},
                       {"11 Jan", "CASH ADVANCE FEE", -3.00, std::nullopt}});
    // With no balance printed anywhere there is nothing to check against, and the answer is then
    // empty, which is different from false, a check that failed.
    EXPECT_EQ(card.reconciles, std::nullopt);
    EXPECT_EQ(card.balanceCheckable, 0);

    // Read as printed, only the markers and the signs count.
    const auto plain = extractTables({table}, false);
    ASSERT_EQ(plain.transactions.size(), 7u);
    // Compared with the card reading above, 45.00, 60.10, -12.00 and -5.00 have the opposite sign,
    // while the marked 1,001.92, 24.00 and -3.00 are the same in both.
    const std::vector<double> printed{45.00, 1001.92, 60.10, -12.00, -5.00, 24.00, -3.00};
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_NEAR(plain.transactions[i].amount, printed[i], 1e-9) << i;
}

// Tests the sign rule without a table around it. Each case gives the printed text, the value
// already read from it, and the value expected under the card convention; without that convention
// the value must come back unchanged. The ending "0r" has to count as a credit marker just as "Cr"
// does.
TEST(TransactionExtraction, SignedAmountColumnValueKeepsMarkedSigns) {
    struct Case {
        std::string printed;
        double value;
        double card;
    };
    for (const Case& c : std::vector<Case>{{"45.00", 45.00, -45.00},
                                           {"1,001.92 CR", 1001.92, 1001.92},
                                           {"1,001.92 Cr", 1001.92, 1001.92},
                                           {"1,001.92 0r", 1001.92, 1001.92},
                                           {"12.00 DR", -12.00, -12.00},
                                           {"(12.00)", -12.00, 12.00},
                                           {"-5.00", -5.00, 5.00}}) {
        SCOPED_TRACE(c.printed);
        // An exact comparison is fine here, because each expected result is the given value or its
        // negation, with no other arithmetic.
        EXPECT_EQ(signedAmountColumnValue(c.printed, c.value, true), c.card);
        EXPECT_EQ(signedAmountColumnValue(c.printed, c.value, false), c.value);
    }
}

// The dot groups thousands and the comma starts the decimals, so "1.234,56" is 1234.56 and
// 2,000.00 - 1,234.56 = 765.44. There is no closing line, yet the statement reconciles: the
// movements lead from the opening balance to the last printed one, 3,250.24.
TEST(TransactionExtraction, EuropeanAmountsWithDotThousands) {
    const Grid european{{"Date", "Description", "Debit", "Credit", "Balance"},
                        {"01.02.2024", "Opening balance", "", "", "2.000,00"},
                        {"02.02.2024", "Supermarket", "1.234,56", "", "765,44"},
                        {"03.02.2024", "Salary", "", "2.500,00", "3.265,44"},
                        {"04.02.2024", "Pharmacy", "15,20", "", "3.250,24"}};
    const auto summary = extractTables({gridTable(
        european, 1, std::vector{R::date, R::description, R::debit, R::credit, R::balance})});
    expectLines(summary, {{"02.02.2024", "Supermarket", -1234.56, 765.44},
                          {"03.02.2024", "Salary", 2500.00, 3265.44},
                          {"04.02.2024", "Pharmacy", -15.20, 3250.24}});
    EXPECT_EQ(summary.openingBalance, 2000.00);
    EXPECT_EQ(summary.reconciles, true);
}

// A row with figures on both sides gives one transaction, not two: 3.00 - 12.50 = -9.50. Both
// printed figures are kept beside the net amount.
TEST(TransactionExtraction, DebitAndCreditOnOneRowNet) {
    const Grid both{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                    {"01/03/2024", "Adjusted", "12.50", "3.00", "90.50"}};
    const auto summary = extractTables({gridTable(both, 1, paidOutPaidIn)});
    ASSERT_EQ(summary.transactions.size(), 1u);
    EXPECT_NEAR(summary.transactions[0].amount, -9.50, 1e-9);
    EXPECT_EQ(summary.transactions[0].debit, 12.50);
    EXPECT_EQ(summary.transactions[0].credit, 3.00);
}

// Each row between and after the two real transactions would be misread for a different reason: a
// late opening balance, a total, a zero amount, a carried balance and an eleven-digit number in a
// money column.
TEST(TransactionExtraction, LinesThatAreNoTransactions) {
    const Grid lines{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                     {"01/03/2024", "Tea", "2.00", "", "98.00"},
                     {"01/03/2024", "Opening balance", "", "", "1,000.00"},
                     {"", "Card fees total", "2.00", "", ""},
                     {"", "Fee waived", "0.00", "", ""},
                     {"02/03/2024", "Balance carried forward", "", "", "98.00"},
                     {"03/03/2024", "Milk", "1.00", "", "97.00"},
                     {"", "Account 12345678901", "12345678901", "", ""}};
    const auto table = gridTable(lines, 1, paidOutPaidIn);
    const auto summary = extractTables({table});
    // The account row loses its only figure as money, so it is left with text alone and is joined
    // to the transaction above it as a continuation. That is why its words end up behind "Milk".
    expectLines(summary, {{"01/03/2024", "Tea", -2.00, 98.00},
                          {"03/03/2024", "Milk Account 12345678901", -1.00, 97.00}});
    // An opening line after the first transaction is ignored, and a carried
    // forward balance followed by more transactions is no closing balance.
    EXPECT_EQ(summary.openingBalance, std::nullopt);
    // Without an opening or closing balance there are no two ends to compare, so reconciling gives
    // no answer.
    EXPECT_EQ(summary.closingBalance, std::nullopt);
    EXPECT_EQ(summary.reconciles, std::nullopt);

    // With these three rules off, the total, the zero line and the account number become
    // transactions of their own, which makes five with Tea and Milk. The account row then comes
    // last, at index 4, and no longer extends Milk's description.
    RuleSwitch::withRulesOff({Rule::totalsLine, Rule::zeroDetailLine, Rule::identifierNotMoney},
                             [&] {
                                 const auto off = extractTables({table});
                                 ASSERT_EQ(off.transactions.size(), 5u);
                                 EXPECT_EQ(off.transactions[1].description, "Card fees total");
                                 EXPECT_EQ(off.transactions[2].description, "Fee waived");
                                 // The tolerance is wider than elsewhere because doubles near
                                 // twelve billion lie about 0.000002 apart, which makes 1e-9
                                 // meaningless at this size.
                                 EXPECT_NEAR(off.transactions[4].amount, -12345678901.0, 1e-3);
                             });
    // With this rule off, the carried forward line counts as the closing balance although Milk
    // follows it, and its 98.00 is reported.
    RuleSwitch::withRulesOff({Rule::carriedForwardClosing},
                             [&] { EXPECT_EQ(extractTables({table}).closingBalance, 98.00); });
}

// Opening, page-carry and closing lines of a German statement: none is a
// transaction, the first and last give the statement's balances.
TEST(TransactionExtraction, GermanBalanceLinesAreNoTransactions) {
    // There is no balance column, so the balances stand under the same heading as the amounts and
    // only the wording tells them apart. The page carries repeat the running figure: 3,798.93 -
    // 84.44 = 3,714.49, and adding 100.00 gives the closing 3,814.49.
    const Grid lines{{"Buchungstag", "Verwendungszweck", "Betrag"},
                     {"", "Alter Kontostand vom 31.12.2024", "3.798,93"},
                     {"01.01.2025", "Lastschrift Stadtwerke", "-84,44"},
                     {"", "Übertrag auf Blatt 2", "3.714,49"},
                     {"", "Übertrag von Blatt 1", "3.714,49"},
                     {"02.01.2025", "Gutschrift Miete", "100,00"},
                     {"", "Neuer Kontostand vom 02.01.2025", "3.814,49"}};
    const std::vector<R> roles{R::date, R::description, R::amount};
    const auto summary = extractTables({gridTable(lines, 1, roles)});
    expectLines(summary, {{"01.01.2025", "Lastschrift Stadtwerke", -84.44, std::nullopt},
                          {"02.01.2025", "Gutschrift Miete", 100.00, std::nullopt}});
    EXPECT_EQ(summary.openingBalance, 3798.93);
    EXPECT_EQ(summary.closingBalance, 3814.49);
}

// The same in French and Dutch: the opening and closing lines give the
// balances and are no transactions.
TEST(TransactionExtraction, FrenchAndDutchBalanceLinesAreNoTransactions) {
    const std::vector<R> roles{R::date, R::description, R::amount};
    // Each pair is an opening and a closing wording, tried in an otherwise equal statement. A
    // wording that was not recognised would show up as an extra transaction and a missing balance.
    for (const auto& [opening, closing] :
         std::vector<std::pair<std::string, std::string>>{{"Solde précédent", "Nouveau solde"},
                                                          {"Ancien solde", "Solde de fermeture"},
                                                          {"Beginsaldo", "Eindsaldo"}}) {
        SCOPED_TRACE(opening);
        // The figures agree, 1,000.00 - 84.44 = 915.56, so the lines differ from ordinary rows in
        // their words and their missing dates only.
        const Grid lines{{"Date", "Libellé", "Montant"},
                         {"", opening, "1.000,00"},
                         {"02.01.2025", "Prélèvement", "-84,44"},
                         {"", closing, "915,56"}};
        const auto summary = extractTables({gridTable(lines, 1, roles)});
        expectLines(summary, {{"02.01.2025", "Prélèvement", -84.44, std::nullopt}});
        EXPECT_EQ(summary.openingBalance, 1000.00);
        EXPECT_EQ(summary.closingBalance, 915.56);
    }
}

TEST(TransactionExtraction, DateCellsCutToTheDate) {
    const Grid timed{{"Date", "Description", "Amount", "Balance"},
                     {"14:05 12/03/2024", "Taxi", "-8.00", "92.00"}};
    const auto table =
        gridTable(timed, 1, std::vector{R::date, R::description, R::amount, R::balance});
    EXPECT_EQ(extractTables({table}).transactions.at(0).date, "12/03/2024");
    // With both rules off the cell's whole text is handed on as the date, time included, which
    // shows that the shorter date is the work of these rules.
    RuleSwitch::withRulesOff({Rule::timeBeforeDate, Rule::embeddedDate}, [&] {
        EXPECT_EQ(extractTables({table}).transactions.at(0).date, "14:05 12/03/2024");
    });
}

// A date's cell that ends in a description's first words, cut off by the
// column's edge: the words on the date's line that run on into the
// description a word gap apart begin it (those on the cell's next line do
// not); a code a column gap apart ("VIS") is dropped; and a date cell with no
// description beside it gives its words to the description.
TEST(TransactionExtraction, WordsRunningOnFromTheDateCellBeginTheDescription) {
    // The first three rows leave date and description empty because both cells are filled from
    // placed words further down; the last row stays plain text and has no description beside its
    // date.
    const Grid lines{{"Date", "Description", "Amount", "Balance"},
                     {"", "", "-3.95", "96.05"},
                     {"", "", "-8.00", "88.05"},
                     {"", "", "-51.00", "37.05"},
                     {"13/03/2024 KINDLE", "", "-9.74", "27.31"}};
    ExtractedTable table =
        gridTable(lines, 1, std::vector{R::date, R::description, R::amount, R::balance});
    // The date at 0.05, a word beside it (and one under that); the
    // description's first word 0.004 (a word gap) or 0.05 (a column gap)
    // beyond it.
    const auto dated = [&](std::size_t r, const std::string& code, const std::string& under,
                           double descriptionX, const std::string& description) {
        // Gives the height of row r, which grows by 0.03 a row: row 2 stands at 0.16. Date, code
        // and description share it, which puts them on one printed line.
        const double y = 0.1 + 0.03 * double(r);
        // The code starts at 0.13 and is 0.04 wide, so it ends at 0.17. A description at 0.174 is
        // therefore a word gap away, and one at 0.22 a column gap.
        std::vector<TextFragment> date{testing::word("12/03/2024", 0.05, y, 0.06),
                                       testing::word(code, 0.13, y, 0.04)};
        // The word below is set 0.012 lower, less than half the step to the next row, so it is a
        // second line within the same cell and must not be taken into the description.
        if (!under.empty())
            date.push_back(testing::word(under, 0.13, y + 0.012, 0.04));
        table.rows[r][0] = cellFromFragments(std::move(date));
        table.rows[r][1] = cellFromFragments({testing::word(description, descriptionX, y, 0.05)});
    };
    dated(1, "AplPay", "", 0.174, "PRET COFF");
    dated(2, "VIS", "", 0.22, "Taxi");
    dated(3, "TST*", "RESTAURANT", 0.174, "CHIANG MAI");
    // Reads the table anew on each call, so the same lambda shows the result both with the rule on
    // and with it off.
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (const auto& transaction : extractTables({table}).transactions)
            texts.push_back(transaction.description);
        return texts;
    };
    EXPECT_EQ(descriptions(),
              (std::vector<std::string>{"AplPay PRET COFF", "Taxi", "TST* CHIANG MAI", "KINDLE"}));
    // "KINDLE" survives with the rule off, since that row has no description of its own for the
    // words to run on into; the other rows lose what the date cell held.
    RuleSwitch::withRulesOff({Rule::dateCellRunOn}, [&] {
        EXPECT_EQ(descriptions(),
                  (std::vector<std::string>{"PRET COFF", "Taxi", "CHIANG MAI", "KINDLE"}));
    });
}

// The leading 25.00 is taken out of the text and used as the amount, as both money cells are
// empty. It has no sign, and no earlier balance shows a direction; the expected result is money
// in.
TEST(TransactionExtraction, AmountAtTheStartOfADescription) {
    const Grid lead{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                    {"01/03/2024", "25.00 CARD PAYMENT", "", "", "1,000.00"}};
    const auto summary = extractTables({gridTable(lead, 1, paidOutPaidIn)});
    ASSERT_EQ(summary.transactions.size(), 1u);
    EXPECT_EQ(summary.transactions[0].amount, 25.00);
    EXPECT_EQ(summary.transactions[0].credit, 25.00);
    EXPECT_EQ(summary.transactions[0].description, "CARD PAYMENT");
}

// An amount printed at the end of a description, standing under the money
// column, on a row that prints its balance and leaves its money cells empty.
TEST(TransactionExtraction, AmountAtTheEndOfADescription) {
    // The row to be filled in is left with only its date and balance. The balance falls from 98.00
    // to 73.00, which matches 25.00 paid out.
    const Grid tail{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                    {"01/03/2024", "Tea", "2.00", "", "98.00"},
                    {"02/03/2024", "", "", "", "73.00"}};
    ExtractedTable table = gridTable(tail, 1, paidOutPaidIn);
    const double y = 0.1 + 0.03 * 2;
    // Replaces the description cell with words at page positions. The figure belongs to this cell
    // but is set at the x of column 2, "Paid out", and that position is what ties it to the money
    // column.
    table.rows[2][1] =
        cellFromFragments({testing::word("CARD PAYMENT", testing::columnX(1), y, 0.07),
                           testing::word("25.00", testing::columnX(2), y, 0.03)});
    const auto summary = extractTables({table});
    ASSERT_EQ(summary.transactions.size(), 2u);
    expectLines(summary, {{"01/03/2024", "Tea", -2.00, 98.00},
                          {"02/03/2024", "CARD PAYMENT", -25.00, 73.00}});
    EXPECT_EQ(summary.transactions[1].debit, 25.00);
}

// The marker column has an empty heading and the role "other", so its meaning has to come from its
// cells. The balances agree with the markers: 600.00 - 400.00 = 200.00, then 180.00, then 185.00.
TEST(TransactionExtraction, IndicatorColumnSignsUnsignedAmounts) {
    const Grid marked{{"Date", "Description", "Amount", "", "Balance"},
                      {"01/03/2024", "Wages", "500.00", "CR", "600.00"},
                      {"02/03/2024", "Rent", "400.00", "DR", "200.00"},
                      {"03/03/2024", "Shop", "20.00", "DR", "180.00"},
                      {"04/03/2024", "Refund", "5.00", "CR", "185.00"}};
    const auto table =
        gridTable(marked, 1, std::vector{R::date, R::description, R::amount, R::other, R::balance});
    const auto summary = extractTables({table});
    expectLines(summary, {{"01/03/2024", "Wages", 500.00, 600.00},
                          {"02/03/2024", "Rent", -400.00, 200.00},
                          {"03/03/2024", "Shop", -20.00, 180.00},
                          {"04/03/2024", "Refund", 5.00, 185.00}});
    EXPECT_EQ(summary.transactions[1].debit, 400.00);
    EXPECT_EQ(summary.transactions[0].credit, 500.00);
}

// Without a balance to say which way money moved, the markers alone sign the
// amounts: every spelling of them, the words "Credit" and "Debit" too.
TEST(TransactionExtraction, EveryMarkerSpellingSignsWithoutABalance) {
    // Each pair spells money in first and money out second. The table is the same for all of them,
    // so a failure points to the spelling named in the trace.
    const std::vector<std::pair<std::string, std::string>> spellings{
        {"CR", "DR"}, {"Cr.", "Dr."}, {"C", "D"}, {"Credit", "Debit"}};
    for (const auto& [credit, debit] : spellings) {
        SCOPED_TRACE(credit + "/" + debit);
        const Grid marked{{"Date", "Description", "Amount", ""},
                          {"01/03/2024", "Wages", "500.00", credit},
                          {"02/03/2024", "Rent", "400.00", debit},
                          {"03/03/2024", "Shop", "20.00", debit},
                          {"04/03/2024", "Refund", "5.00", credit}};
        const auto table =
            gridTable(marked, 1, std::vector{R::date, R::description, R::amount, R::other});
        const auto summary = extractTables({table});
        expectLines(summary, {{"01/03/2024", "Wages", 500.00, std::nullopt},
                              {"02/03/2024", "Rent", -400.00, std::nullopt},
                              {"03/03/2024", "Shop", -20.00, std::nullopt},
                              {"04/03/2024", "Refund", 5.00, std::nullopt}});
        // The size check in expectLines ends only that helper, so it is made again here before the
        // transactions are indexed.
        ASSERT_EQ(summary.transactions.size(), 4u);
        EXPECT_EQ(summary.transactions[1].debit, 400.00);
        EXPECT_EQ(summary.transactions[0].credit, 500.00);
    }
}

// No column has the date role, so the date is read from the start of the description and cut out
// of it: "03/01/2024 Coffee" gives the date and leaves "Coffee".
TEST(TransactionExtraction, DatesAtTheStartOfDescriptionsWithoutADateColumn) {
    const Grid embedded{{"Details", "Amount", "Balance"},
                        {"03/01/2024 Coffee", "-3.20", "96.80"},
                        {"04/01/2024 Refund", "12.00", "108.80"},
                        {"05/01/2024 Books", "-8.80", "100.00"}};
    const auto table = gridTable(embedded, 1, std::vector{R::description, R::amount, R::balance});
    expectLines(extractTables({table}), {{"03/01/2024", "Coffee", -3.20, 96.80},
                                         {"04/01/2024", "Refund", 12.00, 108.80},
                                         {"05/01/2024", "Books", -8.80, 100.00}});
}

// The date a row is read on is the date its transaction was made.
struct RowDateCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores, as GoogleTest requires.
    std::string name;
    Grid grid;
    std::vector<ColumnRole> roles;
    // One entry for each expected transaction, in order; an empty entry stands for a transaction
    // without a date.
    std::vector<std::optional<std::string>> dates;
};

class RowDate : public ::testing::TestWithParam<RowDateCase> {};

// Comparing whole lists checks the number of transactions too, so a row wrongly dropped or added
// fails as well as a wrong date.
TEST_P(RowDate, IsTheTransactionsPrintedDate) {
    const auto summary = extractTables({gridTable(GetParam().grid, 1, GetParam().roles)});
    std::vector<std::optional<std::string>> dates;
    for (const auto& transaction : summary.transactions)
        dates.push_back(transaction.date);
    EXPECT_EQ(dates, GetParam().dates);
}

const RowDateCase kRowDateCases[] = {
    // A time of day printed before a date that no search of the cell finds.
    {"TimeBeforeTheDate",
     {{"Date", "Description", "Amount", "Balance"},
      {"14:05 March 12, 2024", "Taxi", "-8.00", "92.00"}},
     {R::date, R::description, R::amount, R::balance},
     {"March 12, 2024"}},
    // The transaction date before the posting date, its column taken for no role.
    {"FirstOfTwoDateColumns",
     {{"Trans", "Posted", "Description", "Amount"},
      {"01/03/2024", "03/03/2024", "Tea", "-2.00"},
      {"02/03/2024", "04/03/2024", "Cake", "-3.00"},
      {"04/03/2024", "05/03/2024", "Bread", "-1.20"}},
     {R::other, R::date, R::description, R::amount},
     {"01/03/2024", "02/03/2024", "04/03/2024"}},
    // An amount shaped like a day and month dates nothing.
    {"NotFromAMoneyCell",
     {{"Date", "Description", "Amount", "Balance"},
      {"01/03/2024", "Tea", "-2.00", "98.00"},
      {"", "Refund", "12.03", "110.03"}},
     {R::date, R::description, R::amount, R::balance},
     {"01/03/2024", std::nullopt}},
};

// Names each test after its case instead of its index, so adding a case in the middle does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Dates, RowDate, ::testing::ValuesIn(kRowDateCases),
                         [](const auto& info) { return info.param.name; });

// The line "Page 2 of 2" comes before any transaction of the second table, so it has nothing to
// continue there and must not be added to "Tea" at the end of the first. "SUPERSTORE" follows
// "Milk" in the same table and is joined to it.
TEST(TransactionExtraction, ContinuationOnlyWithinItsTable) {
    const auto first = gridTable({{"Date", "Description", "Paid out", "Paid in", "Balance"},
                                  {"01/03/2024", "Tea", "2.00", "", "98.00"}},
                                 1, paidOutPaidIn);
    const auto second = gridTable({{"Date", "Description", "Paid out", "Paid in", "Balance"},
                                   {"", "Page 2 of 2", "", "", ""},
                                   {"02/03/2024", "Milk", "1.00", "", "97.00"},
                                   {"", "SUPERSTORE", "", "", ""}},
                                  1, paidOutPaidIn);
    expectLines(extractTables({first, second}), {{"01/03/2024", "Tea", -2.00, 98.00},
                                                 {"02/03/2024", "Milk SUPERSTORE", -1.00, 97.00}});
}

// A card's rows with a place and a state beside the description and lines
// wrapped under the description: a line under the first column joins its
// text, before the place and state; a line with text under other columns too,
// and a line under a description with nothing beside it, join at the end.
TEST(TransactionExtraction, LineWrappedUnderTheFirstColumnJoinsItBeforeTheColumnsBeside) {
    // The place and state columns also have the description role, so their texts are joined in
    // column order. The wrapped lines cover one line, two lines in a row, a description with
    // nothing beside it, and a line with text in two columns.
    const Grid card{{"Date", "Description", "Place", "State", "Amount"},
                    {"01/24", "THE LANTERN BAKERY AND CAFE", "ORLANDO", "FL", "12.50"},
                    {"", "839-203-0194", "", "", ""},
                    {"01/25", "NORTHWIND OUTFITTERS", "PORTLAND", "OR", "40.00"},
                    {"", "MERCHANDISE", "", "", ""},
                    {"", "ONLINE", "", "", ""},
                    {"01/26", "CEDAR HILL", "", "", "5.00"},
                    {"", "DENTIST", "", "", ""},
                    {"01/27", "KINDLE SVCS", "SEATTLE", "WA", "9.74"},
                    {"", "DIGITAL", "", "USA", ""}};
    const auto table = gridTable(
        card, 1, std::vector{R::date, R::description, R::description, R::description, R::amount});
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (const auto& transaction : extractTables({table}, true).transactions)
            texts.push_back(transaction.description);
        return texts;
    };
    EXPECT_EQ(descriptions(), (std::vector<std::string>{
                                  "THE LANTERN BAKERY AND CAFE 839-203-0194 ORLANDO FL",
                                  "NORTHWIND OUTFITTERS MERCHANDISE ONLINE PORTLAND OR",
                                  "CEDAR HILL DENTIST", "KINDLE SVCS SEATTLE WA DIGITAL USA"}));
    // With the rule off, wrapped text goes after the place and state. The last two descriptions do
    // not change: one has no later columns to go before, and the other's line has text under the
    // state as well.
    RuleSwitch::withRulesOff({Rule::continuationBeforeLaterColumns}, [&] {
        EXPECT_EQ(descriptions(), (std::vector<std::string>{
                                      "THE LANTERN BAKERY AND CAFE ORLANDO FL 839-203-0194",
                                      "NORTHWIND OUTFITTERS PORTLAND OR MERCHANDISE ONLINE",
                                      "CEDAR HILL DENTIST", "KINDLE SVCS SEATTLE WA DIGITAL USA"}));
    });
}

// A card statement in sections, its headings printed in the description
// column: the heading below a section's total continues no transaction.
TEST(TransactionExtraction, SectionHeadingBelowATotalIsNoContinuation) {
    // Both date columns have the date role and the first one is used, which is why the expected
    // date is 08/13 and not 08/14. "PURCHASES" follows a total and is dropped, while "GA" directly
    // follows a transaction and completes it.
    const Grid sections{{"Trans date", "Post date", "Description", "Amount"},
                        {"", "", "PAYMENTS AND OTHER CREDITS", ""},
                        {"09/07", "09/07", "AUTOPAY PAYMENT RECEIVED", "545.79 CR"},
                        {"", "", "TOTAL PAYMENTS AND OTHER CREDITS", "545.79 CR"},
                        {"", "", "PURCHASES", ""},
                        {"08/13", "08/14", "DELTA AIR ATLANTA", "331.84"},
                        {"", "", "GA", ""}};
    const auto table =
        gridTable(sections, 1, std::vector{R::date, R::date, R::description, R::amount});
    expectLines(extractTables({table}, true),
                {{"09/07", "AUTOPAY PAYMENT RECEIVED", 545.79, std::nullopt},
                 {"08/13", "DELTA AIR ATLANTA GA", -331.84, std::nullopt}});
}

// An undated line above the first transaction that names a balance carries
// the opening balance, whatever it calls it; a card prints it in the amount
// column.
TEST(TransactionExtraction, UndatedBalanceLineAboveTheFirstTransactionIsTheOpening) {
    // The last row names a balance as well, but it stands below the first transaction, so it
    // remains a transaction and gets the card sign, -3.00.
    const Grid card{{"Date", "Description", "Amount"},
                    {"", "LAST MONTH'S BALANCE", "484.05"},
                    {"01 Mar", "BOOKSHOP", "12.50"},
                    {"09 Mar", "PAYMENT RECEIVED", "(412.16)"},
                    {"", "BALANCE ADJUSTMENT", "3.00"}};
    const auto summary =
        extractTables({gridTable(card, 1, std::vector{R::date, R::description, R::amount})}, true);
    expectLines(summary, {{"01 Mar", "BOOKSHOP", -12.50, std::nullopt},
                          {"09 Mar", "PAYMENT RECEIVED", 412.16, std::nullopt},
                          {std::nullopt, "BALANCE ADJUSTMENT", -3.00, std::nullopt}});
    // Stops the test before the value is read from an empty optional.
    ASSERT_TRUE(summary.openingBalance);
    // Only the size is checked, so the test leaves open which sign an opening balance has on a
    // card statement.
    EXPECT_NEAR(std::abs(*summary.openingBalance), 484.05, 1e-9);
}

// A balance word with nothing but figures beside it is read by the figures
// around it: the opening before the first transaction, a balance carried on
// where the running balance reaches it, and otherwise the transaction it may
// be (here a row that settles a balance).
TEST(TransactionExtraction, StandingBalanceLinesAreReadByTheRunningBalance) {
    // Three rows say only "SALDO" and differ by their figures. The first stands above all
    // transactions; the one with -12.00 moves the balance from 915.56 to 903.56 and so is a real
    // movement; the last repeats 903.56, the balance already reached, and closes the statement.
    const Grid lines{{"Data", "Historico", "Valor", "Saldo"},
                     {"01/03/2026", "SALDO", "1.000,00", ""},
                     {"02/03/2026", "Supermercado", "-84,44", "915,56"},
                     {"02/03/2026", "SALDO DO DIA", "", "915,56"},
                     {"03/03/2026", "SALDO", "-12,00", "903,56"},
                     {"31/03/2026", "SALDO", "903,56", ""}};
    const auto table =
        gridTable(lines, 1, std::vector{R::date, R::description, R::amount, R::balance});
    const auto summary = extractTables({table});
    expectLines(summary, {{"02/03/2026", "Supermercado", -84.44, 915.56},
                          {"03/03/2026", "SALDO", -12.00, 903.56}});
    EXPECT_EQ(summary.openingBalance, 1000.00);
    EXPECT_EQ(summary.closingBalance, 903.56);
    EXPECT_EQ(summary.reconciles, true);

    RuleSwitch::withRulesOff({Rule::standingBalanceLines}, [&] {
        const auto off = extractTables({table});
        // Four of the five rows have a figure under "Valor", and with the rule off that is enough
        // to make them transactions; "SALDO DO DIA" has only a balance and is still none.
        EXPECT_EQ(off.transactions.size(), 4u);
        EXPECT_EQ(off.openingBalance, std::nullopt);
    });
}

// Accounts printed one after another in one table (their headings lost
// between the pages), each closed before the next opens: an opening that does
// not carry on the closing starts the next account, whose rows carry it and
// whose balances are its own.
TEST(TransactionExtraction, AnOpeningAfterAClosedAccountStartsTheNext) {
    // The second opening, 5,000.00, differs from the 998.00 just closed, and this difference marks
    // a new account instead of a balance carried on to the next page.
    const Grid lines{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                     {"01/03/2026", "Opening balance", "", "", "1,000.00"},
                     {"02/03/2026", "Tea", "2.00", "", "998.00"},
                     {"31/03/2026", "Closing balance", "", "", "998.00"},
                     {"01/03/2026", "Opening balance", "", "", "5,000.00"},
                     {"10/03/2026", "Interest", "", "12.00", "5,012.00"},
                     {"31/03/2026", "Closing balance", "", "", "5,012.00"}};
    const auto table = gridTable(lines, 1, paidOutPaidIn);
    const auto summary = extractTables({table});
    expectLines(summary,
                {{"02/03/2026", "Tea", -2.00, 998.00}, {"10/03/2026", "Interest", 12.00, 5012.00}});
    EXPECT_EQ(summary.transactions[0].account, 0);
    EXPECT_EQ(summary.transactions[1].account, 1);
    // Each entry holds the account's number, its opening and its closing balance. The number is
    // the one its transactions carry, counted from 0.
    EXPECT_EQ(summary.accounts,
              (std::vector<AccountBalances>{{0, 1000.00, 998.00}, {1, 5000.00, 5012.00}}));
    // For the statement as a whole, the opening is that of the first account and the closing that
    // of the last. These two do not belong together, so reconciling goes by account: 1,000.00 -
    // 2.00 = 998.00 and 5,000.00 + 12.00 = 5,012.00.
    EXPECT_EQ(summary.openingBalance, 1000.00);
    EXPECT_EQ(summary.closingBalance, 5012.00);
    EXPECT_EQ(summary.reconciles, true);

    // Read as one account, the movements lead from 1,000.00 to 1,010.00 and not to 5,012.00, so
    // reconciling fails. The account list stays empty when there is only one.
    RuleSwitch::withRulesOff({Rule::openingStartsAccount}, [&] {
        const auto off = extractTables({table});
        EXPECT_TRUE(off.accounts.empty());
        EXPECT_EQ(off.reconciles, false);
    });
}

// The rows of a table under a new account's heading start that account, its
// opening line before them included; each account reconciles on its own.
TEST(TransactionExtraction, AnAccountStartTableStartsTheNextAccount) {
    // This account has no closing line, so its closing balance is expected to be empty. It still
    // reconciles, as its last printed balance is 1,000.00 - 2.00 = 998.00.
    const Grid current{{"Date", "Description", "Amount", "Balance"},
                       {"01/03/2026", "Opening balance", "", "1,000.00"},
                       {"02/03/2026", "Tea", "-2.00", "998.00"}};
    const Grid savings{{"Date", "Description", "Amount", "Balance"},
                       {"01/03/2026", "Opening balance", "", "5,000.00"},
                       {"10/03/2026", "Interest", "12.00", "5,012.00"},
                       {"31/03/2026", "Closing balance", "", "5,012.00"}};
    const std::vector roles{R::date, R::description, R::amount, R::balance};
    const auto first = gridTable(current, 1, roles);
    const auto second = gridTable(savings, 1, roles);
    // The third argument holds the ids of the tables that start an account. They must be ids of
    // tables in the same call, so the tables are built first and the id is taken from the second.
    const auto summary =
        extractTransactions({first, second}, false, {second.id}, std::nullopt, false);
    ASSERT_EQ(summary.transactions.size(), 2u);
    EXPECT_EQ(summary.transactions[1].account, 1);
    EXPECT_EQ(summary.accounts,
              (std::vector<AccountBalances>{{0, 1000.00, std::nullopt}, {1, 5000.00, 5012.00}}));
    EXPECT_EQ(summary.reconciles, true);
}

// Account and reference numbers printed as bare runs of digits, sort codes
// and IBANs are no money.
TEST(TransactionExtraction, BareAccountNumbersAreNoAmounts) {
    // The first six rows print numbers that identify something, bare or in groups. The last is the
    // counterexample: its 123456 is a bare run of digits too, and even repeats the cheque number,
    // but it has to stay an amount.
    const Grid slip{{"Date", "Details", "Amount"},
                    {"15/04/2026", "Account number", "94582870"},
                    {"15/04/2026", "Reference", "9458287"},
                    {"15/04/2026", "Sort code", "40-12-76"},
                    {"15/04/2026", "IBAN", "GB29 HLBK 4012 7694 5828 70"},
                    {"15/04/2026", "Account", "4012 7694 5828 70"},
                    {"15/04/2026", "Card", "4929 1234 5678 9012"},
                    {"16/04/2026", "Cheque 123456", "123456"}};
    const auto summary =
        extractTables({gridTable(slip, 1, std::vector{R::date, R::description, R::amount})});
    expectLines(summary, {{"16/04/2026", "Cheque 123456", 123456.00, std::nullopt}});
    // With the rule off, three of the seven rows become transactions instead of one, so the other
    // four are kept out by something other than this rule.
    RuleSwitch::withRulesOff({Rule::accountNumberNotMoney}, [&] {
        EXPECT_EQ(
            extractTables({gridTable(slip, 1, std::vector{R::date, R::description, R::amount})})
                .transactions.size(),
            3u);
    });
}

// Input without any transactions must give an empty summary: balances and the reconciling answer
// stay unset, and the count of checkable balances is zero. The prose table has no header row and
// is given no column roles.
TEST(TransactionExtraction, EmptyAndUnreadableInput) {
    const auto empty = extractTables({});
    EXPECT_TRUE(empty.transactions.empty());
    EXPECT_EQ(empty.openingBalance, std::nullopt);
    EXPECT_EQ(empty.reconciles, std::nullopt);
    EXPECT_EQ(empty.balanceCheckable, 0);
    // A table that is no transaction table is not read.
    const auto prose =
        extractTables({gridTable({{"Dear customer", "Thank you"}, {"We", "Regards"}}, 0)});
    EXPECT_TRUE(prose.transactions.empty());
}

} // namespace
} // namespace vx
