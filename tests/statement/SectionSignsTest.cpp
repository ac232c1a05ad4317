/*
 * Checks how text above a statement table decides whether the table's unsigned amounts are debits
 * or credits. The first tests give single lines or columns to the functions that judge headings,
 * totals, dotted subtotals and signed columns. The later ones build a small page of tables and
 * text fragments, run applySectionSigns on it and read back the role of the amount column. That
 * call changes the tables in place, so a test that needs the earlier state copies it first. A
 * larger vertical position lies further down the page.
 */
#include "statement/SectionSigns.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableFixtures.h"
#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using SectionTableSigns::amountColumnIsSigned;
using SectionTableSigns::applySectionSigns;
using SectionTableSigns::headingSign;
using SectionTableSigns::isColumnHeadingLine;
using SectionTableSigns::isSectionHeading;
using SectionTableSigns::isTotalOrAmountLine;
using SectionTableSigns::leaderHeading;
using SectionTableSigns::sectionSignForTable;
using testing::rolesOf;
using testing::tableOfTexts;

// One heading and the sign it must give, or nullopt where the words settle neither. The name
// becomes part of the test's name, so it must be unique in the list and free of spaces.
struct HeadingCase {
    std::string_view name;
    std::string heading;
    std::optional<ColumnRole> expected;
};

void PrintTo(const HeadingCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.heading << "\"";
}

// Words of reversal turn the direction round: "Withdrawals" is a debit, "Withdrawals reversed" a
// credit and "Credits reversed" a debit. "Fee charges returned" keeps its debit all the same,
// though "Fee refunds" is a credit. "Debits and credits", a total, a blank line or a neutral word
// such as "Purchases" gives nullopt, so no table is signed on a guess.
const HeadingCase kHeadingCases[] = {
    {"Withdrawals", "Withdrawals", ColumnRole::debit},
    {"ChecksPaid", "Checks paid", ColumnRole::debit},
    {"FeesCharged", "Fees Charged", ColumnRole::debit},
    {"DepositsAndAdditions", "Deposits and additions", ColumnRole::credit},
    {"PaymentsAndCredits", "Payments and Credits", ColumnRole::credit},
    {"WithdrawalsReversed", "Withdrawals reversed", ColumnRole::credit},
    {"FeeReversalStaysWithTheFee", "Fee charges returned", ColumnRole::debit},
    {"CreditsReversed", "Credits reversed", ColumnRole::debit},
    {"CreditCorrections", "Credit corrections", ColumnRole::debit},
    {"FeeRefunds", "Fee refunds", ColumnRole::credit},
    {"ReturnedChecks", "Returned checks", std::nullopt},
    {"DebitsAndCredits", "Debits and credits", std::nullopt},
    {"Purchases", "Purchases", std::nullopt},
    {"PurchasesAndAdjustments", "Purchases and Adjustments", std::nullopt},
    {"AccountActivity", "Account activity", std::nullopt},
    {"DailyBalanceSummary", "Daily balance summary", std::nullopt},
    {"CreditCardPayments", "Credit card payments", std::nullopt},
    {"TotalWithAmount", "Total withdrawals 1,234.56", std::nullopt},
    {"TotalAlone", "Total deposits", std::nullopt},
    {"Blank", " \n ", std::nullopt},
    {"OtherSubtractions", "Other subtractions", ColumnRole::debit},
    {"PortugueseEntries", "Entradas", ColumnRole::credit},
    {"PortugueseReceipts", "Recebimentos", ColumnRole::credit},
    {"PortugueseOutgoings", "Saídas", ColumnRole::debit},
    {"GermanIncomingPayments", "Zahlungseingänge", ColumnRole::credit},
    {"VietnameseServiceFees", "Phí dịch vụ", ColumnRole::debit},
    {"VietnameseCheques", "Séc đã thanh toán", ColumnRole::debit},
    {"PunctuationOnly", "--", std::nullopt},
};

