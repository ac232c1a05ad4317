/*
 * Pins down how printed money texts become numbers, mostly through tables of cases that each run
 * as a test of their own. The strict reader takes a text that is one amount and nothing else,
 * while the lenient one first drops marks and noise around a figure. Both need to be told whether
 * a lone dot groups thousands, and a separate judgement over a whole column's texts answers that.
 * Further tests cover scan misreadings, currency marks and several figures in one text. Where a
 * reading hangs on a switchable rule, it is often checked with that rule off too.
 */
#include "core/AmountParser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

using AmountParser::amountInText;
using AmountParser::parseAmount;
using AmountParser::usesDotThousands;

// Values are compared exactly: a printed amount must read as the double
// nearest to its decimal text, which is what the literal on the right is.
struct AmountCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only letters
    // and digits. The view points at a string literal, which outlives the tests.
    std::string_view name;
    std::string text;
    // Settles the one ambiguous shape, a single dot before three digits: "1.234" is 1.234 when
    // false and 1234 when true.
    bool dotThousands;
    // nullopt means that the text must be refused, which is not the same as zero: "0.00" expects
    // 0.0 and "" expects nullopt.
    std::optional<double> expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of AmountCase.
void PrintTo(const AmountCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << "\"";
}

// Three digits after a lone comma are a group ("1,234" is 1234), fewer are decimals ("1,5" is
// 1.5). After comma groups a dot with three digits is a group too, so "12,345.678" is 12345678.
// Two negative marks cancel: "-(5)" is 5. CR does not undo parentheses: "(1,234.56) CR" stays
// negative. Length is limited as well: 32 characters are read, and the same figure with a plus in
// front, 33 in all, is refused.
const AmountCase kAmountCases[] = {
    // Separators and grouping.
    {"WesternGrouping", "1,234.56", false, 1234.56},
    {"DotThousandsCommaDecimal", "1.234,56", false, 1234.56},
    {"SpaceGroupingCommaDecimal", "1 234,56", false, 1234.56},
    {"ApostropheGrouping", "1'234.56", false, 1234.56},
    {"NoBreakSpaceGrouping", "1\u00A0234,56", false, 1234.56},
    {"NarrowNoBreakSpaceGrouping", "1\u202F234.56", false, 1234.56},
    {"IndianGrouping", "12,34,567.89", false, 1234567.89},
    {"IndianLakh", "1,00,000", false, 100000},
    {"CommaGroupsThousands", "1,234", false, 1234},
    {"CommaDecimalOneDigit", "1,5", false, 1.5},
    {"DotBeforeThreeDigitsIsDecimal", "1.234", false, 1.234},
    {"DotBeforeThreeDigitsInDotThousandsColumn", "1.234", true, 1234},
    {"DotAfterCommaGroups", "12,345.678", false, 12345678},
    {"TwoDotGroups", "1.234.567", false, 1234567},
    {"NoSeparators", "1234567.89", false, 1234567.89},
    {"SurroundingWhitespaceAndNewlines", " \n 42.10 \t", false, 42.1},
    {"Zero", "0.00", false, 0.0},
    {"ThirtyTwoCharacters", "1,234,567,890,123,456,789,012.34", false, 1234567890123456789012.34},
    // Signs and suffixes.
    {"Parentheses", "(1,234.56)", false, -1234.56},
    {"LeadingHyphen", "-1,234.56", false, -1234.56},
    {"TrailingHyphen", "1,234.56-", false, -1234.56},
    {"LeadingMinusSign", "\u22121,234.56", false, -1234.56},
    {"TrailingMinusSign", "1,234.56\u2212", false, -1234.56},
    {"DebitSuffix", "1,234.56 DR", false, -1234.56},
    {"DebitSuffixLowerCaseGlued", "1,234.56dr", false, -1234.56},
    {"CreditSuffix", "1,234.56 CR", false, 1234.56},
    {"CreditSuffixMixedCase", "1,234.56 Cr", false, 1234.56},
    {"DebitSuffixWithPoint", "123.45 Dr.", false, -123.45},
    {"CreditSuffixWithPoint", "1,234.56 CR.", false, 1234.56},
    {"GluedDebitSuffixWithPoint", "12.00dr.", false, -12},
    {"SuffixWithTwoPoints", "12.00 Dr..", false, std::nullopt},
    {"LeadingPlus", "+1,234.56", false, 1234.56},
    {"OverdrawnSuffix", "1,234.56 OD", false, -1234.56},
    {"OverdrawnSuffixLowerCase", "1,234.56 od", false, -1234.56},
    {"OverdrawnSuffixWithoutSpace", "1,234.56OD", false, std::nullopt},
    {"MinusAndParenthesesCancel", "-(5)", false, 5},
    {"ParenthesesAndDebitCancel", "(5) DR", false, 5},
    {"ParenthesesAndCreditStayNegative", "(1,234.56) CR", false, -1234.56},
    // Currency codes and signs.
    {"DollarSign", "$1,234.56", false, 1234.56},
    {"CodeBefore", "USD 1,234.56", false, 1234.56},
    {"EuroAfter", "1,234.56 €", false, 1234.56},
    {"RupeesWithFullStop", "Rs. 1,234.56", false, 1234.56},
    {"RupeesLowerCase", "rs 500", false, 500},
    {"RupeeSignIndianGrouping", "₹12,34,567.00", false, 1234567},
    {"CodeAfterDotThousands", "1.234,56 EUR", false, 1234.56},
    {"DollarCode", "US$ 99.99", false, 99.99},
    {"HongKongDollar", "HK$1,000.00", false, 1000},
    {"YenSign", "¥1,000", false, 1000},
    {"CodeAndDebit", "INR 1,00,000.00 Dr", false, -100000},
    {"SignInsideEuro", "€ -12.50", false, -12.5},
    {"SignOutsideDollar", "-$12.50", false, -12.5},
    {"DollarInParentheses", "($12.50)", false, -12.5},
    // Soft hyphen printed as a minus sign.
    {"SoftHyphenAfterDecimal", "12.50\u00AD", false, -12.5},
    {"SoftHyphenAfterCommaDecimal", "12,50\u00AD", false, -12.5},
    {"SoftHyphenAfterSign", "-12.50\u00AD", false, std::nullopt},
    {"SoftHyphenAfterThreeDecimals", "12.500\u00AD", false, std::nullopt},
    {"SoftHyphenWithCredit", "12.50 CR\u00AD", false, std::nullopt},
    // Trailing signs of German statements: "-" and "+" after the amount, or the
    // letters S (debit) and H (credit) after a space.
    {"TrailingPlusCommaDecimal", "1.234,56+", false, 1234.56},
    {"TrailingPlus", "12.50+", false, 12.5},
    {"DebitLetter", "100,95 S", false, -100.95},
    {"CreditLetter", "3.612,70 H", false, 3612.7},
    {"DebitLetterLowerCase", "100,95 s", false, -100.95},
    {"LetterAfterWholeNumber", "12 H", false, std::nullopt},
    {"LetterGlued", "100,95S", false, std::nullopt},
    {"OtherLetter", "100,95 X", false, std::nullopt},
    {"OverdrawnLetter", "916.42 D", false, -916.42},
    {"OverdrawnLetterLowerCase", "1,916.42 d", false, -1916.42},
    {"OverdrawnLetterAfterWholeNumber", "916 D", false, std::nullopt},
    // Texts that are no amount.
    {"RepeatedCommaBeforeDecimal", "1,234,56", false, std::nullopt},
    {"RepeatedDotBeforeDecimal", "1.234.56", false, std::nullopt},
    {"FourDigitsAfterDot", "1.2345", false, std::nullopt},
    {"FourDigitsAfterComma", "1,0000", false, std::nullopt},
    {"FourDigitFirstGroup", "1234,567", false, std::nullopt},
    {"BrokenIndianGrouping", "100,00,000", false, std::nullopt},
    {"LeadingDecimal", ".50", false, std::nullopt},
    {"LetterInside", "12a4", false, std::nullopt},
    {"Empty", "", false, std::nullopt},
    {"Blank", " \n ", false, std::nullopt},
    {"ThirtyThreeCharacters", "+1,234,567,890,123,456,789,012.34", false, std::nullopt},
    {"SuffixOnly", "CR", false, std::nullopt},
    {"SignOnly", "-", false, std::nullopt},
    {"Date", "15/01/2024", false, std::nullopt},
    {"IsoDate", "2024-01-15", false, std::nullopt},
    {"Words", "Page 1", false, std::nullopt},
    {"LineBreakBeforeSuffix", "12.50\nDR", false, std::nullopt},
    {"SuperscriptDigits", "\u00B9\u00B2\u00B3", false, std::nullopt},
    {"VulgarFraction", "1\u00BD", false, std::nullopt},
    {"ArabicIndicDigits", "\u0661\u0662\u0663.\u0664\u0665", false, std::nullopt},
    {"FullWidthDigits", "\uFF11\uFF12.\uFF13\uFF14", false, std::nullopt},
    {"TwoDebitSuffixes", "12 DR DR", false, std::nullopt},
    // Thousands grouped with spaces or apostrophes, currency before or after.
    {"RightQuoteGrouping", "12\u2019345.60", false, 12345.6},
    {"RightQuoteGroupingWithCode", "CHF 1\u2019234.50", false, 1234.5},
    {"ApostropheGroupingWithCode", "CHF 12'345.60", false, 12345.6},
    {"RealSign", "R$ 1.234,56", false, 1234.56},
    {"RealCodeAfter", "1.234,56 BRL", false, 1234.56},
    {"NarrowSpaceBeforeEuro", "12\u202F345,60\u202F€", false, 12345.6},
    // Two space-grouped amounts side by side are no one amount: the decimal
    // places end the first.
    {"TwoSpaceGroupedAmounts", "12 345,60 1 234,00", false, std::nullopt},
};

