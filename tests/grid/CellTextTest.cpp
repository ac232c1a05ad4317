/*
 * Checks how printed cell texts are understood, from single amounts up to the header row of a
 * table. Long case tables drive parameterized tests for parseAmount and for the amount, date and
 * time shapes in CellText; smaller tests cover value kinds, numeric cells and applyHeaderRules.
 * Rules that can be switched off are run inside RuleSwitch::withRulesOff, which takes the code to
 * run without them. The date matcher is also compared with a regular expression over thousands of
 * drawn texts.
 */
#include "grid/CellText.h"
#include "core/AmountParser.h"
#include "grid/HeaderRules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "support/DrawnTexts.h"

namespace vx {
namespace {

using AmountParser::parseAmount;
using AmountParser::usesDotThousands;

// One text with the reading it must get. dotThousands is what the caller knows about the column,
// and an expected nullopt means the text must be refused. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct AmountCase {
    std::string_view name;
    std::string text;
    bool dotThousands;
    std::optional<double> expected;
};

// The flag settles "1.234": 1.234 by default, 1234 in a dot-thousands column. Where the marks
// decide by themselves it is not needed, as in "1.234,56". Commas that group make a dot before
// three digits a group mark too, so "12,345.678" is 12345678. Negative markers multiply, so "-(5)"
// is 5. A closing soft hyphen is a minus after two decimals, but "12.500" or a sign in front makes
// the text invalid. "OD" needs a space before it, while "DR" does not. 32 characters are still
// read, 33 are not.
const AmountCase kAmountCases[] = {
    {"CommaThousands", "1,234.56", false, 1234.56},
    {"DotThousandsCommaDecimals", "1.234,56", false, 1234.56},
    {"SpaceThousands", "1 234,56", false, 1234.56},
    {"ApostropheThousands", "1'234.56", false, 1234.56},
    {"NoBreakSpaceThousands", "1\u00A0234,56", false, 1234.56},
    {"IndianGrouping", "12,34,567.89", false, 1234567.89},
    {"CommaThreeDigitsGroups", "1,234", false, 1234},
    {"CommaDecimal", "1,5", false, 1.5},
    {"DotThreeDigitsIsDecimal", "1.234", false, 1.234},
    {"DotThreeDigitsInDotThousandsColumn", "1.234", true, 1234},
    {"DotAfterCommaGroups", "12,345.678", false, 12345678},
    {"RepeatedDecimalComma", "1,234,56", false, std::nullopt},
    {"RepeatedDecimalDot", "1.234.56", false, std::nullopt},
    {"FourDigitsAfterDot", "1.2345", false, std::nullopt},
    {"FourDigitGroup", "1234,567", false, std::nullopt},
    {"BadIndianGroups", "100,00,000", false, std::nullopt},
    {"LeadingDot", ".50", false, std::nullopt},
    {"LetterInside", "12a4", false, std::nullopt},
    {"Empty", "", false, std::nullopt},
    {"ThirtyThreeCharacters", std::string(33, '1'), false, std::nullopt},
    {"ThirtyTwoCharacters", std::string(32, '1'), false, 11111111111111111111111111111111.0},
    {"Parentheses", "(1,234.56)", false, -1234.56},
    {"LeadingMinus", "-1,234.56", false, -1234.56},
    {"TrailingMinus", "1,234.56-", false, -1234.56},
    {"DebitSuffix", "1,234.56 DR", false, -1234.56},
    {"LowerCaseDebitSuffix", "1,234.56dr", false, -1234.56},
    {"MinusSignBefore", "\u22121,234.56", false, -1234.56},
    {"MinusSignAfter", "1,234.56\u2212", false, -1234.56},
    {"Plus", "+1,234.56", false, 1234.56},
    {"CreditSuffix", "1,234.56 CR", false, 1234.56},
    {"OverdrawnSuffix", "1,234.56 OD", false, -1234.56},
    {"OverdrawnGlued", "1,234.56OD", false, std::nullopt},
    {"TwoMarkersCancel", "-(5)", false, 5},
    {"ParenthesesAndDebit", "(5) DR", false, 5},
    {"Dollar", "$1,234.56", false, 1234.56},
    {"CurrencyCode", "USD 1,234.56", false, 1234.56},
    {"EuroAfter", "1,234.56 €", false, 1234.56},
    {"Rupees", "Rs. 1,234.56", false, 1234.56},
    {"LowerCaseCode", "usd 12.00", false, 12},
    {"MinusInsideEuro", "€ -12.50", false, -12.5},
    {"MinusOutsideDollar", "-$12.50", false, -12.5},
    {"DollarInParentheses", "($12.50)", false, -12.5},
    {"SoftHyphen", "12.50\u00AD", false, -12.5},
    {"SoftHyphenAfterSign", "-12.50\u00AD", false, std::nullopt},
    {"SoftHyphenWithoutCents", "12.500\u00AD", false, std::nullopt},
    {"OtherScriptDigits", "١٢٣", false, std::nullopt},
};

class ParseAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ParseAmount, ReadsPrintedAmounts) {
    const auto& c = GetParam();
    const auto value = parseAmount(c.text, c.dotThousands);
    // The assertion ends the case when one side has a value and the other has none, so the
    // expected value is not dereferenced while empty.
    ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
    if (value) {
        EXPECT_DOUBLE_EQ(*value, *c.expected) << c.text;
    }
}

