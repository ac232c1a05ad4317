/*
 * Checks how the opening and closing balances and the credit and debit sums are read from the text
 * of a statement. Page tests turn placed fragments into lines, and the line tests search such
 * lines for a label with an amount after it; two page tests run both stages in a row. Several
 * cases are repeated with a rule switched off, which pins down what that rule alone contributes.
 * The last tests cover the JSON form of the result, which is also what a failed comparison prints.
 */
#include "statement/PrintedTotals.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {

// GoogleTest finds this overload by argument-dependent lookup, so it has to be in the namespace of
// PrintedTotals and not in the unnamed one below.
void PrintTo(const PrintedTotals& totals, std::ostream* out) {
    *out << json::encode(totals);
}

namespace {

using StatementExtractor::findLabelledAmount;
using StatementExtractor::findPrintedTotals;
using StatementExtractor::pageTextLines;

constexpr std::nullopt_t none = std::nullopt;

// The order is opening, closing, credits, debits. Trailing arguments may be left out and then mean
// that no such figure is expected, so figures() stands for nothing found.
PrintedTotals figures(std::optional<double> opening = none, std::optional<double> closing = none,
                      std::optional<double> credits = none, std::optional<double> debits = none) {
    return PrintedTotals{opening, closing, credits, debits};
}

// The name becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores. The view does not own its text; the literals used below live as long as the
// program.
struct TotalsCase {
    std::string_view name;
    std::vector<std::string> lines;
    PrintedTotals expected;
};

void PrintTo(const TotalsCase& c, std::ostream* out) {
    *out << c.name;
}

// Some rows depend on exact numbers. With fifty dots the amount starts 52 characters after the
// label and its eight characters end at 60; with "see overleaf" it starts at 65 and is not read.
// The closing row with totals is proved by its sum: 1,523.45 + 2,501.49 - 1,207.32 = 2,817.62, so
// the last figure is the balance. From 1,000.00 with 1.00 and 2.00 no order gives 3.00, so the
// first figure after the label is taken as the closing balance and no totals are set.
const TotalsCase kTotalsCases[] = {
    {"BroughtForward", {"Balance brought forward 1,234.56"}, figures(1234.56)},
    {"NegativeOpeningIsMagnitude", {"Opening balance -50.00"}, figures(50.0)},
    {"DecimalCommaAfterCurrency", {"New balance £ 2.345,67"}, figures(none, 2345.67)},
    {"ItemCountBeforeSpaceGroupedAmount",
     {"Total credits 3 items 1 000,00"},
     figures(none, none, 1000.0)},
    {"InterestOnPurchasesIsNoDebitTotal", {"Interest on purchases 12.34"}, figures()},
    {"InterestChargedOnPurchases", {"Interest charges on purchases 12.34"}, figures()},
    {"Purchases", {"Purchases 12.34"}, figures(none, none, none, 12.34)},
    {"RateIsNoAmount", {"Total debits 2.50% p.a."}, figures()},
    {"AmountBeyondSixtyCharacters",
     {"Closing balance " + std::string(50, '.') + " see overleaf 1,234.56"},
     figures()},
    {"AmountJustWithinSixtyCharacters",
     {"Closing balance " + std::string(50, '.') + " 1,234.56"},
     figures(none, 1234.56)},
    {"FirstLineWins", {"Opening balance 100.00", "Opening balance 200.00"}, figures(100.0)},
    {"EarlierLabelOfTheListWinsWithinALine",
     {"Previous balance 10.00 opening balance 20.00"},
     figures(20.0)},
    {"CaseOfTheLineIgnored", {"CLOSING BALANCE 9.99"}, figures(none, 9.99)},
    // Without a guard on its left the amount would be read from "345.67".
    {"UngroupedThousands", {"Closing balance 12345.67"}, figures(none, 12345.67)},
    {"CreditMarkerAfterAmount", {"Ending balance 1,001.92 CR"}, figures(none, 1001.92)},
    {"NoDecimalsNoAmount", {"Opening balance 1234"}, figures()},
    {"FrenchAndGermanLabels",
     {"Solde précédent 1.234,56", "Neuer Kontostand 2.000,00"},
     figures(1234.56, 2000.0)},
    // A date between the label and the amount is no amount "31.12".
    {"DateBeforeTheAmount", {"Opening balance 31.12.2024 1,234.56"}, figures(1234.56)},
    // The date after the label is no amount.
    {"GermanOpeningAndDebitCreditSumsOnOneLine",
     {"Alter Kontostand vom 31.12.2024 3.798,93",
      "Summe Soll: 4.611,97 EUR Summe Haben: 4.601,61 EUR"},
     figures(3798.93, none, 4601.61, 4611.97)},
    {"CardSummaryOnOneLine",
     {"Previous balance $1,000.00 Payments and credits $500.00 Purchases $750.00 "
      "New balance $1,250.00"},
     figures(1000.0, 1250.0, 500.0, 750.0)},
    {"BankSummaryLines",
     {"Account summary", "Opening balance 2,500.00", "Total paid in 1,200.00",
      "Total paid out 3,000.50", "Closing balance 699.50"},
     figures(2500.0, 699.5, 1200.0, 3000.5)},
    // The summary of each language the statements are read in, as printed.
    {"GermanSummary",
     {"Alter Saldo 1.234,56", "Summe Zahlungseingänge 500,00", "Summe Zahlungsausgänge 200,00",
      "Neuer Saldo 1.534,56"},
     figures(1234.56, 1534.56, 500.0, 200.0)},
    {"FrenchSummary",
     {"Ancien solde 1 234,56", "Total des opérations créditrices 500,00",
      "Total des opérations débitrices 200,00", "Solde final 1 534,56"},
     figures(1234.56, 1534.56, 500.0, 200.0)},
    {"SpanishSummary",
     {"SALDO ANTERIOR 1.234,56", "TOTAL DE ABONOS 500,00", "TOTAL DE CARGOS 200,00",
      "SALDO FINAL 1.534,56"},
     figures(1234.56, 1534.56, 500.0, 200.0)},
    {"PortugueseSummary",
     {"Saldo de abertura 1.234,56", "Total de entradas 500,00", "Total de saídas 200,00",
      "Novo saldo 1.534,56"},
     figures(1234.56, 1534.56, 500.0, 200.0)},
    {"PortugueseCardInvoice",
     {"Total da fatura anterior 1.234,56", "Total desta fatura 1.534,56"},
     figures(1234.56, 1534.56)},
    {"VietnameseCardSummary",
     {"Dư nợ kỳ trước 1.234,56", "Dư nợ cuối kỳ 1.534,56"},
     figures(1234.56, 1534.56)},
    {"EnglishMoneyInAndOut",
     {"Total money in 500.00", "Total money out 200.00"},
     figures(none, none, 500.0, 200.0)},
    // Thousands grouped by an apostrophe or a no-break space are one amount,
    // not its last three digits.
    {"ApostropheGroupedThousands",
     {"Saldovortrag letzte Rechnung CHF 1'427.25", "Neuer Saldo CHF 1’604.00"},
     figures(1427.25, 1604.0)},
    {"NoBreakSpaceGroupedThousands",
     {"Ancien solde 1\u00A0234,56 €", "Nouveau solde 2\u202F000,00 €"},
     figures(1234.56, 2000.0)},
    // A letter-spaced text layer breaks the labels' words and, now and then,
    // a figure's digit group ("3,0 03.49"); neither piece is an amount.
    {"LetterSpacedSummary",
     {"Account Summary", "Ope ning Balance 3,0 03.49", "Paym e nts In 5,210.43",
      "Paym e nts Out 6,621.58", "Clos ing Balance 1,592.34"},
     figures(3003.49, 1592.34, 5210.43, 6621.58)},
    {"DecimalCommaDigitGroupBroken", {"Alter Saldo 10.0 08,25"}, figures(10008.25)},
    {"DigitGroupBrokenTwice", {"Opening Balance 6,0 0 0.04"}, figures(6000.04)},
    // Two amounts a space apart stay two: the first ends in its decimals.
    {"AmountsSideBySideStayApart", {"Closing balance 1,200.50 300.00"}, figures(none, 1200.5)},
    {"NoLines", {}, figures()},
    // A closing row with the totals of money out and in before its balance:
    // the opening balance proves which figure is which, in either order.
    {"ClosingRowWithTotals",
     {"01/03/2026 Opening Balance 1,523.45", "Closing Balance 1,207.32 2,501.49 2,817.62"},
     figures(1523.45, 2817.62, 2501.49, 1207.32)},
    {"ClosingRowWithTotalsInAndOut",
     {"Solde précédent 1.000,00", "NOUVEAU SOLDE 300,00 100,00 1.200,00"},
     figures(1000.0, 1200.0, 300.0, 100.0)},
    {"ClosingRowWhoseFiguresProveNothing",
     {"Opening balance 1,000.00", "Closing balance 1.00 2.00 3.00"},
     figures(1000.0, 1.0)},
    // A figure belongs to the label printed right before it: the opening
    // balance is no total of debits whose own figure stands elsewhere.
    {"FigureOfTheNextLabel",
     {"Total debits Opening balance 5,000.00", "Total debits 1,200.00"},
     figures(5000.0, none, none, 1200.0)},
    // A balance printed in two currencies: the second in brackets after the
    // statement's own is no doubt, but with the other one first nothing
    // says which is the statement's.
    {"SecondCurrencyInBrackets",
     {"Closing balance 1,234.56 (DEM 2,414.47)"},
     figures(none, 1234.56)},
    {"FormerCurrencyFirstInBrackets", {"Closing balance (DEM 2,414.47) 1,234.56"}, figures()},
    {"OverdrawnInBrackets", {"Closing balance (1,234.56)"}, figures(none, 1234.56)},
};

class PrintedTotalsFromLines : public ::testing::TestWithParam<TotalsCase> {};

// The whole result is compared, so a figure that is found but not expected fails a case just as a
// missing one does.
TEST_P(PrintedTotalsFromLines, ReadTheFigureAfterEachLabel) {
    EXPECT_EQ(findPrintedTotals(GetParam().lines), GetParam().expected);
}

// The generator must return a std::string, hence the conversion from the view.
INSTANTIATE_TEST_SUITE_P(Lines, PrintedTotalsFromLines, ::testing::ValuesIn(kTotalsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintedTotals, ClosingRowTotalsAreReadOnlyWhileTheRuleIsOn) {
    const std::vector<std::string> lines{"Opening Balance 1,523.45",
                                         "Closing Balance 1,207.32 2,501.49 2,817.62"};
    RuleSwitch::withRulesOff({Rule::closingRowTotals}, [&] {
        // Without the rule the first amount after the label counts as the closing balance, here
        // the total of money out, and the credits and debits remain absent.
        EXPECT_EQ(findPrintedTotals(lines), figures(1523.45, 1207.32));
    });
}

TEST(FindLabelledAmount, TemplateLabelsAreComparedLowerCasedWhileTheRuleIsOn) {
    const std::vector<std::string> lines{"Interest on purchases 12.34", "Balance Due 88.10"};
    // The first line holds no such label, so the search goes on to the second.
    EXPECT_EQ(findLabelledAmount({"Balance Due"}, lines), 88.1);
    RuleSwitch::withRulesOff({Rule::summaryLabelsAnyCase}, [&] {
        // The line is still lower-cased with the rule off but the label is not, so a label with
        // capitals cannot match, while the same label in lower case does.
        EXPECT_EQ(findLabelledAmount({"Balance Due"}, lines), std::nullopt);
        EXPECT_EQ(findLabelledAmount({"balance due"}, lines), 88.1);
    });
}

TEST(FindLabelledAmount, InterestOnPurchasesIsNoPurchasesFigure) {
    // The interest line comes first on purpose: a plain search for "purchases" would stop there
    // and return 12.34, which is what happens with the rule off.
    const std::vector<std::string> lines{"Interest on purchases 12.34", "Purchases 40.00"};
    EXPECT_EQ(findLabelledAmount({"purchases"}, lines), 40.0);
    EXPECT_EQ(findLabelledAmount({"purchases"}, {lines[0]}), std::nullopt);
    RuleSwitch::withRulesOff({Rule::interestOnPurchasesApart},
                             [&] { EXPECT_EQ(findLabelledAmount({"purchases"}, lines), 12.34); });
}

TEST(FindLabelledAmount, EmptyLabelsFindNothing) {
    const std::vector<std::string> lines{"1,234.56", "Total 99.00"};
    EXPECT_EQ(findLabelledAmount({}, lines), std::nullopt);
    // An empty string is found at the start of every text, so without a guard this label would
    // return 1,234.56 from the first line.
    EXPECT_EQ(findLabelledAmount({""}, lines), std::nullopt);
}

TEST(FindLabelledAmount, OnlyTheFirstOccurrenceOfALabelInALineCounts) {
    // The first "Total" is followed by 78 characters before the amount, which is out of reach. The
    // second stands right before 45.00 but is not tried, so the line gives nothing.
    const std::string line = "Total " + std::string(70, '.') + " total 45.00";
    EXPECT_EQ(findLabelledAmount({"total"}, {line}), std::nullopt);
    EXPECT_EQ(findLabelledAmount({"total"}, {"Total 45.00"}), 45.0);
}

TEST(PageTextLines, GroupsFragmentsIntoLinesTopToBottomAndLeftToRight) {
    Page page;
    // The fragments are added out of reading order, so the expected result depends on the sorting.
    // The amount lies 0.0015 lower than its label, well within half the height of 0.012, and joins
    // that line at its right end.
    page.fragments = testing::FragmentBuilder()
                         .box("1,234.56", 0.80, 0.2015, 0.08, 0.012) // baseline a little lower
                         .box("Opening", 0.55, 0.20, 0.06, 0.012)
                         .box("balance", 0.62, 0.20, 0.06, 0.012)
                         .box("Closing", 0.55, 0.24, 0.06, 0.012)
                         .box("balance", 0.62, 0.24, 0.06, 0.012)
                         .box("999.00", 0.80, 0.24, 0.06, 0.012)
                         .box("Statement", 0.10, 0.05, 0.10, 0.02)
                         .fragments();
    // This box crosses the height of the closing line. It is left out because of its role;
    // otherwise "COPY" would turn up in the lines compared below.
    TextFragment watermark = testing::word("COPY", 0.3, 0.22, 0.3, 0.1);
    watermark.role = TextRole::watermark;
    page.fragments.push_back(watermark);

    const auto lines = pageTextLines(page);
    EXPECT_EQ(lines, (std::vector<std::string>{"Statement", "Opening balance 1,234.56",
                                               "Closing balance 999.00"}));
    // The lines go straight into the search, which shows that a label and an amount far to its
    // right end up in one line that can be read.
    EXPECT_EQ(findPrintedTotals(lines), (figures(1234.56, 999.0)));
}

TEST(PageTextLines, CentresHalfTheSmallerHeightApartStartANewLine) {
    Page page;
    // The centres lie at 0.120, 0.121 and 0.131. Half the smaller height is 0.005, so the first
    // two share a line, and "next" is too far from both of them. Judged by the tall box's half
    // height of 0.020, all three would have been joined.
    page.fragments = testing::FragmentBuilder()
                         .box("tall", 0.1, 0.100, 0.05, 0.040)
                         .box("small", 0.2, 0.116, 0.05, 0.010) // centres 0.001 apart
                         .box("next", 0.3, 0.126, 0.05, 0.010)  // 0.011 from "tall"
                         .fragments();
    EXPECT_EQ(pageTextLines(page), (std::vector<std::string>{"tall small", "next"}));
}

TEST(PageTextLines, PagesWithoutReadableTextGiveNoLines) {
    // A page without fragments and a page with nothing but a watermark must both give an empty
    // list.
    EXPECT_TRUE(pageTextLines(Page{}).empty());
    Page watermarked;
    TextFragment watermark = testing::word("SPECIMEN", 0.2, 0.4, 0.6, 0.1);
    watermark.role = TextRole::watermark;
    watermarked.fragments = {watermark};
    EXPECT_TRUE(pageTextLines(watermarked).empty());
}

TEST(PageTextLines, BoxesWithoutNumbersDoNotDisturbTheOrder) {
    Page page;
    page.fragments = testing::FragmentBuilder()
                         .box("bad", std::nan(""), std::nan(""), 0.05, 0.01)
                         .box("first", 0.1, 0.1, 0.05, 0.01)
                         .box("second", 0.1, 0.2, 0.05, 0.01)
                         .fragments();
    const auto lines = pageTextLines(page);
    // Stops the test here on a wrong count, since the indexing below would otherwise read past the
    // end. The count of three also shows that the text without a position is kept.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
}

// Drops the positions, so that placed lines can be compared with the plain strings of
// pageTextLines.
std::vector<std::string> texts(const std::vector<StatementExtractor::PlacedLine>& lines) {
    std::vector<std::string> made;
    for (const auto& line : lines)
        made.push_back(line.text);
    return made;
}

// A card's box of figures side by side under labels of two lines, a title over
// it, and lower down a row of figures under lines that hold amounts.
Page figuresUnderLabelsPage() {
    // The figures start at 0.44, 0.56, 0.68 and 0.80, while two of the upper labels start 0.01
    // further left, so a label and its figure need not be aligned exactly. Lower down, 3.50 stands
    // right above 20.00 in the same column and could be mistaken for its label.
    Page page;
    page.fragments = testing::FragmentBuilder()
                         .box("Account", 0.61, 0.20, 0.06, 0.012)
                         .box("Summary", 0.675, 0.20, 0.06, 0.012)
                         .box("Previous", 0.44, 0.22, 0.06, 0.012)
                         .box("balance", 0.44, 0.232, 0.06, 0.012)
                         .box("Payments/", 0.55, 0.22, 0.07, 0.012)
                         .box("Credits", 0.56, 0.232, 0.05, 0.012)
                         .box("Purchases/", 0.67, 0.22, 0.07, 0.012)
                         .box("Debits", 0.68, 0.232, 0.05, 0.012)
                         .box("New", 0.80, 0.22, 0.03, 0.012)
                         .box("balance", 0.80, 0.232, 0.06, 0.012)
                         .box("1,000.00", 0.44, 0.26, 0.06, 0.012)
                         .box("400.00", 0.56, 0.26, 0.06, 0.012)
                         .box("250.50", 0.68, 0.26, 0.06, 0.012)
                         .box("850.50", 0.80, 0.26, 0.06, 0.012)
                         .box("Coffee", 0.20, 0.40, 0.06, 0.012)
                         .box("3.50", 0.56, 0.40, 0.04, 0.012)
                         .box("10.00", 0.44, 0.412, 0.04, 0.012)
                         .box("20.00", 0.56, 0.412, 0.04, 0.012)
                         .fragments();
    return page;
}

TEST(PrintedTotalsUnderLabels, EachFigureIsTheOneUnderItsLabel) {
    const Page page = figuresUnderLabelsPage();
    const auto lines = texts(StatementExtractor::placedFigureLines(page));
    // The plain lines stay, and the composed ones follow the row of figures they were made from.
    // Each joins the two label parts of a column with its figure; after a slash no space is added,
    // giving "Payments/Credits 400.00". The row "10.00 20.00" gets no composed lines, because the
    // line above it holds an amount.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Account Summary", "Previous Payments/ Purchases/ New",
                  "balance Credits Debits balance", "1,000.00 400.00 250.50 850.50",
                  "Previous balance 1,000.00", "Payments/Credits 400.00", "Purchases/Debits 250.50",
                  "New balance 850.50", "Coffee 3.50", "10.00 20.00"}));
    // The four figures agree with each other as a card's summary: 1,000.00 - 400.00 + 250.50 =
    // 850.50.
    EXPECT_EQ(findPrintedTotals(lines), figures(1000.0, 850.5, 400.0, 250.5));
    // In the plain lines the labels are split over two rows and no amount follows them on their
    // own line, so nothing is found.
    EXPECT_EQ(findPrintedTotals(pageTextLines(page)), figures());
    RuleSwitch::withRulesOff({Rule::figuresUnderLabels}, [&] {
        // With the rule off the placed lines have the same texts in the same order as the plain
        // ones.
        EXPECT_EQ(texts(StatementExtractor::placedFigureLines(page)), pageTextLines(page));
    });
}

