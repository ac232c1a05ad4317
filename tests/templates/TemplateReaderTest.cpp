// The stages of reading a statement by its template: lines, dates, amounts,
// header and continuation lines, the checks, and the driver.

#include <gtest/gtest.h>

#include <cmath>

#include "core/RuleSwitch.h"
#include "templates/TemplateAmounts.h"
#include "templates/TemplateChecks.h"
#include "templates/TemplateDates.h"
#include "templates/TemplateExtractor.h"
#include "templates/TemplateFixtures.h"
#include "templates/TemplateRowKinds.h"

namespace vx {
namespace {

using namespace TemplateExtractor;
using fixtures::fragment;
using StatementDate::YMD;

// Date | Description | Paid out | Paid in | Balance, as the generated statements print them.
StatementTemplate readerTemplate() {
    // The fixture's minimal template supplies whatever is not set here, such as the date and
    // number settings, so a change to that fixture can change what the driver tests below read.
    StatementTemplate t = fixtures::minimalTemplate();
    t.id = "reader_bank";
    t.matching.headerSignature = {"Date", "Description", "Paid out", "Paid in", "Balance"};
    // Ranges are fractions of the page width and each column starts exactly where the one before
    // it ends. There is no gap between columns, so a fragment centred on a shared edge belongs to
    // neither side. PlacingAcrossColumnEdges covers that case.
    t.columns = {{ColumnRole::date, "Date", {0.05, 0.2}, ColumnAlignment::left},
                 {ColumnRole::description, "Description", {0.2, 0.55}, ColumnAlignment::left},
                 {ColumnRole::debit, "Paid out", {0.55, 0.7}, ColumnAlignment::right},
                 {ColumnRole::credit, "Paid in", {0.7, 0.85}, ColumnAlignment::right},
                 {ColumnRole::balance, "Balance", {0.85, 0.98}, ColumnAlignment::right}};
    // Rows are read between these two heights. Text at 0.02, where headerPage prints its first
    // line, is header text and never a row, and the page number at 0.97 in the driver test falls
    // below the band.
    t.furniture.headerTop = 0.1;
    t.furniture.footerBottom = 0.95;
    return t;
}

// One printed row at height y; empty texts are left out.
std::vector<TextFragment> rowAt(double y, std::string date, std::string description,
                                std::string out, std::string in, std::string balance) {
    // The positions and widths keep each fragment wholly inside its column of readerTemplate: the
    // paid-out text runs from 0.6 to 0.68 within 0.55 to 0.7, for example. Moving a column edge
    // there means checking these numbers too.
    std::vector<TextFragment> line;
    if (!date.empty())
        line.push_back(fragment(date, 0.06, y, 0.1));
    if (!description.empty())
        line.push_back(fragment(description, 0.21, y, 0.2));
    if (!out.empty())
        line.push_back(fragment(out, 0.6, y, 0.08));
    if (!in.empty())
        line.push_back(fragment(in, 0.75, y, 0.08));
    if (!balance.empty())
        line.push_back(fragment(balance, 0.88, y, 0.08));
    return line;
}

// Flattens the lines into one list, so the rows a test writes are not handed over as rows: the
// extractor has to find them again from the heights of the fragments.
Page pageOf(std::vector<std::vector<TextFragment>> lines, int index = 0) {
    std::vector<TextFragment> fragments;
    for (auto& line : lines)
        for (auto& f : line) {
            // The page index has to be stamped before the copy is pushed, because the pushed
            // fragment is a separate object.
            f.provenance.page = index;
            fragments.push_back(f);
        }
    return makePage(index, TextSource::textLayer, std::move(fragments), {}, PageRole::unknown, {},
                    {});
}

// The amount is signed from the account's side, money in positive and money out negative. A
// missing balance stands for a row that prints none, which the balance chain treats differently
// from a balance of zero.
StatementTransaction movement(double amount, std::optional<double> balance = std::nullopt) {
    StatementTransaction t;
    t.amount = amount;
    t.balance = balance;
    return t;
}

// A test name from a case's description.
std::string caseName(std::string_view description) {
    // GoogleTest accepts only letters, digits and underscores in the name of a parameterised case,
    // and the names within a suite must differ. "no 30 February" becomes "no_30_February", and two
    // descriptions that differ only in punctuation would collide.
    std::string name(description);
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// ---- Lines ---------------------------------------------------------------------

TEST(TemplateLines, GroupAgainstTheFirstFragmentOfEachLine) {
    // Centres 0.008 apart join even when only 0.005 high; a third fragment is
    // compared with the first, not with the second.
    const auto lines = groupFragmentsIntoLines({fragment("b", 0.5, 0.108, 0.1, 0.005),
                                                fragment("a", 0.1, 0.1, 0.1, 0.005),
                                                fragment("c", 0.3, 0.1165, 0.1, 0.005)});
    // The third fragment is 0.0085 from the second but 0.0165 from the first, so measuring from
    // the latest fragment instead could let a line creep down the page. The input starts with "b",
    // yet the text comes out as "a b", so a line is ordered from left to right and not by input
    // order.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lineText(lines[0]), "a b");
    EXPECT_EQ(lineText(lines[1]), "c");
    const auto tall = groupFragmentsIntoLines(
        {fragment("x", 0.1, 0.1, 0.1, 0.02), fragment("y", 0.3, 0.1139, 0.1, 0.02)});
    // Height 0.02 joins at a distance of 0.0139 and splits at 0.0141, which puts the limit at
    // about 0.7 of the height. The same share of 0.005 would be only 0.0035, so the join at 0.008
    // above depends on a minimum distance for low text.
    EXPECT_EQ(tall.size(), 1u);
    const auto apart = groupFragmentsIntoLines(
        {fragment("x", 0.1, 0.1, 0.1, 0.02), fragment("y", 0.3, 0.1141, 0.1, 0.02)});
    EXPECT_EQ(apart.size(), 2u);
    EXPECT_TRUE(groupFragmentsIntoLines({}).empty());
}

// ---- Dates -----------------------------------------------------------------------

struct DateCase {
    // A case without an expected value requires the reading to fail. That differs from a YMD
    // without a year, which is a successful reading of a date printed without one.
    std::string_view name;
    std::string text;
    std::string format;
    std::optional<YMD> expected;
    // Every case below leaves this false, and "12/31" under MM/dd is still read as December. The
    // order of the parts in the format decides there, not this flag.
    bool monthFirst = false;
};

class TemplateDateFormats : public testing::TestWithParam<DateCase> {};

TEST_P(TemplateDateFormats, ReadByTheFormat) {
    const auto& c = GetParam();
    EXPECT_EQ(parseTemplateDate(c.text, c.format, c.monthFirst), c.expected);
}

// Leniency about years goes one way. A format without a year accepts a trailing one, so "12/31/23"
// gives 2023, and yyyy accepts "24", but yy refuses "2024". A year that is present but out of
// range fails the whole text, so "12/31/1899" does not fall back to a yearless 31 December. 29
// February passes without a year, since some years have it, and fails with 2023.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateDateFormats,
    testing::Values(
        DateCase{"yearless", "12/31", "MM/dd", YMD{std::nullopt, 12, 31}},
        DateCase{"no 30 February", "02/30", "MM/dd", std::nullopt},
        DateCase{"short year", "12/31/23", "MM/dd", YMD{2023, 12, 31}},
        DateCase{"year before 1900", "12/31/1899", "MM/dd", std::nullopt},
        DateCase{"four digits for two", "01/05/2024", "MM/dd/yy", std::nullopt},
        DateCase{"two digits", "01/05/24", "MM/dd/yy", YMD{2024, 1, 5}},
        DateCase{"parentheses trimmed", "(05 Mar)", "dd MMM", YMD{std::nullopt, 3, 5}},
        DateCase{"29 February without a year", "29 Feb", "dd MMM", YMD{std::nullopt, 2, 29}},
        DateCase{"30 February", "30 Feb", "dd MMM", std::nullopt},
        DateCase{"comma and full stop", "Mar 05, 2024.", "MMM dd, yyyy", YMD{2024, 3, 5}},
        DateCase{"two-digit ISO year", "24-03-05", "yyyy-MM-dd", YMD{2024, 3, 5}},
        DateCase{"numeric first word in a worded format", "03/05 2024", "EEE yyyy", std::nullopt},
        DateCase{"general path", "5 March 2024", "d MMMM yyyy", YMD{2024, 3, 5}},
        DateCase{"day month year", "07/02/2024", "dd/MM/yyyy", YMD{2024, 2, 7}},
        DateCase{"not a leap year", "29/02/2023", "dd/MM/yyyy", std::nullopt}),
    [](const auto& info) { return caseName(info.param.name); });

// Prints each line as a single wide fragment, starting at 0.02 and stepping down by 0.02. Four
// lines (0.02 to 0.08) fit above the 0.1 header edge of readerTemplate; a fifth would start on the
// edge itself.
std::vector<std::vector<TextFragment>> headerPage(std::vector<std::string> lines) {
    std::vector<TextFragment> fragments;
    double y = 0.02;
    for (auto& line : lines) {
        fragments.push_back(fragment(line, 0.05, y, 0.5));
        y += 0.02;
    }
    // The outer braces make a list of one page that holds all the fragments, not one page for each
    // line.
    return {fragments};
}

// A reader template of day-first dates printed with their year.
StatementTemplate dayFirstTemplate() {
    auto t = readerTemplate();
    t.dateConfig = TemplateDateConfig("dd/MM/yyyy", std::nullopt, true, std::nullopt, false);
    return t;
}

// A period counts only when the header names it and names just one. The calls inside withRulesOff
// test the label alone, and the later ones run with every rule on.
TEST(TemplatePeriod, OneNamedPeriodOnly) {
    const auto t = dayFirstTemplate();
    const auto period = [&](std::vector<std::string> lines) {
        return templateStatementPeriod(headerPage(std::move(lines)), t, std::nullopt);
    };
    // With the dated-line rule on, a pair of dates can count without a label, so the rule is
    // switched off to show what the label does. "Interest-free period" contains the word period
    // and two dates and still must not be taken.
    RuleSwitch::withRulesOff(RuleSet{Rule::templatePeriodDatedLine}, [&] {
        EXPECT_FALSE(period({"Interest-free period 01/02/2024 to 28/02/2024"}));
        const auto found = period({"Statement period: 01/02/2024 - 29/02/2024"});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->period, (StatementDate::Period{{2024, 2, 1}, {2024, 2, 29}}));
        // The source keeps the whole printed line, label included, so a reader of the result can
        // see where the period came from.
        EXPECT_EQ(found->source, "Statement period: 01/02/2024 - 29/02/2024");
    });
    // Two named periods that disagree give no period at all, rather than the first or the latest
    // one. Picking one could put wrong years on every row.
    EXPECT_FALSE(period(
        {"Statement period 01/02/2024 to 29/02/2024", "Billing period 01/03/2024 to 31/03/2024"}));
    // More than thirteen months is too long for a statement and is refused even though the line is
    // labelled. The next case runs for two months across a year end and is accepted, so a change
    // of year is no obstacle in itself.
    EXPECT_FALSE(period({"Statement period 01/01/2024 to 15/02/2025"}));
    EXPECT_TRUE(period({"Statement period 01/12/2023 to 31/01/2024"}));
}

// The pages give the period while the rule is on, and none with it off.
void expectPeriodOnlyWhileTheRuleIsOn(const std::vector<std::vector<TextFragment>>& pages,
                                      Rule rule, const StatementDate::Period& expected) {
    // Checking both states shows that this one rule supplies the period: if another path also
    // found it, the call with the rule off would return a value. A failed ASSERT leaves only this
    // helper and not the calling test.
    const auto t = dayFirstTemplate();
    const auto found = templateStatementPeriod(pages, t, std::nullopt);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->period, expected);
    RuleSwitch::withRulesOff(
        RuleSet{rule}, [&] { EXPECT_FALSE(templateStatementPeriod(pages, t, std::nullopt)); });
}