// The case name replaces the running index, so a failure reads as
// ParseAmount.ReadsPrintedAmounts/CommaThousands and can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(AmountParser, ParseAmount, ::testing::ValuesIn(kAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AmountParser, RuleSwitchesTurnOffOverdrawnAndSoftHyphen) {
    // The rules are off while the lambda runs; the check after it gets the opposite answer for the
    // same texts, which shows that they are back on.
    RuleSwitch::withRulesOff({Rule::odSuffix, Rule::softHyphenAmount}, [] {
        EXPECT_FALSE(parseAmount("1,234.56 OD", false));
        EXPECT_FALSE(parseAmount("12.50\u00AD", false));
        // The soft hyphen no longer counts as a dot-decimal marker either.
        EXPECT_TRUE(usesDotThousands({"1.234.567", "12.50\u00AD"}));
    });
    EXPECT_FALSE(usesDotThousands({"1.234.567", "12.50\u00AD"}));
}

TEST(AmountParser, UsesDotThousandsStopsAtTheFirstDotDecimal) {
    // Two dots with groups of three, or a comma after a dotted group, are evidence for dot
    // thousands. Texts without a dot say nothing either way.
    EXPECT_TRUE(usesDotThousands({"1.234.567", "2.000,00"}));
    EXPECT_TRUE(usesDotThousands({"no dot", "1.234,50"}));
    // A single "12.50" shows that the dot is the decimal mark, and it outweighs "1.234.567"
    // whether it comes after or before it.
    EXPECT_FALSE(usesDotThousands({"1.234.567", "12.50"}));
    EXPECT_FALSE(usesDotThousands({"12.50 CR", "1.234.567"}));
    EXPECT_FALSE(usesDotThousands({"1,234.56"}));
    // "1.234" may be 1234 or a decimal with three places, so by itself it is not enough; an empty
    // column gives false as well.
    EXPECT_FALSE(usesDotThousands({"1.234"}));
    EXPECT_FALSE(usesDotThousands({}));
}

// The answers of the three shape tests for one text. No case expects more than one of them to be
// true, and a text with none is plain text.
struct ShapeCase {
    std::string_view name;
    std::string text;
    bool amount;
    bool date;
    bool time;
};