class HeadingSigns : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(HeadingSigns, FollowTheWordsOfTheHeading) {
    EXPECT_EQ(headingSign(GetParam().heading), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Headings, HeadingSigns, ::testing::ValuesIn(kHeadingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bare figure at the end is enough, as in "Section 3", and so is an amount inside the line. A
// total word needs no figure at all: "Subtotal" alone qualifies.
TEST(TotalOrAmountLines, AreTotalsAndLinesThatEndInOrHoldAnAmount) {
    for (const std::string line : {"Total fees 25.00", "Subtotal", "sub-total: see below",
                                   "Fees grand total", "Fees charged ($12.00)", "Section 3",
                                   "Paid 1,234.56 on time", "Interest £-3.20 this month"})
        EXPECT_TRUE(isTotalOrAmountLine(line)) << line;
    for (const std::string line : {"", "  ", "Payments and credits", "Fees charged"})
        EXPECT_FALSE(isTotalOrAmountLine(line)) << line;
}

// Being a section heading says nothing about a sign: "PURCHASES" passes here, while headingSign
// gives nullopt for "Purchases". The last refused line has eleven words and no digit, so starting
// with a heading word does not make a sentence a heading.
TEST(SectionHeadings, NameASectionWithoutDigitsOrSummaryWords) {
    for (const std::string line : {"PURCHASES", "Payments and other credits", "Fees charged",
                                   "Interest charged", "Cash advances"})
        EXPECT_TRUE(isSectionHeading(line)) << line;
    for (const std::string line :
         {"", "Thank you", "Payment due 12/07", "Total purchases", "Account activity summary",
          "Purchases 42.10", "Purchases made in shops and online by the card holder today"})
        EXPECT_FALSE(isSectionHeading(line)) << line;
}

// Runs of dots may separate the column names just as spaces do. "Amount.....Description" fails for
// want of a date name, and "Date 03/01" fails although it has one, since it holds a value.
TEST(ColumnHeadingLines, NameADateColumnAndAnotherWithoutDigitsOrADirection) {
    for (const std::string line :
         {"DATE..........AMOUNT.TRANSACTION DESCRIPTION", "Date Description Amount",
          "DATUM......BETRAG.....VERWENDUNGSZWECK"})
        EXPECT_TRUE(isColumnHeadingLine(line)) << line;
    for (const std::string line :
         {"OTHER DEBITS", "Deposits and other credits", "Date 03/01", "Amount.....Description", ""})
        EXPECT_FALSE(isColumnHeadingLine(line)) << line;
}

// A result needs words, dots and an amount. "Deposits 1,234.56" lacks the dots,
// "DATE.........BALANCE" the amount and ".......... 12.00" the words, while "see page 2" after the
// dots is no amount.
TEST(LeaderHeadings, JoinAHeadingToItsSubtotalByARunOfDots) {
    const auto deposits = leaderHeading("DEPOSITS .......... 1,234.56");
    ASSERT_TRUE(deposits);
    EXPECT_EQ(deposits->words, "DEPOSITS");
    EXPECT_DOUBLE_EQ(deposits->subtotal, 1234.56);
    const auto fees = leaderHeading("Fees charged.....$12.00");
    ASSERT_TRUE(fees);
    EXPECT_EQ(fees->words, "Fees charged");
    EXPECT_DOUBLE_EQ(fees->subtotal, 12.0);
    for (const std::string line : {"Deposits 1,234.56", "DATE.........BALANCE", ".......... 12.00",
                                   "Deposits .......... see page 2"})
        EXPECT_FALSE(leaderHeading(line)) << line;
}

// Puts each value in column 2 of a row of its own and returns a list of one table, hence the
// front() in the callers. The heading "Amount (+/-)" holds both sign characters, so the unsigned
// lists below also show that a heading's signs do not count.
std::vector<ExtractedTable> amountColumn(const std::vector<std::string>& values) {
    std::vector<std::vector<std::string>> rows{{"Date", "Description", "Amount (+/-)"}};
    for (const auto& value : values)
        rows.push_back({"01/02", "Item", value});
    return {tableOfTexts(rows)};
}

TEST(AmountColumnIsSigned, WhenACellCarriesASignOrBothSignsOccur) {
    // One marked cell is enough to make the column signed, as "12.00" beside "(3.00)" shows. The
    // last list ends in a Unicode minus, not a hyphen.
    const std::vector<std::vector<std::string>> signedColumns{
        {"12.00", "-3.00"}, {"12.00 CR"}, {"1,001.92CR"}, {"12.00", "(3.00)"},
        {"3.00 Dr"},        {"+4.00"},    {"4.00\u2212"},
    };
    for (const auto& values : signedColumns)
        EXPECT_TRUE(amountColumnIsSigned(amountColumn(values).front(), 2)) << values.front();
    // A dash alone, short or long, is no minus sign. A column with no rows is unsigned, and so is
    // one that holds a text and a zero.
    const std::vector<std::vector<std::string>> unsignedColumns{
        {"12.00", "3.50"},
        {"12.00", "-", "\u2014", ""},
        {},
        {"n/a", "0.00"},
    };
    // The message leaves out values.front(), unlike the loop above: one of these lists is empty,
    // and front() on an empty vector is undefined.
    for (const auto& values : unsignedColumns)
        EXPECT_FALSE(amountColumnIsSigned(amountColumn(values).front(), 2));
    EXPECT_FALSE(amountColumnIsSigned(amountColumn({"-3.00"}).front(), 7)); // no such column
}

// A page with one date | description | amount table under a heading.
struct SectionPage {
    std::vector<ExtractedTable> tables;
    std::vector<TextFragment> fragments;
};

// Takes the top and bottom edges and turns them into a top and a height: 0.2 and 0.4 give a height
// of 0.2. Column 2 starts as a plain amount, which a heading can still sign.
ExtractedTable sectionTable(double top, double bottom,
                            const std::vector<std::string>& amounts = {"25.00", "12.50"}) {
    std::vector<std::vector<std::string>> rows{{"Date", "Description", "Amount"}};
    for (const auto& amount : amounts)
        rows.push_back({"03/01", "Merchant", amount});
    auto table = tableOfTexts(rows, 1, {0}, BoundingBox{0.1, top, 0.8, bottom - top});
    table.columnRoles = rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    return table;
}

// The table starts at 0.2, so the default heading top of 0.17 lies 0.03 above it, within the reach
// of 0.055. Passing 0.14 puts the heading 0.06 above and out of reach.
SectionPage pageUnderHeading(const std::string& heading, double headingTop = 0.17) {
    SectionPage page;
    page.tables = {sectionTable(0.2, 0.4)};
    page.fragments = testing::FragmentBuilder().at(0.1, headingTop, heading).fragments();
    return page;
}

// The table must have roles: columnRoles is an optional, and dereferencing an empty one is
// undefined.
ColumnRoleGuess amountGuess(const ExtractedTable& table) {
    return table.columnRoles->at(2);
}

TEST(ApplySectionSigns, TheHeadingAboveATableSignsItsAmountColumn) {
    auto page = pageUnderHeading("Payments and Credits");
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]),
              (ColumnRoleGuess{ColumnRole::credit, 0.95, "section-heading"}));
    EXPECT_EQ(page.tables[0].columnRoles->at(0).role, ColumnRole::date);