TEST(TemplatePeriod, ADatedHeaderLineGivesThePeriod) {
    // The dated line has no label, so the label path cannot claim it, and the summary line before
    // it does not get in the way.
    expectPeriodOnlyWhileTheRuleIsOn(headerPage({"Account summary", "01/02/2024 to 29/02/2024"}),
                                     Rule::templatePeriodDatedLine, {{2024, 2, 1}, {2024, 2, 29}});
}

// Two periods on the header name no one period; a "Totals Year-to-Date"
// line then gives its calendar year.
TEST(TemplatePeriod, YearToDateTotalsGiveTheYear) {
    // The totals line is on a second page at height 0.5, far below the header area. The header
    // dates are all in 2024 while the expected year is 2023, so the result can only come from the
    // totals line.
    expectPeriodOnlyWhileTheRuleIsOn({headerPage({"Statement period 01/02/2024 to 29/02/2024",
                                                  "Billing period 01/03/2024 to 31/03/2024"})[0],
                                      {fragment("2023 Totals Year-to-Date", 0.1, 0.5, 0.4)}},
                                     Rule::templateYearToDatePeriod,
                                     {{2023, 1, 1}, {2023, 12, 31}});
}

// Walks through the sources of a row's date in turn: the previous row's year, the statement
// period, a date carried down from an earlier row, and a date inside the description. The same
// template object is changed from step to step, so the order of the blocks matters.
TEST(TemplateRowDates, YearsFromThePreviousRowOrThePeriod) {
    auto t = readerTemplate();
    t.dateConfig =
        TemplateDateConfig("dd MMM", std::nullopt, false, YearEnrichmentRule::previousRow, false);
    std::vector<std::string> parts{"Coffee"};
    const auto leap =
        readTemplateRowDate("29 Feb", parts, t, std::nullopt, "2023-12-30", std::nullopt);
    // 2023 has no 29 February, and the rule does not go on to try 2024. The row keeps its date as
    // printed and is not marked as inferred, so an unresolved year never turns into an invented
    // date.
    ASSERT_TRUE(leap);
    EXPECT_EQ(leap->date, "29 Feb");
    EXPECT_FALSE(leap->dateYearInferred);
    const auto march =
        readTemplateRowDate("3 Mar", parts, t, std::nullopt, "2024-02-28", std::nullopt);
    // The day and month follow 2024-02-28 within the same year, so that year is taken over. The
    // flag tells later steps that the year was not printed on the row.
    EXPECT_EQ(march->date, "2024-03-03");
    EXPECT_TRUE(march->dateYearInferred);

    // With no rule for the previous row, the year comes from the period. It spans two years, so
    // the month decides: January lies only in the 2024 part, and taking the year of the period's
    // start would give 2023.
    t.dateConfig = TemplateDateConfig("dd MMM", std::nullopt, false, std::nullopt, false);
    const StatementDate::FoundPeriod period{{{2023, 12, 1}, {2024, 1, 31}}, "period text"};
    const auto january =
        readTemplateRowDate("04 Jan", parts, t, std::nullopt, std::nullopt, period);
    EXPECT_EQ(january->date, "2024-01-04");
    EXPECT_EQ(january->periodSource, "period text");

    // A row without a date takes over the carried text "04 Jan" only when the template allows it,
    // and the result is marked as filled down. The same kind of call with a plain readerTemplate
    // gives no date.
    t.rowContinuation.carryForwardDates = true;
    const auto carried =
        readTemplateRowDate(std::nullopt, parts, t, "04 Jan", std::nullopt, std::nullopt);
    ASSERT_TRUE(carried);
    EXPECT_TRUE(carried->dateFilledDown);
    EXPECT_FALSE(readTemplateRowDate(std::nullopt, parts, readerTemplate(), "04/01/2024",
                                     std::nullopt, std::nullopt));

    // The last argument turns on dates printed inside the description. The reader takes the date
    // out of the text parts it is given, so the caller's list is changed in place and the
    // description is left without it.
    t.dateConfig = TemplateDateConfig("dd/MM/yyyy", std::nullopt, true, std::nullopt, true);
    std::vector<std::string> embedded{"04/01/2024 Card payment"};
    const auto inside =
        readTemplateRowDate(std::nullopt, embedded, t, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->date, "2024-01-04");
    EXPECT_EQ(embedded, std::vector<std::string>{"Card payment"});
}