// Near neighbours that must fall on different sides. "12.05" is an amount but "12.05.24" a date;
// "19.01." is a date but "19.13." an amount, as there is no month 13. "02 / 06" is no date, while
// the same spacing with a year is. A date followed by one space and a time counts as a time and
// not as a date. The amount shape is not the same as what parseAmount reads: "usd 100" is refused
// here although parseAmount accepts "usd 12.00". A number of 29 digits passes and one of 30 does
// not.
const ShapeCase kShapeCases[] = {
    {"CommaAmount", "1,234.56", true, false, false},
    {"BracketedAmount", "(1,234.56)", true, false, false},
    {"SpaceGroupedAmount", "1 234,56", true, false, false},
    {"ApostropheAmount", "1'234.50", true, false, false},
    {"CreditAmount", "1,234.56 CR", true, false, false},
    {"GluedCreditAmount", "1,234.56CR", true, false, false},
    {"PointedDebitAmount", "123.45 Dr.", true, false, false},
    {"PointedCreditAmount", "1,234.56 CR.", true, false, false},
    {"TrailingMinusAmount", "250-", true, false, false},
    {"MinusSignAmount", "\u221245.00", true, false, false},
    {"CodeAmount", "USD 1,000", true, false, false},
    {"RupeeAmount", "Rs.500", true, false, false},
    {"EuroAmount", "€ 12", true, false, false},
    {"LowerCaseCode", "usd 100", false, false, false},
    {"SlashDate", "12/05/2024", false, true, false},
    {"DashDate", "12-05-24", false, true, false},
    {"IsoDate", "2024-05-12", false, true, false},
    {"NamedMonthDate", "12 May 2024", false, true, false},
    {"DayMonthName", "12-MAY", false, true, false},
    {"MonthFirstDate", "May 12, 2024", false, true, false},
    {"DayDotMonthIsAmount", "12.05", true, false, false},
    {"DottedDate", "12.05.24", false, true, false},
    {"DayPointMonthPoint", "19.01.", false, true, false},
    {"NoMonthThirteenPoint", "19.13.", true, false, false},
    {"GluedDayMonth", "12mar-2024", false, true, false},
    {"TwelveCharacterDate", "May 12, 2024", false, true, false},
    {"ThirteenCharacterDate", "May 12,  2024", false, false, false},
    {"OtherScriptDigitsDate", "\u0661\u0662/\u0660\u0663/\u0662\u0660\u0662\u0664", false, true,
     false},
    {"WideDigitsDate", "\uFF11\uFF12-\uFF10\uFF15-\uFF12\uFF14", false, true, false},
    {"LongestMonthNameDate", "Sep 30, 2024", false, true, false},
    {"MonthWithoutDigits", "Sep", false, false, false},
    {"FourDigitsThenDash", "2024-5-12", false, false, false},
    {"DayGluedToMonth", "1mar/24", false, true, false},
    {"SpaceAfterTwoDigits", "12 May", false, true, false},
    {"Word", "abc", false, false, false},
    {"LoneMinus", "-", false, false, false},
    {"Empty", "", false, false, false},
    {"ThirtyCharacterNumber", std::string(30, '1'), false, false, false},
    {"TwentyNineCharacterNumber", std::string(29, '1'), true, false, false},
    {"CreditThenMinus", "1,234.56 CR-", false, false, false},
    {"TrailingPlusAmount", "1.234,56+", true, false, false},
    {"DebitLetterAmount", "100,95 S", true, false, false},
    {"CreditLetterAmount", "3.612,70 H", true, false, false},
    {"LetterAfterWholeNumber", "12 H", false, false, false},
    {"ShortTime", "9:05", false, false, true},
    {"SecondsTime", "09:05:33", false, false, true},
    {"MorningTime", "10:30 am", false, false, true},
    {"GluedEveningTime", "10:30PM", false, false, true},
    {"DateAndTime", "12/05/2024 10:30", false, false, true},
    {"DateTwoSpacesTime", "12/05/2024  10:30", false, false, false},
    {"DayDotMonthAndTime", "12.05 10:30", false, false, false},
    {"DottedTime", "10.30", true, false, false},
    {"PostingDateMark", "02/15/25*", false, true, false},
    {"MarkAfterAWord", "Total*", false, false, false},
    {"MarkAfterAnAmount", "19,246.01*", false, false, false},
    // Grouping marks and currency of other countries.
    {"RightQuoteAmount", "12\u2019345.60", true, false, false},
    {"NarrowSpaceEuroAmount", "12\u202F345,60\u202F€", true, false, false},
    {"SwissCodeAmount", "CHF 1'234.50", true, false, false},
    {"CodeThenMinusAmount", "CHF -12.50", true, false, false},
    {"RealSignAmount", "R$ 1.234,56", true, false, false},
    {"CodeAfterAmount", "1.234,56 EUR", true, false, false},
    // Spaced separators and month names of other languages.
    {"SpacedSlashDate", "05 / 11 / 2024", false, true, false},
    {"SpacedPointDate", "05 . 11 . 2024", false, true, false},
    {"SpacedInstalmentCount", "02 / 06", false, false, false},
    {"FrenchMonthDate", "02 janv.", false, true, false},
    {"GermanMonthDate", "02. März", false, true, false},
    {"GermanMonthDateWithYear", "16. Dez. 2025", false, true, false},
    {"CountOfItems", "2 items", false, false, false},
};

class CellShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CellShapes, AreToldApart) {
    const auto& c = GetParam();
    // All three questions are asked of each text, so a widened pattern that starts to claim
    // another shape's texts fails here.
    EXPECT_EQ(CellText::isAmountText(c.text), c.amount) << c.text;
    EXPECT_EQ(CellText::isDateLikeText(c.text), c.date) << c.text;
    EXPECT_EQ(CellText::isTimeText(c.text), c.time) << c.text;
}