    page = pageUnderHeading("Fees Charged");
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::debit);
}

TEST(ApplySectionSigns, LeavesTablesWithoutAUsableHeadingAsTheyWere) {
    for (const std::string heading :
         {"Purchases and Adjustments", "Total fees 25.00", "Account activity"}) {
        auto page = pageUnderHeading(heading);
        const auto before = page.tables;
        applySectionSigns(page.tables, page.fragments);
        EXPECT_EQ(page.tables, before) << heading;
    }
    // More than 0.055 above the table's top.
    auto far = pageUnderHeading("Payments and Credits", 0.14);
    const auto before = far.tables;
    applySectionSigns(far.tables, far.fragments);
    EXPECT_EQ(far.tables, before);
}

TEST(ApplySectionSigns, ATotalLineBelowTheHeadingIsPassedOver) {
    // The heading lies 0.045 above the table and the total 0.022, both within reach. The total is
    // the nearer line, so the search has to go on past it instead of stopping at the first line it
    // meets.
    auto page = pageUnderHeading("Fees charged", 0.155);
    testing::FragmentBuilder total;
    total.at(0.1, 0.178, "Total fees 25.00");
    page.fragments.insert(page.fragments.end(), total.fragments().begin(), total.fragments().end());
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::debit);
}

TEST(ApplySectionSigns, ColumnsThatCarrySignsOrTablesWithMoneyColumnsAreNotChanged) {
    // A card payment printed with its credit marker keeps the sign the marker gives.
    auto marked = pageUnderHeading("Fees charged");
    // One cell with a marker is enough to leave the whole column alone: "25.00" has no sign of its
    // own, and the debit heading must not give it one.
    marked.tables = {sectionTable(0.2, 0.4, {"25.00", "1,001.92 CR"})};
    auto before = marked.tables;
    applySectionSigns(marked.tables, marked.fragments);
    EXPECT_EQ(marked.tables, before);

    auto withBalance = pageUnderHeading("Payments and Credits");
    withBalance.tables[0].columnRoles->at(1).role = ColumnRole::balance;
    before = withBalance.tables;
    applySectionSigns(withBalance.tables, withBalance.fragments);
    EXPECT_EQ(withBalance.tables, before);

    auto withoutRoles = pageUnderHeading("Payments and Credits");
    withoutRoles.tables[0].columnRoles.reset();
    before = withoutRoles.tables;
    applySectionSigns(withoutRoles.tables, withoutRoles.fragments);
    EXPECT_EQ(withoutRoles.tables, before);
}