TEST(PrintedTotalsJson, WritesOnlyTheFiguresFound) {
    // An absent figure is left out of the object and not written as null.
    EXPECT_EQ(json::encode(figures(none, 12.5)), R"({"closing":12.5})");
    EXPECT_EQ(json::encode(figures()), "{}");
    const PrintedTotals all = figures(1.0, 2.0, 3.0, 4.0);
    // The keys come in the order of the fields, and whole numbers keep a decimal place, so the
    // text can be compared literally.
    EXPECT_EQ(json::encode(all), R"({"opening":1.0,"closing":2.0,"credits":3.0,"debits":4.0})");
    EXPECT_EQ(json::decode<PrintedTotals>(json::encode(all)), all);
}

TEST(PrintedTotalsJson, ReadsMissingAndNullAsAbsentAndIgnoresOtherKeys) {
    // A whole number such as 4 is accepted for a figure and read as 4.0.
    EXPECT_EQ(json::decode<PrintedTotals>(R"({"debits":4,"credits":null,"extra":"x"})"),
              figures(none, none, none, 4.0));
    // A number given as a string is rejected, not converted, and so is a top-level value that is
    // not an object.
    EXPECT_THROW(json::decode<PrintedTotals>(R"({"opening":"12.00"})"), DecodingError);
    EXPECT_THROW(json::decode<PrintedTotals>("[]"), DecodingError);
}

} // namespace
} // namespace vx