// ---- Amounts ----------------------------------------------------------------------

struct AmountCase {
    std::string_view name;
    std::string text;
    // The cleaned text is followed by two flags, the first for a debit marker and the second for a
    // credit marker. Both stay false when the print carries no marker, which leaves the sign to be
    // settled elsewhere.
    TemplateAmountText expected;
    bool filter = true;
    bool softHyphenRule = true;
};

class TemplateAmountCleaning : public testing::TestWithParam<AmountCase> {};

TEST_P(TemplateAmountCleaning, Cleans) {
    const auto& c = GetParam();
    // Wrapping the call in a lambda lets the same reading run directly or under withRulesOff,
    // which hands back the result of the callable.
    const auto run = [&] { return parseTemplateAmount(c.text, c.filter); };
    const auto cleaned =
        c.softHyphenRule ? run() : RuleSwitch::withRulesOff(RuleSet{Rule::softHyphenAmount}, run);
    EXPECT_EQ(cleaned, c.expected);
}

// Cleaning strips markers and invisible glyphs but returns text, so the thousands comma in
// "1,234.56" survives. A soft hyphen after a full amount is kept because it is later read as a
// minus; after the single digit of "5" it is dropped as noise.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateAmountCleaning,
    testing::Values(AmountCase{"debit suffix", "1,234.56 DR", {"1,234.56", true, false}},
                    AmountCase{"credit suffix", "12.00cr", {"12.00", false, true}},
                    AmountCase{"overdrawn", "5.00 OD.", {"5.00", true, false}},
                    AmountCase{"asterisk", "100.00*", {"100.00", false, false}},
                    AmountCase{"wide asterisk", "100.00 \uFF0A", {"100.00", false, false}},
                    AmountCase{"soft hyphen kept", "45.10\u00AD", {"45.10\u00AD", false, false}},
                    AmountCase{"soft hyphen dropped with the rule off",
                               "45.10\u00AD",
                               {"45.10", false, false},
                               true,
                               false},
                    AmountCase{"one digit", "5\u00AD", {"5", false, false}},
                    AmountCase{"invisible glyphs", "\u200B12.50\u200E", {"12.50", false, false}}),
    [](const auto& info) { return caseName(info.param.name); });

// This is the second half of the soft hyphen handling: the glyph that cleaning keeps becomes the
// minus sign here. With the rule off it is stripped first, and the same print reads as positive,
// so the switch reverses the direction of the movement.
TEST(TemplateAmounts, SoftHyphenReadsNegative) {
    TemplateNumberConfig numbers;
    EXPECT_EQ(templateMoneyValue("45.10\u00AD", numbers, true), -45.10);
    RuleSwitch::withRulesOff(RuleSet{Rule::softHyphenAmount}, [&] {
        EXPECT_EQ(templateMoneyValue("45.10\u00AD", numbers, true), 45.10);
    });
}