// Empty fixture: it only ties the parameter type to the suite name.
class ParseAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(ParseAmount, ReadsThePrintedValue) {
    const AmountCase& c = GetParam();
    EXPECT_EQ(parseAmount(c.text, c.dotThousands), c.expected) << c.text;
}

// The prefix makes the suite "Amounts/ParseAmount", so these cases stay apart from the plain tests
// filed under ParseAmount. The lambda turns the case name into the last part of the test name.
INSTANTIATE_TEST_SUITE_P(Amounts, ParseAmount, ::testing::ValuesIn(kAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each rule is off only while its lambda runs. The second check in a block shows that a
// neighbouring form is still read, so the switch does not disable suffixes or signs as a whole.
TEST(ParseAmount, SwitchedOffRulesLeaveTheirSuffixesUnread) {
    RuleSwitch::withRulesOff({Rule::odSuffix}, [] {
        EXPECT_EQ(parseAmount("1,234.56 OD", false), std::nullopt);
        EXPECT_EQ(parseAmount("1,234.56 DR", false), -1234.56);
    });
    RuleSwitch::withRulesOff({Rule::softHyphenAmount}, [] {
        EXPECT_EQ(parseAmount("12.50\u00AD", false), std::nullopt);
        EXPECT_EQ(parseAmount("12.50-", false), -12.5);
    });
    RuleSwitch::withRulesOff({Rule::dSuffix},
                             [] { EXPECT_EQ(parseAmount("916.42 D", false), std::nullopt); });
    // The rule for S and H reaches amountInText as well, so the lenient reader does not bring back
    // what the strict one refuses.
    RuleSwitch::withRulesOff({Rule::shSuffix}, [] {
        EXPECT_EQ(parseAmount("100,95 S", false), std::nullopt);
        EXPECT_EQ(amountInText("3.612,70 H", false), std::nullopt);
    });
}

// Only a two-decimal amount with one more digit, a 5, reads as a debit letter
// misread; a lost decimal mark only where no mark is left.
TEST(ParseAmount, ScanMisreadLettersAndMarks) {
    using AmountParser::debitLetterReadAsFive;
    using AmountParser::lostDecimalMarkReading;
    // The result is text, not a number: the last digit is replaced by " S" and the rest stays as
    // printed, ready to be parsed as a debit.
    EXPECT_EQ(debitLetterReadAsFive("100,485", false), "100,48 S");
    EXPECT_EQ(debitLetterReadAsFive("1.234,56 5", true), "1.234,56 S");
    EXPECT_EQ(debitLetterReadAsFive("233.295", false), "233.29 S");
    // In turn: no extra digit, an extra digit other than 5, two extra digits, dot groups without
    // decimals, and a letter that is already there.
    for (const char* other : {"100,48", "100,486", "100,4855", "1.234.565", "100,48 S"})
        EXPECT_EQ(debitLetterReadAsFive(other, false), std::nullopt) << other;
    // The same text gave "233.29 S" above. In a column where dots group thousands, this dot is no
    // decimal mark, so no two-decimal amount stands before the 5.
    EXPECT_EQ(debitLetterReadAsFive("233.295", true), std::nullopt);
    // The dot in "1.93458" fits neither a group nor two decimals. The digits are joined to 193458
    // and the last two become cents, 1934.58; H keeps the value positive and S makes it negative.
    EXPECT_EQ(lostDecimalMarkReading("1.93458 H"), 1934.58);
    EXPECT_EQ(lostDecimalMarkReading("193458 S"), -1934.58);
    // The first and last texts still have their decimal comma, and the two between them carry no S
    // or H.
    for (const char* other : {"1.934,58 H", "1.934", "12", "L 141,33 H"})
        EXPECT_EQ(lostDecimalMarkReading(other), std::nullopt) << other;
    RuleSwitch::withRulesOff({Rule::shLetterDigit, Rule::lostDecimalMark}, [] {
        EXPECT_EQ(debitLetterReadAsFive("100,485", false), std::nullopt);
        EXPECT_EQ(lostDecimalMarkReading("1.93458 H"), std::nullopt);
    });
}

// Every cent from -100.00 to 100.00, and samples up to a million and beyond ten
// billion (every digit pattern of the cents occurs among them), written
// in each convention a statement uses, reads back as the nearest double to the
// printed decimal: no cent is lost or invented.
std::string grouped(std::int64_t units, char separator, bool indian) {
    // Builds the number from its last digit forward, since groups are counted from the right. The
    // argument must not be negative, as a minus sign would be counted like a digit; the caller
    // passes magnitudes.
    std::string digits = std::to_string(units);
    std::string result;
    int position = 0;
    int groupSize = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // The separator is written only once another digit follows, so 123 gets none in front.
        // With indian set, the first group has three digits and later ones two: 1234567 becomes
        // 12,34,567 and not 1,234,567.
        if (position == groupSize) {
            result.insert(result.begin(), separator);
            position = 0;
            if (indian)
                groupSize = 2;
        }
        result.insert(result.begin(), *it);
        ++position;
    }
    return result;
}

TEST(ParseAmount, EveryCentReadsBackExactly) {
    std::vector<std::int64_t> cents;
    for (std::int64_t c = -10000; c <= 10000; ++c)
        cents.push_back(c);
    // The step 7919 shares no factor with 100, so the last two digits run through all hundred
    // values instead of repeating a few.
    for (std::int64_t c = -100000000; c <= 100000000; c += 7919)
        cents.push_back(c);
    // Starts just below ten billion, at 9,999,999,999.90, and crosses it, so the digits before the
    // point grow from ten to eleven within the samples.
    for (std::int64_t c = 999999999990; c <= 1000000001010; c += 7)
        cents.push_back(c);
    for (const std::int64_t c : cents) {
        // Splitting the magnitude keeps the remainder positive. The sign has to come from c
        // itself: -5 cents has 0 units, and a sign taken from the units would be lost.
        const std::int64_t magnitude = std::llabs(c);
        const std::string units = std::to_string(magnitude / 100);
        // Pads the cents to two digits: 105 gives "1" and "05". Without the zero it would read as
        // 1.5.
        const std::string fraction =
            (magnitude % 100 < 10 ? "0" : "") + std::to_string(magnitude % 100);
        const std::string canonical = (c < 0 ? "-" : "") + units + "." + fraction;
        // The expected value comes from the standard library and not from the parser, so both
        // sides cannot share one mistake.
        const double expected = std::strtod(canonical.c_str(), nullptr);
        const bool negative = c < 0;
        const std::string western = grouped(magnitude / 100, ',', false) + "." + fraction;
        const std::string european = grouped(magnitude / 100, '.', false) + "," + fraction;
        // Written without a sign, which is why its check below negates the expected value for
        // negative cents.
        const std::string indian = grouped(magnitude / 100, ',', true) + "." + fraction;
        // For -123456 cents the forms are "(1,234.56)" here and "1.234,56 DR" on the next line.
        // Positive values get CR there, so both suffixes are exercised.
        const std::string signedWestern = negative ? "(" + western + ")" : western;
        const std::string suffixed = european + (negative ? " DR" : " CR");
        // ASSERT stops at the first mismatch; with tens of thousands of values one broken rule
        // would otherwise flood the output.
        ASSERT_EQ(parseAmount(canonical, false), expected) << canonical;
        ASSERT_EQ(parseAmount(signedWestern, false), expected) << signedWestern;
        ASSERT_EQ(parseAmount(suffixed, true), expected) << suffixed;
        ASSERT_EQ(parseAmount(indian, false), negative ? -expected : expected) << indian;
        // Checks the expected value itself against the cents it was made from. Rounding is needed
        // because the product can fall just short: 0.29 * 100 is slightly under 29.
        ASSERT_EQ(std::llround(expected * 100), c);
    }
}

struct DotThousandsCase {
    std::string_view name;
    // The texts of one column from top to bottom. Several cases put the deciding text first or
    // last to show that the order does not change the answer.
    std::vector<std::string> texts;
    bool expected;
};

void PrintTo(const DotThousandsCase& c, std::ostream* out) {
    *out << c.name;
}

// A dot used as decimal mark settles the answer as false, even next to "1.234.567". A comma before
// decimals speaks for dot thousands, also without a dot group above it. A single "1.234" could be
// either, so it decides nothing, and a column without evidence gives false.
const DotThousandsCase kDotThousandsCases[] = {
    {"DotGroupsThenCommaDecimal", {"1.234.567", "2.000,00"}, true},
    {"CommaDecimalAlone", {"2.000,00"}, true},
    {"DotDecimalStopsTheScan", {"1.234.567", "12.50"}, false},
    {"DotDecimalWithOneDigit", {"1.234.567", "12.5"}, false},
    {"DotDecimalWithSuffixFirst", {"12.50 CR", "1.234.567"}, false},
    {"DotDecimalWithTrailingDash", {"12.50-", "1.234.567"}, false},
    {"WesternColumn", {"1,234.56"}, false},
    {"SingleDotGroupDecidesNothing", {"1.234"}, false},
    {"TextsWithoutDotsSkipped", {"", "abc", "1 234", "1.234.567,89"}, true},
    {"CommaDecimalBeforeCurrency", {"1.234,56 €", "1.234 EUR"}, true},
    {"DotDecimalAfterCode", {"EUR 12.50", "1.234.567"}, false},
    {"EmptyList", {}, false},
};

class UsesDotThousands : public ::testing::TestWithParam<DotThousandsCase> {};

TEST_P(UsesDotThousands, JudgesTheColumn) {
    EXPECT_EQ(usesDotThousands(GetParam().texts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Columns, UsesDotThousands, ::testing::ValuesIn(kDotThousandsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the rule on, the first text is a dot decimal and rules dot thousands out. With it off, that
// text is no amount any more, and "1.234.567" alone is enough for true.
TEST(UsesDotThousands, SoftHyphenDecimalCountsOnlyWhileItsRuleIsOn) {
    const std::vector<std::string> column{"12.50\u00AD", "1.234.567"};
    EXPECT_FALSE(usesDotThousands(column));
    RuleSwitch::withRulesOff({Rule::softHyphenAmount},
                             [&] { EXPECT_TRUE(usesDotThousands(column)); });
}

// The lenient reader drops noise around one figure but not a second figure: "3/12" goes, "Ref 123"
// makes the text unreadable. Words are dropped only in capitals, so TOTAL passes and Balance does
// not. A dash set apart by a space is no sign: "1,234.56 -" is positive, while parseAmount reads
// "1,234.56-" as negative. Misread credit marks such as "0r" leave the amount positive.
const AmountCase kInTextCases[] = {
    {"CurrencyCodeDropped", "USD 1,234.56", false, 1234.56},
    {"CapitalisedWordDropped", "TOTAL 1,234.56 DR", false, -1234.56},
    {"MisreadCreditZeroR", "1,234.56 0r", false, 1234.56},
    {"MisreadCreditUpperOR", "1,234.56 OR", false, 1234.56},
    {"MisreadCreditCyrillic", "1,234.56 \u0421\u0433", false, 1234.56},
    {"MisreadCreditLatinCCyrillicG", "1,234.56 C\u0433", false, 1234.56},
    {"DebitWordKept", "1,234.56 Dr", false, -1234.56},
    {"LoneTrailingDash", "1,234.56 -", false, 1234.56},
    {"LoneTrailingMinusSign", "1,234.56 \u2212", false, 1234.56},
    {"InstalmentCount", "1,234.56 3/12", false, 1234.56},
    {"StraySlashBefore", "/1,234.56", false, 1234.56},
    {"StrayLetterBefore", "x1,234.56", false, 1234.56},
    {"SlashAfter", "1,234.56/", false, 1234.56},
    {"Asterisks", "**1,234.56**", false, 1234.56},
    {"FullWidthAsterisk", "1,234.56\uFF0A", false, 1234.56},
    {"Bars", "|1,234.56|", false, 1234.56},
    {"FootnoteMark", "1,234.56 \u2021", false, 1234.56},
    {"DotThousandsColumn", "EUR 1.234", true, 1234},
    {"ReferenceAfter", "1,234.56 Ref 123", false, std::nullopt},
    {"CreditLetterAlone", "1,234.56 C", false, std::nullopt},
    {"PercentAfter", "1,234.56 %", false, std::nullopt},
    {"TwoAmounts", "1,234.56 5,678.90", false, std::nullopt},
    {"TwoSpaceGroupedAmounts", "12 345,60 1 234,00", false, std::nullopt},
    {"DotThousandsBeforeCurrency", "1.234 €", true, 1234},
    {"WordBefore", "Balance 1,234.56", false, std::nullopt},
    {"DashAlone", "-", false, std::nullopt},
    {"Empty", "", false, std::nullopt},
};

// Only the mark and the space next to it go; separators and digits stay as printed. A text that is
// nothing but a code becomes empty. Lower-case "usd" and letters inside a word are left in place,
// and so are cut-off or invalid UTF-8 bytes, which must come back unchanged.
TEST(WithoutCurrencyMarks, LeavesTheFigureAlone) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"CHF 1'234.50", "1'234.50"},
        {"1 234,56 €", "1 234,56"},
        {"R$ 12,00", "12,00"},
        {"Rs.500", "500"},
        {"₹1,23,456.78", "1,23,456.78"},
        {"EUR", ""},
        {"usd 100", "usd 100"},
        {"PAYMENT", "PAYMENT"},
        {"£12.50", "12.50"},
        {"12.50 ¥", "12.50"},
        {"12,00 ₨", "12,00"},
        {"$ 12 USD", "12"},
        {"5 S$", "5"},
        {"12A", "12A"},
        {"12 \xE2\x82", "12 \xE2\x82"},
        {"\xFF 12 \xAC", "\xFF 12 \xAC"}};
    for (const auto& [text, figure] : cases)
        EXPECT_EQ(AmountParser::withoutCurrencyMarks(text), figure) << text;
}

// Figures of several words side by side are cut where each one's decimals end.
TEST(AmountsSideBySide, CutAfterEachFiguresDecimals) {
    using Amounts = std::vector<std::string>;
    // The same space groups digits and parts the figures, so only the end of the decimals, after
    // ",60", shows where to cut. parseAmount and amountInText both refuse this text as a whole.
    EXPECT_EQ(AmountParser::amountsSideBySide("12 345,60 1 234,00", false),
              (Amounts{"12 345,60", "1 234,00"}));
    // A currency code stays with its own figure, whether it stands before it as here or after it
    // as in the next check.
    EXPECT_EQ(AmountParser::amountsSideBySide("CHF 33.03 CHF 8'191.21", false),
              (Amounts{"CHF 33.03", "CHF 8'191.21"}));
    EXPECT_EQ(AmountParser::amountsSideBySide("33,03 EUR 8.191,21 EUR", true),
              (Amounts{"33,03 EUR", "8.191,21 EUR"}));
    EXPECT_EQ(AmountParser::amountsSideBySide("(12.50) 1,234.56", false),
              (Amounts{"(12.50)", "1,234.56"}));
    // One amount, an unended figure, and words are no amounts side by side.
    for (const std::string_view text : {"12 345,60", "12 345,60 1 234", "REF 12,50 1,00", ""})
        EXPECT_EQ(AmountParser::amountsSideBySide(text, false), std::nullopt) << text;
}

// Shares AmountCase with ParseAmount but is a suite of its own, so a name such as "Empty" may
// occur in both tables.
class AmountInText : public ::testing::TestWithParam<AmountCase> {};

TEST_P(AmountInText, FindsTheOneAmount) {
    const AmountCase& c = GetParam();
    EXPECT_EQ(amountInText(c.text, c.dotThousands), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, AmountInText, ::testing::ValuesIn(kInTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