INSTANTIATE_TEST_SUITE_P(CellText, CellShapes, ::testing::ValuesIn(kShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellText, GluedDayMonthFollowsItsRule) {
    // The switch governs just the form without a separator after the day; "12 Mar 2024" remains a
    // date.
    RuleSwitch::withRulesOff({Rule::gluedDayMonth}, [] {
        EXPECT_FALSE(CellText::isDateLikeText("12mar-2024"));
        EXPECT_TRUE(CellText::isDateLikeText("12 Mar 2024"));
    });
}

// The date forms as one pattern, read with the rule on and off.
bool matchesDatePattern(const std::string& text, bool gluedDayMonth) {
    // The alternatives are: day and month with points and real ranges, day and month with an
    // optional year, ISO, day before a three-letter word, day glued to a month name, and month
    // first. The glued form demands a real English month and a year, since "12abc" would otherwise
    // match; the spaced form takes any three ASCII letters, so "12 abc" matches.
    static const text::Regex withGlued(
        R"(^((0[1-9]|[12]\d|3[01])\.(0[1-9]|1[0-2])\.|\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-][A-Za-z]{3}([ \-]\d{2,4})?|\d{1,2}(?i:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[ \-/]\d{2,4}|[A-Za-z]{3} \d{1,2}(, \d{4})?)$)");
    // The same pattern without the glued alternative. A change to one of the other forms has to be
    // made in both patterns, or the two rounds of the test disagree.
    static const text::Regex withoutGlued(
        R"(^((0[1-9]|[12]\d|3[01])\.(0[1-9]|1[0-2])\.|\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-][A-Za-z]{3}([ \-]\d{2,4})?|[A-Za-z]{3} \d{1,2}(, \d{4})?)$)");
    return (gluedDayMonth ? withGlued : withoutGlued).matches(text);
}

// Date forms and texts near them, read by the pattern and without it: each
// part drawn from a few choices, the same way on every run.
TEST(CellText, DateFormsAgreeWithTheirPattern) {
    // Chosen by hand to sit at the edges: a month of one digit in an ISO date, a third day digit,
    // a trailing separator, a missing space after the comma, a digit or letter outside ASCII, and
    // a line break at the end.
    std::vector<std::string> texts{"12/05",        "1.5.2024",  "2024-05-12", "12 May",
                                   "12-may-2024",  "12MAY 24",  "12sep/2024", "May 12",
                                   "May 12, 2024", "2024-5-12", "123/05",     "12/05/",
                                   "May 12,2024",  "12 Mayo",   "\u0661/05",  "12 Ma\u00ED",
                                   "12.05",        "",          " ",          "12/05\n"};
    // A text takes one choice from each list in order: "12", "-", "Dec", "-", "24" and "" give
    // "12-Dec-24", while "12", "", "may", "-", "2024" and "" give the glued "12may-2024". The
    // empty choice is repeated in the last list so that fewer texts are spoiled by a tail.
    const std::vector<std::vector<std::string>> parts{
        {"", "1", "12", "123", "2024", "Jan", "xYz", "\u0663"},
        {"", "/", ".", "-", " ", "\u00A0"},
        {"", "5", "05", "005", "Dec", "DEC", "may", "abc", "ab"},
        {"", "/", ".", "-", " ", ", "},
        {"", "24", "2024", "20245", "7"},
        {"", "", "", "x", "\n"}};
    // Drawn once before the loop, so both rounds judge the same texts and differ in the rule
    // alone.
    const auto drawn = testing::drawnTexts(parts, 12000);
    texts.insert(texts.end(), drawn.begin(), drawn.end());
    for (const bool glued : {true, false}) {
        std::size_t dates = 0;
        const auto check = [&] {
            for (const std::string& text : texts) {
                const bool expected = matchesDatePattern(text, glued);
                dates += expected ? 1 : 0;
                // A failed assertion returns from the lambda, not from the test, so this round
                // stops at its first disagreement and the loop still goes on.
                ASSERT_EQ(CellText::hasDateForm(text), expected) << '"' << text << '"';
            }
        };
        // The first round relies on the rule being on by default; the second runs the same lambda
        // with it off.
        if (glued)
            check();
        else
            RuleSwitch::withRulesOff({Rule::gluedDayMonth}, check);
        // Enough of the drawn texts are dates to test both answers.
        EXPECT_GT(dates, 150U);
    }
}

TEST(CellText, PostingDateMarkFollowsItsRule) {
    // The mark is dropped together with the outer spaces, but just after a date: the star of
    // "AUTOPAY*" belongs to the text.
    EXPECT_EQ(CellText::withoutPostingDateMark(" 02/15/25* "), "02/15/25");
    EXPECT_EQ(CellText::withoutPostingDateMark("AUTOPAY*"), "AUTOPAY*");
    // With the rule off the star is an ordinary character, so the text is no date and comes back
    // whole.
    RuleSwitch::withRulesOff({Rule::postingDateMark}, [] {
        EXPECT_FALSE(CellText::isDateLikeText("02/15/25*"));
        EXPECT_EQ(CellText::withoutPostingDateMark("02/15/25*"), "02/15/25*");
    });
}

TEST(CellText, ValueKinds) {
    using enum ValueKind;
    // A time counts as the date kind. A date followed by a figure is still a date, but followed by
    // a word it is text, and "12.05" is a number because the amount shape claims it.
    const std::pair<std::string, ValueKind> cases[] = {
        {"", empty},
        {"   ", empty},
        {"\t", empty},
        {"12/05/2024", date},
        {"10:30 am", date},
        {"01/02 1,234.00", date},
        {"01/02 Coffee", text},
        {"12.05", number},
        {"1,234.56", number},
        {"Coffee shop", text},
        // Not amount-shaped but readable by the amount reader: letters decide.
        {"12.50 usd", number},
        {"AUD 1,000.00", number},
        {"NZD 1,000.00 total", text},
    };
    for (const auto& [value, kind] : cases)
        EXPECT_EQ(CellText::valueKind(value), kind) << '"' << value << '"';
}

TEST(HeaderRules, NumericCellText) {
    // This test is looser than the amount shape: a percent sign, a fraction character, digits of
    // other scripts and outer white space are all accepted.
    for (const std::string value :
         {"1,234.56", "(12.00)", "-45", "12%", "€ 1.200,00", "1 234", "١٢٣", "½", " 7\t"})
        EXPECT_TRUE(HeaderRules::isNumericCellText(value)) << value;
    // Letters, a colon or a line break inside rule a text out, and so does having no digit, as
    // with "-" or "$".
    for (const std::string value : {"12.50 CR", "Total", "12:30", "", "   ", ".", "-", "$", "1\n2"})
        EXPECT_FALSE(HeaderRules::isNumericCellText(value)) << value;
}

// Builds a table from plain strings. An empty string becomes an empty cell; other texts get one
// fragment holding the same text, with its remaining fields left at their defaults.
ExtractedTable textTable(const std::vector<std::vector<std::string>>& texts) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& row : texts) {
        // The reference into rows is used up before the next emplace_back, which may move the
        // elements.
        auto& cells = rows.emplace_back();
        for (const auto& value : row)
            cells.push_back(value.empty() ? emptyCell()
                                          : Cell{value, {TextFragment{value, {}, {}, {}, {}}}});
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 0, false,
                              std::nullopt);
}