// Whatever the convention, the resulting amount is negative for money out and positive for money
// in, while debit and credit hold magnitudes without a sign.
TEST(TemplateAmounts, SignConventions) {
    auto t = readerTemplate();
    t.columns = {{ColumnRole::date, "Date", {0.05, 0.2}, std::nullopt},
                 {ColumnRole::amount, "Amount", {0.2, 0.5}, std::nullopt},
                 {ColumnRole::debit, "Out", {0.5, 0.7}, std::nullopt},
                 {ColumnRole::credit, "In", {0.7, 0.9}, std::nullopt}};
    const auto money = [&](NumberSignConvention convention, std::string amount,
                           std::string out = "", std::string in = "") {
        // The lambda changes the shared template, so each call must set its convention before
        // reading. The cells stand in the order of t.columns, and an empty text still needs an
        // empty cell to keep the later ones in step.
        t.numberConfig.signConvention = convention;
        std::vector<Cell> cells{
            cellFromFragments({fragment("01/01/2024", 0.06, 0.3)}),
            amount.empty() ? emptyCell() : cellFromFragments({fragment(amount, 0.3, 0.3)}),
            out.empty() ? emptyCell() : cellFromFragments({fragment(out, 0.55, 0.3)}),
            in.empty() ? emptyCell() : cellFromFragments({fragment(in, 0.75, 0.3)})};
        return readTemplateRowMoney(cells, t.columns, t, nullptr);
    };
    const auto creditNegative = money(NumberSignConvention::creditNegative, "250.00");
    // Under creditNegative a credit would be printed with a minus, so a plain 250.00 is a debit
    // and its amount turns negative. Under debitNegative below, the same print is a credit.
    EXPECT_EQ(creditNegative.amount, -250.0);
    EXPECT_EQ(creditNegative.debit, 250.0);
    const auto debitNegative = money(NumberSignConvention::debitNegative, "250.00");
    EXPECT_EQ(debitNegative.amount, 250.0);
    EXPECT_EQ(debitNegative.credit, 250.0);
    // Without a CR or DR suffix the printed minus still decides, and the debit drops the sign.
    EXPECT_EQ(money(NumberSignConvention::crDrSuffix, "-250.00").debit, 250.0);
    const auto both = money(NumberSignConvention::creditNegative, "", "40.00", "15.00");
    // With both columns filled the amount is credit less debit, 15.00 - 40.00 = -25.00. The
    // convention does not flip it, because the columns already say which way the money went.
    EXPECT_EQ(both.amount, -25.0);
    const auto unreadable = money(NumberSignConvention::debitNegative, "", "forty", "");
    // Text that is not a number is reported as unreadable and leaves the amount unset. A zero here
    // would pass for a real movement.
    EXPECT_TRUE(unreadable.unreadableMoney);
    EXPECT_FALSE(unreadable.amount);
}

TEST(TemplateAmounts, PlacingAcrossColumnEdges) {
    const std::vector<TemplateColumn> columns{{ColumnRole::description, "A", {0.1, 0.3}, {}},
                                              {ColumnRole::amount, "B", {0.3, 0.5}, {}}};
    // Each line also holds "x", well inside the first column. That separates the two outcomes: no
    // value means the whole line was refused, while a value without the second fragment means only
    // that fragment was dropped.
    const auto place = [&](TextFragment f, bool strict) {
        return templateRowCells({fragment("x", 0.15, 0.5), f}, columns, strict);
    };
    // On the shared edge: in neither, both centres; nothing in either mode.
    EXPECT_FALSE(place(fragment("e", 0.298, 0.5, 0.004), true));
    EXPECT_FALSE(place(fragment("e", 0.298, 0.5, 0.004), false));
    // Overhanging both by 0.01: dropped when loose, the line fails when strict.
    const auto loose = place(fragment("w", 0.29, 0.5, 0.02), false);
    ASSERT_TRUE(loose);
    EXPECT_FALSE((*loose)[1].text);
    EXPECT_FALSE(place(fragment("w", 0.29, 0.5, 0.02), true));
    // Right of every column: dropped when loose.
    const auto outside = place(fragment("z", 0.8, 0.5, 0.05), false);
    ASSERT_TRUE(outside);
    EXPECT_EQ((*outside)[0].text, "x");
    EXPECT_FALSE(place(fragment("z", 0.8, 0.5, 0.05), true));
    // Overhanging by 0.002 on one side only: placed by its centre when strict.
    const auto overhang = place(fragment("12.00", 0.35, 0.5, 0.152), true);
    ASSERT_TRUE(overhang);
    // The text runs from 0.35 to 0.502 and so passes the right edge by 0.002, with its centre at
    // 0.426. Strict placing allows that much, while the 0.01 on both sides above made the line
    // fail.
    EXPECT_EQ((*overhang)[1].text, "12.00");
}

TEST(TemplateAmounts, GluedCreditsSplitIntoTwoLines) {
    // Two credits that belong to neighbouring rows can arrive as one fragment. The split has to
    // give each row its own amount and mark the one that is negative.
    auto t = readerTemplate();
    t.dateConfig = TemplateDateConfig("dd/MM/yyyy", std::nullopt, true, std::nullopt, false);
    t.numberConfig.softHyphenFusedCredit = TemplateSoftHyphenCreditConfig{"Paid in", 0.001};
    // The fused fragment is 0.025 high and starts at 0.40, so it covers both dated rows, at 0.40
    // and 0.415. The two amounts higher up are normal entries in the same column.
    const auto page = [](std::string fused) {
        return std::vector<TextFragment>{
            fragment("$50.00", 0.76, 0.30, 0.06, 0.01),
            fragment("$2,000.00", 0.76, 0.32, 0.07, 0.01),
            fragment("01/02/2024", 0.06, 0.40, 0.1, 0.01),
            fragment("Refund", 0.21, 0.40, 0.1, 0.01),
            fragment("02/02/2024", 0.06, 0.415, 0.1, 0.01),
            fragment("Deposit", 0.21, 0.415, 0.1, 0.01),
            fragment(std::move(fused), 0.76, 0.40, 0.08, 0.025),
        };
    };
    const auto split = splitCurrencyGluedAmounts(page("$1,200.00$950.00"), "Paid in", t, 0.001);
    // The fused text contains no soft hyphen, yet the first piece gets one. It therefore reads as
    // -1,200.00 through the rule tested above, while the second piece stays positive.
    ASSERT_EQ(split.made.size(), 2u);
    EXPECT_EQ(split.made[0].text, "$1,200.00\u00AD");
    EXPECT_EQ(split.made[1].text, "$950.00");
    // Two equal amounts are not split, and nothing is made from them.
    EXPECT_TRUE(
        splitCurrencyGluedAmounts(page("$950.00$950.00"), "Paid in", t, 0.001).made.empty());
}

// ---- Header and continuation lines ----------------------------------------------------

