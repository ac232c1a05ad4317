#include "verification/CardStatementDetection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "StatementFixture.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace StatementRules;
using testing::cardDocument;
using testing::cardTransactions;
using testing::Grid;
using testing::statementDocument;
using R = ColumnRole;

// ---- firstMoneyAmount ----------------------------------------------------------

struct MoneyCase {
    std::string text;
    std::optional<double> amount;
};

class FirstMoneyAmount : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(FirstMoneyAmount, ReadsTheFirstFigureAsAMagnitude) {
    EXPECT_EQ(firstMoneyAmount(GetParam().text), GetParam().amount) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirstMoneyAmount,
    ::testing::Values(MoneyCase{"1,234.56", 1234.56},
                      // The mark before the last two digits is the decimal one: a
                      // comma read for the point on a scan, or the other way round.
                      MoneyCase{" due 1.234.56 today", 1234.56},
                      MoneyCase{"Total purchases +$1,386,29", 1386.29},
                      MoneyCase{"1.386,29", 1386.29}, MoneyCase{"1 000,10", 1000.10},
                      MoneyCase{"19.99% a year", std::nullopt}, // a rate, not money
                      MoneyCase{"Purchases $ 45.00 and 12.00", 45.00}, MoneyCase{"-12.00", 12.00},
                      MoneyCase{"\u2212 7.50", 7.50}, MoneyCase{"\u00a3 0", 0.0},
                      MoneyCase{"credit 1 000.10", 1000.10}, MoneyCase{"page 12", std::nullopt},
                      MoneyCase{"CHF 1'427.25", 1427.25}, MoneyCase{"1\u00a0234,56 €", 1234.56},
                      MoneyCase{"", std::nullopt}));

// ---- readCardSummary -------------------------------------------------------------

TEST(ReadCardSummary, ReadsTheBoxAroundTheFirstOpeningLine) {
    const std::vector<std::string> lines{
        "Account summary",
        "Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00",
    };
    EXPECT_EQ(readCardSummary(lines), (CardSummary{100.00, 80.00, 30.00, 50.00, std::nullopt}));
    EXPECT_EQ(readCardSummary({"Nothing to see", "Purchases 30.00"}), CardSummary{});
}

// A card's box in each language the statements are read in: previous
// balance, payments, purchases, fees or interest, new balance.
TEST(ReadCardSummary, ReadsTheBoxInEachLanguage) {
    const std::vector<std::vector<std::string>> boxes{
        {"Ancien solde 412,16", "Vos paiements 412,16", "Vos achats 689,60", "Frais 12,50",
         "Nouveau solde 702,10"},
        {"Saldovortrag letzte Rechnung CHF 412.16", "Neue Belastungen CHF 702.10",
         "Ihre Zahlung/neue Gutschriften CHF 412.16"},
        {"Saldo anterior 412,16", "Pagos y abonos 412,16", "Compras 689,60", "Comisiones 12,50",
         "Saldo final 702,10"},
        {"Total da fatura anterior 412,16", "Pagamento efetuado em 23/09/2024 - 412,16",
         "Encargos (financiamento + moratório) 12,50", "Lançamentos atuais 689,60",
         "Total desta fatura 702,10"},
        {"Dư nợ kỳ trước 412,16", "Tổng thanh toán 412,16", "Tổng chi tiêu 689,60",
         "Tổng phí 12,50", "Dư nợ cuối kỳ 702,10"},
    };
    const auto expectFigure = [](const std::optional<double>& read, double printed) {
        ASSERT_TRUE(read.has_value());
        EXPECT_NEAR(*read, printed, 0.005);
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.front());
        const CardSummary read = readCardSummary(box);
        expectFigure(read.opening, 412.16);
        expectFigure(read.debits, 702.10);
        expectFigure(read.credits, 412.16);
        // The German box prints its new balance as the amount due only.
        if (box.size() > 3)
            expectFigure(read.closing, 702.10);
    }
}

TEST(ReadCardSummary, ReadsABoxAsAScanLeavesIt) {
    // The recogniser read the point of the purchases as a comma and lost the
    // minus of the payments; the box's figures still add up.
    const std::vector<std::string> lines{
        "Previous balance $1,990.13 BOISE ID 83702",
        "Total payments/credits $1,990.13",
        "Total purchases +$1,386,29",
        "Fees charged +$0.00",
        "Interest charged +$0.00",
        "New balance $1,386.29",
    };
    EXPECT_EQ(readCardSummary(lines),
              (CardSummary{1990.13, 1386.29, 1386.29, 1990.13, std::nullopt}));
}