TEST(HeaderRules, HeaderRowOfLabelsOverFigures) {
    using HeaderRules::applyHeaderRules;
    // The result has three outcomes: 1 for a header row, 0 for none, and nullopt when the rules
    // cannot decide. Here two labels stand above three rows that contain figures.
    EXPECT_EQ(
        applyHeaderRules(textTable(
            {{"Date", "Amount"}, {"01/02", "12.00"}, {"02/02", "13.00"}, {"03/02", "14.00"}})),
        1);
    // The first row already begins with a date like the row below it, so the answer is a definite
    // 0.
    EXPECT_EQ(applyHeaderRules(textTable({{"01/02", "Coffee"}, {"02/02", "Tea"}})), 0);
    // A lone row has nothing below it to compare with, so it stays undecided even though it looks
    // like labels.
    EXPECT_EQ(applyHeaderRules(textTable({{"Date", "Amount"}})), std::nullopt);
    // Five cells need two labels (half of five, rounded down); three cells need two.
    EXPECT_EQ(applyHeaderRules(textTable({{"A", "B", "", "", ""}, {"1", "", "", "", ""}})), 1);
    EXPECT_EQ(applyHeaderRules(textTable({{"A", "", "", "", ""}, {"1", "", "", "", ""}})),
              std::nullopt);
    // Half of three rounded down would be 1, yet one label is refused: two is the least that
    // counts.
    EXPECT_EQ(applyHeaderRules(textTable({{"A", "", ""}, {"1", "", ""}})), std::nullopt);

    // With 11 rows, 6 numeric rows below the first are enough and 5 are not.
    std::vector<std::vector<std::string>> rows{{"Item", "Price"}};
    // The first six of the ten added rows get a price, which makes 6 of 11 rows numeric, just over
    // half.
    for (int i = 0; i < 10; ++i)
        rows.push_back({"thing", i < 6 ? "1.00" : "n/a"});
    EXPECT_EQ(applyHeaderRules(textTable(rows)), 1);
    // Row 6 is the last one with a price, because the header is row 0. Replacing it leaves 5 of
    // 11, under half, and the answer becomes undecided.
    rows[6][1] = "none";
    EXPECT_EQ(applyHeaderRules(textTable(rows)), std::nullopt);
}

} // namespace
} // namespace vx