TEST(TemplateRowKinds, HeaderLineBySignatureOrNames) {
    auto t = readerTemplate();
    t.matching.headerSignature = {"Date", "Description", "Amount"};
    const std::vector<TemplateColumn> columns{
        {ColumnRole::date, "Date", {0.05, 0.2}, {}},
        {ColumnRole::description, "Description", {0.2, 0.6}, {}},
        {ColumnRole::amount, "Amount", {0.6, 0.8}, {}}};
    // Matching tolerates small differences in print: "Transaction" stands before "Description" in
    // the same column, and "Amounts" is plural where the template says "Amount".
    const std::vector<TextFragment> plural{
        fragment("Date", 0.06, 0.2), fragment("Transaction", 0.22, 0.2, 0.1),
        fragment("Description", 0.33, 0.2, 0.1), fragment("Amounts", 0.65, 0.2, 0.08)};
    EXPECT_TRUE(isTemplateColumnHeaderLine(plural, t, columns));
    // A label across four fragments counts only with the longer runs.
    t.matching.headerSignature = {"Date", "Money paid out today", "Amount"};
    const std::vector<TextFragment> spread{
        fragment("Date", 0.06, 0.2),        fragment("Money", 0.22, 0.2, 0.05),
        fragment("paid", 0.28, 0.2, 0.04),  fragment("out", 0.33, 0.2, 0.03),
        fragment("today", 0.37, 0.2, 0.05), fragment("Amount", 0.65, 0.2, 0.08)};
    t.columns = columns;
    // The long label is set in the column names as well as in the signature, so neither of them
    // can match on the short word "Description".
    auto named = columns;
    named[1].name = "Money paid out today";
    EXPECT_TRUE(isTemplateColumnHeaderLine(spread, t, named));
    RuleSwitch::withRulesOff(RuleSet{Rule::templateHeaderWordRuns},
                             [&] { EXPECT_FALSE(isTemplateColumnHeaderLine(spread, t, named)); });
    // Centre 0.02 outside the column's range does not count; 0.01 outside does.
    t.matching.headerSignature = {"Amount"};
    const std::vector<TemplateColumn> one{{ColumnRole::amount, "Amount", {0.6, 0.8}, {}}};
    // The centre is what counts: 0.77 + 0.05 = 0.82 lies 0.02 past the right edge, and 0.76 + 0.05
    // = 0.81 lies 0.01 past it. The signature has a single label, so position alone decides both
    // results.
    EXPECT_FALSE(isTemplateColumnHeaderLine({fragment("Amount", 0.77, 0.2, 0.1)}, t, one));
    EXPECT_TRUE(isTemplateColumnHeaderLine({fragment("Amount", 0.76, 0.2, 0.1)}, t, one));
}

TEST(TemplateRowKinds, ContinuationRows) {
    const auto columns = readerTemplate().columns;
    const auto cells = [&](std::vector<TextFragment> line) {
        // Loose placing gives a value for these lines because no fragment is centred on an edge.
        // Dereferencing would be invalid for a line that cannot be placed.
        return *templateRowCells(line, columns, false);
    };
    const auto text = cells({fragment("more text", 0.22, 0.5, 0.1)});
    EXPECT_TRUE(isTemplateContinuationRow(text, columns, RowContinuationRule::missingDateAndAmount,
                                          std::nullopt));
    const auto withBalance =
        cells({fragment("more text", 0.22, 0.5, 0.1), fragment("10.00", 0.9, 0.5, 0.05)});
    // The row has no date and no amount, but a printed balance is enough to stop it from being
    // joined to the row above, where the balance would be lost.
    EXPECT_FALSE(isTemplateContinuationRow(
        withBalance, columns, RowContinuationRule::missingDateAndAmount, std::nullopt));
    const auto indented = [&](double x, std::optional<double> reference) {
        return isTemplateContinuationRow(cells({fragment("more", x, 0.5, 0.1)}), columns,
                                         RowContinuationRule::indentation, reference);
    };
    // The text must start clearly to the right of the reference: 0.004 is not enough and 0.006 is,
    // which puts the limit near 0.005. Without a reference position, no indent counts, however
    // deep.
    EXPECT_FALSE(indented(0.214, 0.21));
    EXPECT_TRUE(indented(0.216, 0.21));
    EXPECT_FALSE(indented(0.3, std::nullopt));
    EXPECT_FALSE(isTemplateContinuationRow(text, columns, RowContinuationRule::none, std::nullopt));
}

// ---- Checks ---------------------------------------------------------------------------

TEST(TemplateChecks, BalanceChainModes) {
    // The expected pair holds the balances that could be checked, then those that agreed. A
    // balance with no known starting point is left out of both counts and is not a failure.
    const auto chain = [](std::vector<StatementTransaction> rows, std::optional<double> opening,
                          BalanceMode mode, BalanceOrder order, BalanceDirection direction) {
        return checkTemplateBalanceChain(rows, opening, mode, order, direction);
    };
    const auto asset = BalanceDirection::asset;
    // There is no opening balance, so the first printed balance of 100 only sets the starting
    // point. The rows after it are summed up to the next printed balance: 100 - 20 + 30 = 110, one
    // check and one agreement.
    EXPECT_EQ(chain({movement(10), movement(5, 100), movement(-20), movement(30, 110)},
                    std::nullopt, BalanceMode::endOfDay, BalanceOrder::ascending, asset),
              (BalanceChainCounts{1, 1}));
    // In this mode a row is checked only against the balance directly before it. 50 + 10 = 60
    // agrees; the third row follows a row without a balance, so its 65 is not checked, although
    // carrying the sums forward would give 60.
    EXPECT_EQ(chain({movement(10, 60), movement(-5), movement(5, 65)}, 50.0, BalanceMode::everyRow,
                    BalanceOrder::ascending, asset),
              (BalanceChainCounts{1, 1}));
    // The newest row comes first, so the chain runs from the bottom up: 50 + 10 = 60, then 60 + 5
    // = 65.
    EXPECT_EQ(chain({movement(5, 65), movement(10, 60)}, 50.0, BalanceMode::everyRow,
                    BalanceOrder::descending, asset),
              (BalanceChainCounts{2, 2}));
    // On a liability the balance is money owed, so spending 20 raises it from 100 to 120. The next
    // case prints 80, which would be right for an asset, and counts as checked but not consistent.
    EXPECT_EQ(chain({movement(-20, 120)}, 100.0, BalanceMode::everyRow, BalanceOrder::ascending,
                    BalanceDirection::liability),
              (BalanceChainCounts{1, 1}));
    EXPECT_EQ(chain({movement(-20, 80)}, 100.0, BalanceMode::everyRow, BalanceOrder::ascending,
                    BalanceDirection::liability),
              (BalanceChainCounts{1, 0}));
    EXPECT_EQ(chain({}, 1.0, BalanceMode::everyRow, BalanceOrder::ascending, asset),
              (BalanceChainCounts{}));
}

