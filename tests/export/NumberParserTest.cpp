/*
 * Runs NumberParser over two tables of cases. The first gives detectStyle a list of texts and
 * expects the decimal mark they vote for, or unknown when the votes do not settle it. The second
 * gives parse one text and a style and expects either a normalised number or no value. The two
 * belong together because the same text can mean different numbers: "1.234" is 1.234 with a
 * decimal dot, 1234 with a decimal comma, and refused when the style is unknown.
 */
#include "export/NumberParser.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using NumberParser::Parsed;
using NumberParser::Style;

struct StyleCase {
    // Becomes part of the test name, so it must be unique in its table and made of letters, digits
    // or underscores.
    const char* name;
    std::vector<std::string> texts;
    Style expected;
};

// Votes are counted per text. Four to one settles the style, three to one leaves it unknown.
// "1.234" could be a group or three decimals and does not vote, but the two groups in "1.234.567"
// can only be grouping, so they vote for the comma. In "12,345.6" the mark that comes last is the
// decimal one.
const StyleCase kStyleCases[] = {
    {"DotVotesOnly", {"1,234.56", "12.50", "7"}, Style::dotDecimal},
    {"CommaVotesOnly", {"1.234,56", "12,50"}, Style::commaDecimal},
    {"FourToOneForDot", {"1.10", "2.20", "3.30", "4.40", "5,50"}, Style::dotDecimal},
    {"ThreeToOneUndecided", {"1.10", "2.20", "3.30", "5,50"}, Style::unknown},
    {"FourToOneForComma", {"1,10", "2,20", "3,30", "4,40", "5.50"}, Style::commaDecimal},
    {"Empty", {}, Style::unknown},
    {"NoDigits", {"Date", "Groceries"}, Style::unknown},
    {"OtherCharactersIgnored", {"EUR 1.234,56"}, Style::commaDecimal},
    {"DateVotesNeither", {"12.03.2024"}, Style::unknown},
    {"OneDotGroupVotesNeither", {"1.234"}, Style::unknown},
    {"TwoDotGroupsVoteComma", {"1.234.567"}, Style::commaDecimal},
    {"CommaThenDotVotesDot", {"12,345.6"}, Style::dotDecimal},
};

class StyleDetection : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleDetection, VotesOnTheDecimalMark) {
    EXPECT_EQ(NumberParser::detectStyle(GetParam().texts), GetParam().expected);
}