TEST(ApplySectionSigns, OnlyTextBelowTheTableBeforeCounts) {
    // "Fees charged" stands within reach of the second table, but beside the
    // bottom of the first one.
    SectionPage page;
    // The second table starts at 0.33 and the heading lies at 0.29, only 0.04 above it and so
    // within reach. The first table ends at 0.30, below the heading's top, and that rules the
    // heading out.
    page.tables = {sectionTable(0.05, 0.30), sectionTable(0.33, 0.5)};
    page.tables[0].columnRoles->at(2).role = ColumnRole::other;
    page.fragments = testing::FragmentBuilder().at(0.1, 0.29, "Fees charged").fragments();
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[1]).role, ColumnRole::amount);

    std::vector<ExtractedTable> alone{page.tables[1]};
    applySectionSigns(alone, page.fragments);
    EXPECT_EQ(amountGuess(alone[0]).role, ColumnRole::debit);
}

// A table of rows without a header (25.00 and 12.50) at 0.2, with the lines
// above it from the top down.
SectionPage pageUnderLines(const std::vector<std::string>& lines) {
    SectionPage page;
    auto table = tableOfTexts({{"03/01", "Merchant", "25.00"}, {"03/02", "Merchant", "12.50"}}, 0,
                              {0}, BoundingBox{0.1, 0.2, 0.8, 0.1});
    table.columnRoles = rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    page.tables = {table};
    testing::FragmentBuilder builder;
    // Lines stand 0.015 apart, with the last one a single step above the table: two lines go to
    // 0.17 and 0.185. With four lines the first would be at 0.14, past the reach of 0.055, so keep
    // the lists short.
    double top = 0.2 - 0.015 * static_cast<double>(lines.size());
    for (const auto& line : lines) {
        builder.at(0.1, top, line);
        top += 0.015;
    }
    page.fragments = builder.fragments();
    return page;
}

struct LinesAboveCase {
    std::string_view name;
    std::vector<std::string> lines;
    ColumnRole expected;
};

void PrintTo(const LinesAboveCase& c, std::ostream* out) {
    *out << c.name;
}