struct ReconcileCase {
    std::string_view name;
    std::vector<double> amounts;
    // The totals are, in order, the opening balance, closing balance, credits and debits. Any of
    // them can be missing.
    PrintedTotals totals;
    std::vector<SectionTotalCheck> checks;
    // No value means the statement prints too little to judge, which must stay distinct from
    // false, a proven disagreement.
    std::optional<bool> expected;
};

class TemplateReconciliation : public testing::TestWithParam<ReconcileCase> {};

TEST_P(TemplateReconciliation, Reconciles) {
    const auto& c = GetParam();
    std::vector<StatementTransaction> rows;
    for (const double amount : c.amounts)
        rows.push_back(movement(amount));
    EXPECT_EQ(reconcileTemplateSummaryTotals(rows, {}, readerTemplate(), c.totals, c.checks),
              c.expected);
}

// The two figures are the printed total and the sum of the rows, followed by whether they agree.
const SectionTotalCheck passingCheck{"", "total", 90, 90, true};

// The balance path needs both ends: 100 + 70 - 20 = 150 holds even without printed debits, but a
// closing balance without an opening gives no verdict although both totals agree. With no
// balances, both totals suffice, while credits alone need a passing section beside them. A failed
// section check gives false by itself, also where its total was not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateReconciliation,
    testing::Values(
        ReconcileCase{"all agree", {70, -20}, {100.0, 150.0, 70.0, 20.0}, {}, true},
        ReconcileCase{"credits disagree", {71, -20}, {100.0, 150.0, 70.0, 20.0}, {}, false},
        ReconcileCase{"movement only", {70, -20}, {100.0, 150.0, 70.0, std::nullopt}, {}, true},
        ReconcileCase{"no opening", {70, -20}, {std::nullopt, 150.0, 70.0, 20.0}, {}, std::nullopt},
        ReconcileCase{"totals only", {70, -20}, {std::nullopt, std::nullopt, 70.0, 20.0}, {}, true},
        ReconcileCase{"credits only",
                      {70, -20},
                      {std::nullopt, std::nullopt, 70.0, std::nullopt},
                      {},
                      std::nullopt},
        ReconcileCase{"credits and a passing section",
                      {70, 20},
                      {std::nullopt, std::nullopt, 90.0, std::nullopt},
                      {passingCheck},
                      true},
        ReconcileCase{"missing component label", {70}, {}, {{"", "a + b", -1, 70, false}}, false},
        ReconcileCase{"total line never found", {3}, {}, {{"", "total", 0, 3, false}}, false}),
    [](const auto& info) { return caseName(info.param.name); });

// The numbers agree (1 + 1 = 2), so with the rule off the missing value shows that no verdict was
// reached, not that one went against the statement.
TEST(TemplateChecks, ReconciliationNeedsTheRule) {
    const auto reconcile = [] {
        return reconcileTemplateSummaryTotals({movement(1)}, {}, readerTemplate(),
                                              {1.0, 2.0, 1.0, 0.0}, {});
    };
    EXPECT_EQ(reconcile(), true);
    EXPECT_EQ(RuleSwitch::withRulesOff(RuleSet{Rule::templateSummaryBox}, reconcile), std::nullopt);
}

// The printed components are confirmed only when they explain the whole move from opening to
// closing balance: 100 + 10 - 40 - 5 = 65, where the 5 is interest that was kept out of the
// transactions.
TEST(TemplateChecks, ComponentArbitration) {
    auto t = readerTemplate();
    TemplateExtractionResult reading;
    reading.statementTemplate = t;
    reading.summary.transactions = {movement(10), movement(-40)};
    reading.transactionSectionNames = {"in", "out"};
    reading.sectionTotalChecks = {{"in", "in total", 10, 10, true},
                                  {"out", "out total", 40, 40, true}};
    reading.componentCredits = 10;
    reading.componentDebits = 40;
    reading.printedInterestTotal = 5;
    reading.excludedInterestSum = 5;
    reading.summary.openingBalance = 100;
    reading.summary.closingBalance = 65;
    EXPECT_TRUE(confirmTemplateComponentTotals(reading, t, {}));

    auto noExcluded = reading;
    // The statement still prints 5 of interest but none was set aside, so printed and excluded
    // interest no longer agree and the confirmation is withdrawn.
    noExcluded.excludedInterestSum = 0;
    EXPECT_FALSE(confirmTemplateComponentTotals(noExcluded, t, {}));

    auto liability = t;
    // For a liability the signs turn round, 100 - 10 + 40 + 5 = 135, which does not meet the
    // closing 65.
    liability.balanceConfig.direction = BalanceDirection::liability;
    EXPECT_FALSE(confirmTemplateComponentTotals(reading, liability, {}));
    EXPECT_FALSE(RuleSwitch::withRulesOff(RuleSet{Rule::templateComponentArbitration}, [&] {
        return confirmTemplateComponentTotals(reading, t, {});
    }));
}