// The generator names each test after its case; without it they would be told apart by index only.
INSTANTIATE_TEST_SUITE_P(Texts, StyleDetection, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ParseCase {
    const char* name;
    std::string text;
    Style style;
    // No value means that the text must be refused, so that it is not read as a wrong number.
    std::optional<Parsed> expected;
};

// In these rows the second member of Parsed follows the printed form: 3 for grouped with two
// decimals, 4 for two decimals without groups, 2 for other grouped numbers, 0 for the rest. The
// text loses its groups but keeps its decimals, so "12,50" gives "12.50". Parentheses and a minus
// inside them make one negative sign, not two. The limit is 15 digits over both sides of the mark:
// 13 and 2 pass, 14 and 2 do not. Spaces, tabs and no-break spaces are trimmed at the ends, but a
// line feed is refused.
const ParseCase kParseCases[] = {
    // dot decimal
    {"DotGroupedTwoDecimals", "1,234.56", Style::dotDecimal, Parsed{"1234.56", 3}},
    {"DotPlainTwoDecimals", "1234.56", Style::dotDecimal, Parsed{"1234.56", 4}},
    {"DotGroupedInteger", "1,234", Style::dotDecimal, Parsed{"1234", 2}},
    {"DotPlainInteger", "1234", Style::dotDecimal, Parsed{"1234", 0}},
    {"DotOneDecimal", "1.5", Style::dotDecimal, Parsed{"1.5", 0}},
    {"DotThreeDecimals", "1.234", Style::dotDecimal, Parsed{"1.234", 0}},
    {"DotRefusesCommaDecimal", "1,5", Style::dotDecimal, std::nullopt},
    {"DotGroupedOneDecimal", "12,345.6", Style::dotDecimal, Parsed{"12345.6", 2}},
    {"DotBadGrouping", "12,34.56", Style::dotDecimal, std::nullopt},
    // comma decimal
    {"CommaGroupedTwoDecimals", "1.234,56", Style::commaDecimal, Parsed{"1234.56", 3}},
    {"CommaOneDecimal", "1234,5", Style::commaDecimal, Parsed{"1234.5", 0}},
    {"CommaGroupedInteger", "1.234", Style::commaDecimal, Parsed{"1234", 2}},
    {"CommaTwoDecimals", "12,50", Style::commaDecimal, Parsed{"12.50", 4}},
    {"CommaRefusesDotDecimal", "1.5", Style::commaDecimal, std::nullopt},
    // unknown
    {"UnknownGroupedInteger", "1,234", Style::unknown, Parsed{"1234", 2}},
    {"UnknownTwoDecimals", "1.50", Style::unknown, Parsed{"1.50", 4}},
    {"UnknownRefusesThreeDecimals", "1.234", Style::unknown, std::nullopt},
    {"UnknownRefusesCommaDecimal", "1234,56", Style::unknown, std::nullopt},
    // signs
    {"Parentheses", "(12.50)", Style::dotDecimal, Parsed{"-12.50", 4}},
    {"HyphenMinus", "-12.50", Style::dotDecimal, Parsed{"-12.50", 4}},
    {"MinusSign", "\u221212.50", Style::dotDecimal, Parsed{"-12.50", 4}},
    {"MinusInsideParentheses", "(-12.50)", Style::dotDecimal, Parsed{"-12.50", 4}},
    {"GroupedInParentheses", "(1,234.50)", Style::dotDecimal, Parsed{"-1234.50", 3}},
    {"MinusOutsideParentheses", "-(12.50)", Style::dotDecimal, std::nullopt},
    {"Plus", "+12.50", Style::dotDecimal, std::nullopt},
    {"TrailingMinus", "12.50-", Style::dotDecimal, std::nullopt},
    {"CreditMark", "12.50 CR", Style::dotDecimal, std::nullopt},
    {"TwoMinuses", "--12.50", Style::dotDecimal, std::nullopt},
    {"Currency", "$12.50", Style::dotDecimal, std::nullopt},
    {"Percent", "12.50%", Style::dotDecimal, std::nullopt},
    // leading zeros
    {"ZeroPointSomething", "0.75", Style::dotDecimal, Parsed{"0.75", 4}},
    {"LeadingZeros", "007", Style::dotDecimal, std::nullopt},
    {"DoubleZero", "00", Style::dotDecimal, std::nullopt},
    {"Zero", "0", Style::dotDecimal, Parsed{"0", 0}},
    // white space
    {"SurroundingSpaces", "  12.50\t", Style::dotDecimal, Parsed{"12.50", 4}},
    {"NoBreakSpaceTrimmed", "\u00A012.50", Style::dotDecimal, Parsed{"12.50", 4}},
    {"InnerSpace", "1 234", Style::dotDecimal, std::nullopt},
    {"TrailingLineFeed", "12.50\n", Style::dotDecimal, std::nullopt},
    // digits
    {"FifteenDigits", "123456789012345", Style::dotDecimal, Parsed{"123456789012345", 0}},
    {"SixteenDigits", "1234567890123456", Style::dotDecimal, std::nullopt},
    {"FifteenGroupedDigits", "1,234,567,890,123.45", Style::dotDecimal,
     Parsed{"1234567890123.45", 3}},
    {"SixteenWithDecimals", "12345678901234.56", Style::dotDecimal, std::nullopt},
    {"ArabicIndicDigits", "\u0661\u0662", Style::dotDecimal, std::nullopt},
    {"FullwidthDigits", "\uFF11\uFF12", Style::dotDecimal, std::nullopt},
    // degenerate
    {"Empty", "", Style::dotDecimal, std::nullopt},
    {"LoneMinus", "-", Style::dotDecimal, std::nullopt},
    {"EmptyParentheses", "()", Style::dotDecimal, std::nullopt},
    {"LeadingPoint", ".5", Style::dotDecimal, std::nullopt},
    {"TrailingPoint", "5.", Style::dotDecimal, std::nullopt},
    {"TwoPoints", "1.2.3", Style::dotDecimal, std::nullopt},
};

class Parsing : public ::testing::TestWithParam<ParseCase> {};

// Compares whole optionals, so a refused text and a wrong number both show up as a plain mismatch.
TEST_P(Parsing, ReadsOnlySafeNumbers) {
    EXPECT_EQ(NumberParser::parse(GetParam().text, GetParam().style), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Parsing, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