TEST(ReadCardSummary, TakesTheFigureWhoseDollarReadAsAnEightMakesTheBoxAddUp) {
    std::vector<std::string> lines{
        "TACOMA WA 98402 Previous balance $3,165.31",
        "Total payments/credits $1,266.12",
        "Total purchases +$1,256.29",
        "Fees charged +80.00",
        "imerest charged +$0.00",
        "New balance $3,155.48",
    };
    EXPECT_EQ(readCardSummary(lines),
              (CardSummary{3165.31, 3155.48, 1256.29, 1266.12, std::nullopt}));
    // Unless the box adds up as read, or the other reading does not make it.
    lines[3] = "Fees charged +85.00";
    EXPECT_EQ(readCardSummary(lines), (CardSummary{3165.31, 3155.48, 1341.29, 1266.12, 85.0}));
    lines[5] = "New balance $3,240.48";
    EXPECT_EQ(readCardSummary(lines), (CardSummary{3165.31, 3240.48, 1341.29, 1266.12, 85.0}));
}

TEST(ReadCardSummary, CombinesRepeatedCuesAsTheBoxPrintsThem) {
    const std::vector<std::string> lines{
        "Opening balance 500.00",
        "Payments and credits 120.00", // not also read as "payments"
        "Purchases 40.00",
        "Cash advances 10.00",
        "Fees charged 5.00",
        "Total fees for this period 5.00", // the same fee again
        "Interest charged 2.50",
        "Total interest for this period 2.50",
        "Closing balance 437.50",
        "Closing balance 999.99", // the first closing figure counts
        "Trans date Description Amount",
        "Purchases 1,000.00", // below the table heading: not the box
    };
    EXPECT_EQ(readCardSummary(lines), (CardSummary{500.00, 437.50, 57.50, 120.00, 7.50}));
}