TEST(TemplateChecks, HiddenCharactersInAmountCells) {
    auto t = readerTemplate();
    t.balanceConfig.mode = BalanceMode::none;
    TemplateExtractionResult reading;
    reading.summary.transactions = {movement(-1234.56), movement(-12.0)};
    // The row number ties a transaction to its line in the table, so the second one must point at
    // the "12.00" cell. The table has no header row, so the rows count from 0.
    reading.summary.transactions[1].row = 1;
    reading.summary.openingBalance = 2000;
    // The closing balance is derived from the two movements, so the balance equation holds in
    // every case below. The results then depend on the cell widths, the section totals and the
    // dehyphenated rows.
    reading.summary.closingBalance = 2000 - 1246.56;
    reading.componentCredits = 0;
    reading.componentDebits = 1246.56;
    const auto cellOf = [](std::string text, double width) {
        return cellFromFragments({fragment(std::move(text), 0.6, 0.3, width)});
    };
    // The shorter amount is always 0.05 wide and only the width of the longer one varies. Eight
    // characters printed no wider than five hint that the short cell hides characters, such as a
    // lost sign.
    const auto tableWith = [&](double longWidth) {
        auto table = makeExtractedTable(Uuid(), {0}, std::nullopt,
                                        {{cellOf("1,234.56", longWidth)}, {cellOf("12.00", 0.05)}},
                                        0, false, std::nullopt);
        table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::debit, 1, "template"}};
        return table;
    };
    for (auto& transaction : reading.summary.transactions)
        transaction.table = Uuid();
    // There is one name for each transaction. Both belong to the same unnamed section, so a single
    // total covers them.
    reading.transactionSectionNames = {"", ""};
    reading.sectionTotalChecks = {};
    reading.tables = {tableWith(0.05)};
    EXPECT_FALSE(confirmTemplateComponentTotals(reading, t, {}));
    reading.tables = {tableWith(0.052)};
    EXPECT_FALSE(confirmTemplateComponentTotals(reading, t, {})); // every section needs a total
    // 1,234.56 + 12.00 = 1,246.56 gives the section its total, and with the longer amount slightly
    // wider than the shorter one the reading is confirmed.
    reading.sectionTotalChecks = {{"", "total", 1246.56, 1246.56, true}};
    EXPECT_TRUE(confirmTemplateComponentTotals(reading, t, {}));
    reading.tables = {tableWith(0.05)};
    reading.sectionTotalChecks = {};
    // The widths are equal again, but row 0 is listed as already dehyphenated, and the
    // confirmation goes through.
    reading.dehyphenatedRowIndices = {0};
    reading.sectionTotalChecks = {{"", "total", 1246.56, 1246.56, true}};
    EXPECT_TRUE(confirmTemplateComponentTotals(reading, t, {}));
}

// ---- The driver ---------------------------------------------------------------------------

std::vector<TextFragment> headerLine(double y) {
    // The labels start at the same positions as the values in rowAt, so each one falls in the
    // column it names.
    return {fragment("Date", 0.06, y), fragment("Description", 0.21, y, 0.1),
            fragment("Paid out", 0.6, y, 0.08), fragment("Paid in", 0.75, y, 0.08),
            fragment("Balance", 0.88, y, 0.08)};
}

TEST(TemplateDriver, ReadsRowsBalancesAndContinuations) {
    // One complete page goes through every stage: the header line is recognised, the labelled
    // lines give the balances, dated lines become transactions, and the loose text joins the row
    // 0.015 above it.
    const auto t = readerTemplate();
    const auto reading = extractWithTemplate(
        {pageOf({headerLine(0.15),
                 rowAt(0.18, "", "Brought forward", "", "", "100.00"),
                 rowAt(0.20, "02/01/2024", "Coffee", "3.50", "", "96.50"),
                 rowAt(0.215, "", "at the station", "", "", ""),
                 rowAt(0.24, "03/01/2024", "Salary", "", "1,000.00", "1,096.50"),
                 rowAt(0.30, "", "Closing balance", "", "", "1,096.50"),
                 {fragment("Page 1 of 1", 0.4, 0.97, 0.1)}})},
        t, std::nullopt);
    ASSERT_TRUE(reading);
    const auto& summary = reading->summary;
    ASSERT_EQ(summary.transactions.size(), 2u);
    EXPECT_EQ(summary.transactions[0].description, "Coffee at the station");
    // The print has no sign. The amount is negative because it stands in the paid-out column.
    EXPECT_EQ(summary.transactions[0].amount, -3.5);
    EXPECT_EQ(summary.transactions[0].date, "2024-01-02");
    EXPECT_EQ(summary.transactions[1].amount, 1000.0);
    EXPECT_EQ(summary.transactions[1].row, 2); // the header row counts
    EXPECT_EQ(summary.openingBalance, 100.0);
    EXPECT_EQ(summary.closingBalance, 1096.5);
    // Both rows can be checked because the brought-forward line supplies the start: 100.00 - 3.50
    // = 96.50, then 96.50 + 1,000.00 = 1,096.50.
    EXPECT_EQ(summary.balanceCheckable, 2);
    EXPECT_EQ(summary.balanceConsistent, 2);
    EXPECT_EQ(summary.reconciles, true);
    ASSERT_EQ(reading->tables.size(), 1u);
    EXPECT_EQ(reading->tables[0].headerRowCount, 1);
    // The header and two transactions make three rows. The continuation is merged into the first
    // transaction, and the two balance lines take no row of the table.
    EXPECT_EQ(reading->tables[0].rowCount(), 3);
    EXPECT_TRUE(reading->tables[0].allTextCellsHaveFragments());
}

TEST(TemplateDriver, LineKinds) {
    auto t = readerTemplate();
    t.furniture.skipPhrases = {"Continued overleaf"};
    const auto read = [&](std::vector<std::vector<TextFragment>> lines) {
        return extractWithTemplate({pageOf(std::move(lines))}, t, std::nullopt);
    };
    const auto first = rowAt(0.2, "02/01/2024", "Coffee", "3.50", "", "96.50");
    // A straddling fragment on any row line: no reading at all.
    EXPECT_FALSE(read(
        {first,
         {fragment("02/01/2024", 0.06, 0.25, 0.1), fragment("across the edge", 0.45, 0.25, 0.2)}}));
    // Skip phrases in any case, even when the line looks like a row.
    const auto skipped =
        read({first, rowAt(0.25, "03/01/2024", "CONTINUED OVERLEAF", "1.00", "", "95.50")});
    // The line has a valid date, amount and balance and would have been a second transaction, so
    // the phrase is tested before the line is read as a row.
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->summary.transactions.size(), 1u);
    // A description wrapped 0.04 below is dropped, 0.02 below is appended.
    const auto far = read({first, rowAt(0.24, "", "far away", "", "", "")});
    EXPECT_EQ(far->summary.transactions[0].description, "Coffee");
    // Text just outside the bands is dropped; 0.004 outside is kept.
    const auto banded =
        read({first, rowAt(0.95 + 0.004 - 0.005, "03/01/2024", "Late", "1.00", "", "95.50"),
              rowAt(0.96, "04/01/2024", "Later", "1.00", "", "94.50")});
    // The height works out at 0.949, and that row is kept with the first one, while the row at
    // 0.96 is beyond the tolerance. That makes two transactions out of three printed rows.
    EXPECT_EQ(banded->summary.transactions.size(), 2u);
    // b/f as a word with a debit is no balance line; without it is the opening.
    const auto bf = read({rowAt(0.18, "", "Balance b/f", "", "", "100.00"), first});
    EXPECT_EQ(bf->summary.openingBalance, 100.0);
}