// The line of column names stands between the heading and the table and has to be looked through.
// With "Page 2" above it nothing is signed, as that line names no section.
const LinesAboveCase kOverColumnHeadings[] = {
    {"Debits", {"OTHER DEBITS", "DATE..........AMOUNT.TRANSACTION DESCRIPTION"}, ColumnRole::debit},
    {"Credits",
     {"DEPOSITS AND OTHER CREDITS", "DATE..........AMOUNT.TRANSACTION DESCRIPTION"},
     ColumnRole::credit},
    {"SpacedHeadings", {"Withdrawals", "Date Description Amount"}, ColumnRole::debit},
    {"HeadingsAlone", {"DATE..........AMOUNT.TRANSACTION DESCRIPTION"}, ColumnRole::amount},
    {"NoHeadingOverThem", {"Page 2", "DATE..........AMOUNT.DESCRIPTION"}, ColumnRole::amount},
};

class SectionHeadingOverColumnHeadings : public ::testing::TestWithParam<LinesAboveCase> {};

TEST_P(SectionHeadingOverColumnHeadings, SignsTheTableUnderBoth) {
    auto page = pageUnderLines(GetParam().lines);
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, SectionHeadingOverColumnHeadings,
                         ::testing::ValuesIn(kOverColumnHeadings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplySectionSigns, TheHeadingOverTheTablesColumnHeadingLineSignsIt) {
    auto page = pageUnderLines({"OTHER DEBITS", "DATE..........AMOUNT.TRANSACTION DESCRIPTION"});
    auto unsignedPage = page;
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::debit);
    RuleSwitch::withRulesOff({Rule::sectionHeadingOverColumnHeadings}, [&] {
        applySectionSigns(unsignedPage.tables, unsignedPage.fragments);
    });
    EXPECT_EQ(amountGuess(unsignedPage.tables[0]).role, ColumnRole::amount);
}

// Unsigned amounts that happen to rise row by row look like a balance to the
// column's content alone; under a section heading they are the section's amounts.
TEST(ApplySectionSigns, SignsALoneMoneyColumnOnlyItsContentCalledABalance) {
    auto page = pageUnderLines({"Deposits and additions"});
    // Sets the guess that content alone would give. Its source decides the outcome: the third page
    // below differs from this one just in having "header" there.
    page.tables[0].columnRoles->at(2) = ColumnRoleGuess{ColumnRole::balance, 0.45, "content"};
    auto offPage = page;
    auto headerPage = page;
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::credit);
    RuleSwitch::withRulesOff({Rule::loneMoneyColumn},
                             [&] { applySectionSigns(offPage.tables, offPage.fragments); });
    EXPECT_EQ(amountGuess(offPage.tables[0]).role, ColumnRole::balance);
    // A balance its heading names stays one.
    headerPage.tables[0].columnRoles->at(2).source = "header";
    applySectionSigns(headerPage.tables, headerPage.fragments);
    EXPECT_EQ(amountGuess(headerPage.tables[0]).role, ColumnRole::balance);
}

TEST(ApplySectionSigns, AHeadingWithItsSubtotalSignsOnlyTheTableItAddsUp) {
    // The rows add up to 25.00 + 12.50 = 37.50, the same as the heading's subtotal, so its sign is
    // accepted.
    auto page = pageUnderLines({"DEPOSITS .......... 37.50"});
    auto offPage = page;
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::credit);
    RuleSwitch::withRulesOff({Rule::sectionHeadingSubtotal},
                             [&] { applySectionSigns(offPage.tables, offPage.fragments); });
    EXPECT_EQ(amountGuess(offPage.tables[0]).role, ColumnRole::amount);

    // A subtotal the rows do not add up to proves nothing: a row is missing
    // or misread, and the heading does not sign the rest.
    auto short_ = pageUnderLines({"Withdrawals ....... 40.00"});
    applySectionSigns(short_.tables, short_.fragments);
    EXPECT_EQ(amountGuess(short_.tables[0]).role, ColumnRole::amount);
    // The failed subtotal, 40.00 against 37.50, also blocks the plain "Withdrawals" one line
    // higher. The search must not go past it to a heading that would sign the table without the
    // check.
    auto over = pageUnderLines({"Withdrawals", "Withdrawals ....... 40.00"});
    applySectionSigns(over.tables, over.fragments);
    EXPECT_EQ(amountGuess(over.tables[0]).role, ColumnRole::amount);
}