TEST(ReadCardSummary, WindowEndsTwentyLinesAfterTheAnchor) {
    std::vector<std::string> lines{"Old figures Payments 7.00"};
    for (int i = 0; i < 5; ++i)
        lines.push_back("filler");
    lines.push_back("Previous balance 10.00"); // line 6: the window starts at line 1
    for (int i = 0; i < 19; ++i)
        lines.push_back("filler");
    lines.push_back("Payments 3.00"); // line 26: just past the window
    EXPECT_EQ(readCardSummary(lines),
              (CardSummary{10.00, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // Two lines before the moved anchor: the first line of the window.
    lines.insert(lines.begin() + 2, "Payments 4.00");
    EXPECT_EQ(readCardSummary(lines).credits, 4.00);
}

// ---- isCardStatement ---------------------------------------------------------------

struct DetectionCase {
    std::string name;
    std::vector<std::string> lines;
    bool card = false;
};

class CardDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(CardDetection, DecidesOnlyOnEvidenceABankStatementCannotShow) {
    EXPECT_EQ(isCardStatement(cardDocument(GetParam().lines)), GetParam().card);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CardDetection,
    ::testing::Values(
        // 100 + 30 - 50 = 80: only the card identity holds.
        DetectionCase{"SummaryAddsUpTheCardWay",
                      {"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00"},
                      true},
        // A box that names its figures "Debits" and "Credits" alone.
        DetectionCase{"BoxOfDebitsAndCredits",
                      {"Account Summary", "Previous Balance 100.00", "Debits 30.00",
                       "Credits 50.00", "New Balance 80.00"},
                      true},
        // 100 - 30 + 50 = 120 is the bank identity, and no card phrases follow.
        DetectionCase{"SummaryAddsUpTheBankWay",
                      {"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 120.00"},
                      false},
        // Equal totals satisfy both identities and decide nothing.
        DetectionCase{"EqualTotalsDecideNothing",
                      {"Previous balance 100.00 Payments 30.00 Purchases 30.00 New balance 100.00"},
                      false},
        // The box adds up neither way; two card phrases and totals only the
        // card reading of the table matches (payments 50, purchases 30).
        DetectionCase{"PhrasesWithTotalsOnlyTheCardReadingMatches",
                      {"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 95.00",
                       "Minimum payment due 5.00 Payment due date 28 Jan 2024"},
                      true},
        // OCR text: capitals and doubled spaces between the words.
        DetectionCase{"PhrasesOfOCRText",
                      {"PREVIOUS BALANCE 100.00 PAYMENTS 50.00 PURCHASES 30.00 NEW BALANCE 95.00",
                       "MINIMUM  PAYMENT DUE 5.00 PAYMENT   DUE DATE 28 JAN 2024"},
                      true},
        DetectionCase{"OneCardPhraseIsNotEnough",
                      {"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 95.00"},
                      false},
        DetectionCase{"BankTotalsRuleOutPhrases",
                      {"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 95.00",
                       "Minimum payment due 5.00 Payment due date 28 Jan 2024",
                       "Total deposits 0.00"},
                      false},
        // Without the four figures of a box, phrases decide nothing.
        DetectionCase{"PhrasesWithoutASummaryBox",
                      {"Purchases 30.00 Payments & credits 50.00",
                       "Minimum payment due 5.00 Payment due date 28 Jan 2024"},
                      false}),
    [](const auto& info) { return info.param.name; });

// A box that adds up neither way, over detail whose dated lines under
// "Payments" and "Credits" print a minus and the new charges none: only a card
// prints its money in so. The table holds no rows, so that only the lines decide.
TEST(CardDetection, CreditSectionsPrintedWithAMinusMakeACard) {
    const auto card = [](const std::string& credit, const std::string& charge) {
        const std::vector<std::string> lines{"Previous Balance $6,108.45",
                                             "Payments/Credits -$6,108.45",
                                             "New Charges +$3,820.83",
                                             "New Balance $1,111.11",
                                             "Minimum Payment Due $67.11",
                                             "Payment Due Date 03/19/25",
                                             "Credits Amount",
                                             "02/15/25* AUTOPAY PAYMENT RECEIVED " + credit,
                                             "New Charges",
                                             "01/24/25 LANTERN BAKERY ORLANDO FL " + charge};
        return isCardStatement(cardDocument(lines, Grid{{"Date", "Description", "Amount"}}));
    };
    EXPECT_TRUE(card("-$19,246.01", "$47.45"));
    EXPECT_FALSE(card("$19,246.01", "$47.45"));
    // A minus under a heading of money out as well: a bank's own signs.
    EXPECT_FALSE(card("-$19,246.01", "-$47.45"));
    RuleSwitch::withRulesOff({Rule::cardSignsBySections},
                             [&] { EXPECT_FALSE(card("-$19,246.01", "$47.45")); });
}

TEST(CardDetection, PhrasesNeedTotalsThatTheBankReadingDoesNotMatch) {
    // Purchases printed negative: the bank reading gives payments 50 and
    // purchases 30, the totals the box prints, so the table proves no card.
    const Grid bankSigned{{"Date", "Description", "Amount"},
                          {"03 Jan 2024", "BOOKSHOP", "-20.00"},
                          {"05 Jan 2024", "GROCER", "-10.00"},
                          {"07 Jan 2024", "PAYMENT THANK YOU", "50.00"}};
    const std::vector<std::string> lines{
        "Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 95.00",
        "Minimum payment due 5.00 Payment due date 28 Jan 2024"};
    EXPECT_FALSE(isCardStatement(cardDocument(lines, bankSigned)));
}

TEST(CardDetection, ACurrentAccountIsNeverACardStatement) {
    // A running balance beside the money column, though the page prints a
    // box that adds up the card way and the card phrases.
    const Grid currentAccount{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                              {"03 Jan 2024", "BOOKSHOP", "20.00", "", "80.00"},
                              {"05 Jan 2024", "SALARY", "", "50.00", "130.00"}};
    const auto document = statementDocument(
        {{{"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00",
           "Minimum payment due 5.00 Payment due date 28 Jan 2024"},
          currentAccount,
          std::vector{R::date, R::description, R::debit, R::credit, R::balance}}});
    EXPECT_FALSE(isCardStatement(document));

    // A current account without a balance column whose box adds up the bank way.
    EXPECT_FALSE(isCardStatement(
        cardDocument({"Opening balance 100.00", "Total deposits 50.00 Total withdrawals 30.00",
                      "Closing balance 120.00"})));
}

TEST(CardDetection, RuleOffDecidesNothing) {
    const auto document =
        cardDocument({"Previous balance 100.00 Payments 50.00 Purchases 30.00 New balance 80.00"});
    ASSERT_TRUE(isCardStatement(document));
    RuleSwitch::withRulesOff({Rule::cardStatement},
                             [&] { EXPECT_FALSE(isCardStatement(document)); });
}

TEST(TableHasRunningBalance, NeedsABalanceBesideAMoneyColumn) {
    const auto table = [](std::vector<R> roles) {
        Grid grid{{"Date", "Description", "Amount"}, {"03 Jan 2024", "X", "1.00"}};
        for (auto& row : grid)
            row.resize(roles.size());
        return statementDocument({{{}, grid, roles}}).pages[0].tables[0];
    };
    EXPECT_TRUE(tableHasRunningBalance(table({R::date, R::description, R::debit, R::balance})));
    EXPECT_TRUE(tableHasRunningBalance(table({R::date, R::amount, R::balance})));
    EXPECT_FALSE(tableHasRunningBalance(table({R::date, R::description, R::balance})));
    EXPECT_FALSE(tableHasRunningBalance(table({R::date, R::description, R::amount})));
}

// A table of fees or terms prints no dated rows: whatever its columns were
// taken for, it runs no balance.
TEST(TableHasRunningBalance, NoneWithoutDatedRows) {
    const Grid fees{{"Fee", "Description", "Amount", "Balance"},
                    {"Annual", "Card fee", "25.00", "25.00"},
                    {"Late", "Payment fee", "12.00", "37.00"}};
    const auto table =
        statementDocument(
            {{{}, fees, std::vector{R::other, R::description, R::amount, R::balance}}})
            .pages[0]
            .tables[0];
    EXPECT_FALSE(tableHasRunningBalance(table));
}

} // namespace
} // namespace vx