TEST(TemplateDriver, CarriedForwardClosingBalance) {
    const auto t = readerTemplate();
    // Neither 500.00 nor 800.00 follows from the rows, which end at 96.50 and 95.50. The expected
    // closing balance can therefore only come from the labelled lines.
    const auto page1 = pageOf({rowAt(0.2, "02/01/2024", "Coffee", "3.50", "", "96.50"),
                               rowAt(0.3, "", "Carried forward", "", "", "500.00")});
    auto page2 = pageOf({rowAt(0.2, "03/01/2024", "Tea", "1.00", "", "95.50"),
                         rowAt(0.3, "", "Closing balance", "", "", "800.00")},
                        1);
    // A line that names the closing balance wins over a carried-forward figure. The carried figure
    // is used only when no such line exists, as with the first page alone.
    EXPECT_EQ(extractWithTemplate({page1, page2}, t, std::nullopt)->summary.closingBalance, 800.0);
    EXPECT_EQ(extractWithTemplate({page1}, t, std::nullopt)->summary.closingBalance, 500.0);
}

TEST(TemplateDriver, SectionsTotalsAndExcludedInterest) {
    // There is a single amount column, so the section a row stands in decides whether its amount
    // is a credit or a debit. The signature is emptied because this page prints no header line.
    auto t = readerTemplate();
    t.columns = {{ColumnRole::date, "Date", {0.05, 0.2}, {}},
                 {ColumnRole::description, "Description", {0.2, 0.55}, {}},
                 {ColumnRole::amount, "Amount", {0.55, 0.98}, {}}};
    t.matching.headerSignature = {};
    TemplateSectionConfig payments;
    payments.name = "payments";
    payments.headingKeywords = {"payments"};
    payments.amountRole = ColumnRole::credit;
    payments.totalLabels = std::vector<std::string>{"total payments"};
    TemplateSectionConfig charges;
    charges.name = "charges";
    // A heading must contain all the keywords. "Interest charged" lacks "charges" and leaves the
    // payments section open; "Interest and charges" has both and starts the next one.
    charges.headingKeywords = {"interest", "charges"};
    charges.amountRole = ColumnRole::debit;
    // The fee is printed as a plain 12.34. This override makes an unsigned amount in the section a
    // debit, hence -12.34 below.
    charges.signOverride = NumberSignConvention::creditNegative;
    charges.totalLabels = std::vector<std::string>{"total charges"};
    t.sections = std::vector<TemplateSectionConfig>{payments, charges};
    t.summary = TemplateSummaryConfig{};
    t.summary->interestTotalLabels = {"interest total"};
    const auto line = [](double y, std::string date, std::string description, std::string amount) {
        std::vector<TextFragment> l;
        if (!date.empty())
            l.push_back(fragment(date, 0.06, y, 0.1));
        l.push_back(fragment(description, 0.21, y, 0.2));
        if (!amount.empty())
            l.push_back(fragment(amount, 0.8, y, 0.08));
        return l;
    };
    const auto reading = extractWithTemplate(
        {pageOf({line(0.15, "", "Payments", ""), line(0.17, "02/01/2024", "Thank you", "40.00"),
                 line(0.19, "03/01/2024", "Thank you", "60.01"),
                 line(0.21, "", "Total payments", "100.00"),
                 line(0.23, "", "Interest charged", ""), // not the heading: one word missing
                 line(0.25, "", "Interest and charges", ""),
                 line(0.27, "04/01/2024", "Fee", "12.34"),
                 line(0.29, "", "Subtotal charges", "12.34"),
                 line(0.31, "", "Interest on purchases", "2.00")})},
        t, std::nullopt);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->summary.transactions.size(), 3u);
    // The names run parallel to the transactions, one for each, so the two lists must stay the
    // same length.
    EXPECT_EQ(reading->transactionSectionNames,
              (std::vector<std::string>{"payments", "payments", "charges"}));
    // The index is that of the first transaction after the change of section. The start of the
    // first section, index 0, is not recorded.
    EXPECT_EQ(reading->sectionStartIndices, std::set<int>{2});
    EXPECT_EQ(reading->summary.transactions[2].amount, -12.34);
    ASSERT_EQ(reading->sectionTotalChecks.size(), 2u);
    EXPECT_EQ(reading->sectionTotalChecks[0].sectionName, "payments");
    EXPECT_FALSE(reading->sectionTotalChecks[0].matches); // 100.01 against 100.00
    // The printed line says "Subtotal charges", and the label is found inside it. The check
    // reports the configured label, not the printed text.
    EXPECT_EQ(reading->sectionTotalChecks[1],
              (SectionTotalCheck{"charges", "total charges", 12.34, 12.34, true}));
    // The interest line has an amount but no date. It goes into this sum and not into the
    // transactions, which is why only three are counted above.
    EXPECT_NEAR(reading->excludedInterestSum, 2.0, 1e-9);
    EXPECT_EQ(reading->tables.size(), 2u); // a different amount role closes the table
}

TEST(TemplateDriver, PeriodThatDoesNotFitDropsItsYears) {
    auto t = readerTemplate();
    // The rows print no year, so it has to come from the period in the header line at 0.02, which
    // is above the row band.
    t.dateConfig = TemplateDateConfig("dd/MM", std::nullopt, false, std::nullopt, false);
    auto header = fragment("Statement period 01/01/2024 to 31/01/2024", 0.05, 0.02, 0.6);
    const auto reading = extractWithTemplate(
        {pageOf({{header}, rowAt(0.2, "02/06", "Coffee", "3.50", "", "96.50")})}, t, std::nullopt);
    ASSERT_TRUE(reading);
    // 2 June lies outside a January period, so the period is not trusted for the year, and the row
    // keeps its printed text instead of becoming 2024-06-02.
    EXPECT_EQ(reading->summary.transactions[0].date, "02/06");
    EXPECT_FALSE(reading->summary.transactions[0].dateYearInferred);
    const auto fits = extractWithTemplate(
        {pageOf({{header}, rowAt(0.2, "02/01", "Coffee", "3.50", "", "96.50")})}, t, std::nullopt);
    // With the same header, 2 January lies inside the period and takes its year.
    EXPECT_EQ(fits->summary.transactions[0].date, "2024-01-02");
}

TEST(TemplateDriver, NothingToRead) {
    EXPECT_FALSE(extractWithTemplate({}, readerTemplate(), std::nullopt));
    // A page with nothing but its header line yields no reading at all, not an empty one, so a
    // caller can tell that the template found no transactions.
    EXPECT_FALSE(extractWithTemplate({pageOf({headerLine(0.15)})}, readerTemplate(), std::nullopt));
}

} // namespace
} // namespace vx