TEST(ApplySectionSigns, ATitleRowStandsInForAMissingHeading) {
    auto table = tableOfTexts(
        {{"Credits", "", ""}, {"Date", "Description", "Amount"}, {"03/01", "Refund", "9.99"}}, 2,
        {0}, BoundingBox{0.1, 0.5, 0.8, 0.1});
    table.columnRoles = rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    std::vector<ExtractedTable> tables{table};
    // No fragments are passed, so the sign can come from nowhere but the title row, the first of
    // the two header rows.
    applySectionSigns(tables, {});
    EXPECT_EQ(amountGuess(tables[0]).role, ColumnRole::credit);

    table.headerRowCount = 1; // the title row is not read from a one-row header
    tables = {table};
    applySectionSigns(tables, {});
    EXPECT_EQ(amountGuess(tables[0]).role, ColumnRole::amount);
}

TEST(ApplySectionSigns, TablesWithoutABoxAreMeasuredByTheirFragments) {
    testing::FragmentBuilder builder;
    builder.at(0.1, 0.25, "Withdrawals")
        .table(0.3, 0.02, {0.1, 0.3, 0.7},
               {{"Date", "Description", "Amount"}, {"03/01", "ATM", "40.00"}});
    const auto& fragments = builder.fragments();
    // Cells from the builder's words: the heading is fragment 0.
    std::vector<std::vector<Cell>> rows(2);
    // Starts at 1 to skip the heading, then deals the words out three to a row: indices 1 to 3 go
    // to row 0 and 4 to 6 to row 1. This holds as long as each cell gives one fragment.
    for (std::size_t index = 1; index < fragments.size(); ++index)
        rows[(index - 1) / 3].push_back(cellFromFragments({fragments[index]}));
    auto table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, rows, 1, false, std::nullopt);
    table.columnRoles = rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    std::vector<ExtractedTable> tables{table};
    EXPECT_EQ(sectionSignForTable(table, fragments, std::nullopt), ColumnRole::debit);
    applySectionSigns(tables, fragments);
    EXPECT_EQ(amountGuess(tables[0]).role, ColumnRole::debit);

    EXPECT_EQ(sectionSignForTable(tableOfTexts({{"Date", "Amount"}}), fragments, std::nullopt),
              std::nullopt);
}

TEST(ApplySectionSigns, RuleSwitchesKeepTablesAsTheyWere) {
    auto page = pageUnderHeading("Payments and Credits");
    page.tables.push_back(sectionTable(0.6, 0.8));
    // Lies 0.03 above the second table and well below the end of the first at 0.4, so each table
    // has a heading of its own.
    page.fragments.push_back(testing::word("Withdrawals", 0.1, 0.57, 0.1));
    // Turns the rule off for this one table, so the second is still signed in the same run. The
    // withRulesOff call further down covers a whole callback instead.
    RuleSwitch::switchOffForTable(Rule::sectionHeadingSign, page.tables[0]);
    applySectionSigns(page.tables, page.fragments);
    EXPECT_EQ(amountGuess(page.tables[0]).role, ColumnRole::amount);
    EXPECT_EQ(amountGuess(page.tables[1]).role, ColumnRole::debit);

    auto untouched = pageUnderHeading("Payments and Credits");
    const auto before = untouched.tables;
    RuleSwitch::withRulesOff({Rule::sectionHeadingSign},
                             [&] { applySectionSigns(untouched.tables, untouched.fragments); });
    EXPECT_EQ(untouched.tables, before);
}

} // namespace
} // namespace vx
