#include "core/StatementDate.h"

#include <algorithm>
#include <compare>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "core/ScannedDateText.h"
#include "platform/text/Regex.h"
#include "support/DrawnTexts.h"

namespace vx::StatementDate {

void PrintTo(const YMD& date, std::ostream* out) {
    *out << statementDateText(date);
}

void PrintTo(const Period& period, std::ostream* out) {
    *out << statementDateText(period.lower) << "..." << statementDateText(period.upper);
}

namespace {

constexpr YMD day(int year, int month, int dayOfMonth) {
    return YMD{year, month, dayOfMonth};
}

constexpr YMD yearless(int month, int dayOfMonth) {
    return YMD{std::nullopt, month, dayOfMonth};
}

// A statement period that spans the turn of the year.
const Period kYearEnd{day(2023, 12, 20), day(2024, 1, 19)};

struct DateCase {
    std::string_view name;
    std::string text;
    bool monthFirst;
    std::optional<Period> period;
    std::optional<YMD> expected;
};

void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << "\"";
}

const DateCase kDateCases[] = {
    // Numeric, in both orders.
    {"DayFirst", "05/03/2024", false, std::nullopt, day(2024, 3, 5)},
    {"MonthFirst", "05/03/2024", true, std::nullopt, day(2024, 5, 3)},
    {"MonthFirstNeverTriesTheOtherOrder", "13/03/2024", true, std::nullopt, std::nullopt},
    {"DayFirstNeverTriesTheOtherOrder", "03/13/2024", false, std::nullopt, std::nullopt},
    {"DotsAndTwoDigitYear", "05.03.24", false, std::nullopt, day(2024, 3, 5)},
    {"TwoDigitYearHasNoCenturyWindow", "05.03.99", false, std::nullopt, day(2099, 3, 5)},
    {"YearBefore1900", "05.03.1850", false, std::nullopt, std::nullopt},
    {"ThreeDigitYear", "05.03.124", false, std::nullopt, std::nullopt},
    // Day and month with a space after the day's point, as scans read them;
    // without the month's point an amount read with a space stays no date.
    {"SpacedDayMonth", "05. 03.", false, std::nullopt, yearless(3, 5)},
    {"SpacedWithTwoDigitYear", "05. 03.24", false, std::nullopt, day(2024, 3, 5)},
    {"SpacedWithYear", "5. 3.2024 Lastschrift", false, std::nullopt, day(2024, 3, 5)},
    {"SpacedAmount", "5. 03", false, std::nullopt, std::nullopt},
    {"SpacedThreeDigitYear", "05. 03.124", false, std::nullopt, std::nullopt},
    {"Hyphens", "5-3-2024", false, std::nullopt, day(2024, 3, 5)},
    {"TimeAfterTheDate", "1/2/2024 10:30", false, std::nullopt, day(2024, 2, 1)},
    {"DayAndMonthOnly", "05/03", false, std::nullopt, yearless(3, 5)},
    {"FebruaryThirtyFirstReads", "31/02/2024", false, std::nullopt, day(2024, 2, 31)},
    {"DayThirtyTwo", "32/01/2024", false, std::nullopt, std::nullopt},
    {"DayZero", "00/01/2024", false, std::nullopt, std::nullopt},
    {"FourParts", "01/02/03/2024", false, std::nullopt, std::nullopt},
    {"ArabicIndicDigits", "\u0660\u0665/\u0660\u0663/\u0662\u0660\u0662\u0664", false, std::nullopt,
     std::nullopt},
    // ISO, whatever the order.
    {"IsoDayFirst", "2024-03-05", false, std::nullopt, day(2024, 3, 5)},
    {"IsoMonthFirst", "2024-03-05", true, std::nullopt, day(2024, 3, 5)},
    {"IsoWithSlashes", "2024/03/05", true, std::nullopt, day(2024, 3, 5)},
    {"IsoMonthThirteen", "2024/13/05", false, std::nullopt, std::nullopt},
    {"IsoYearOutOfRange", "2150-03-05", false, std::nullopt, std::nullopt},
    // Month names.
    {"EnglishShort", "15 Jan 2024", false, std::nullopt, day(2024, 1, 15)},
    {"EnglishHyphens", "15-Jan-2024", true, std::nullopt, day(2024, 1, 15)},
    {"EnglishMonthFirst", "Jan 15, 2024", false, std::nullopt, day(2024, 1, 15)},
    {"EnglishOrdinal", "15th January 2024", false, std::nullopt, day(2024, 1, 15)},
    {"EnglishOrdinalMonthFirst", "March 1st, 2024", false, std::nullopt, day(2024, 3, 1)},
    {"Spanish", "15 de enero de 2024", false, std::nullopt, day(2024, 1, 15)},
    {"SpanishShort", "15 dic 2024", false, std::nullopt, day(2024, 12, 15)},
    {"FrenchAbbreviation", "15 janv. 2024", false, std::nullopt, day(2024, 1, 15)},
    {"FrenchAccented", "15 août 2024", false, std::nullopt, day(2024, 8, 15)},
    {"FrenchDecember", "3 décembre 2024", false, std::nullopt, day(2024, 12, 3)},
    {"GermanUmlaut", "3 März 2024", false, std::nullopt, day(2024, 3, 3)},
    {"GermanWithDot", "3. Oktober 2024", false, std::nullopt, day(2024, 10, 3)},
    {"Portuguese", "3 de março de 2024", false, std::nullopt, day(2024, 3, 3)},
    {"Italian", "3 gennaio 2024", false, std::nullopt, day(2024, 1, 3)},
    {"ItalianJoined", "3 di gennaio del 2024", false, std::nullopt, day(2024, 1, 3)},
    {"Dutch", "3 mei 2024", false, std::nullopt, day(2024, 5, 3)},
    {"CyrillicLookAlike", "15 de\u0441 2024", false, std::nullopt, day(2024, 12, 15)},
    {"MonthNameWithoutYear", "Jan 15", false, std::nullopt, yearless(1, 15)},
    {"TwoDigitYearAfterName", "15 Jan 24", false, std::nullopt, day(2024, 1, 15)},
    {"UnknownMonth", "15 Foo 2024", false, std::nullopt, std::nullopt},
    {"NoYearInThirdToken", "15 Jan 224", false, std::nullopt, std::nullopt},
    // Glued day and month.
    {"GluedDayMonth", "01JAN 2024", false, std::nullopt, day(2024, 1, 1)},
    {"GluedWithoutYear", "01JAN", false, std::nullopt, std::nullopt},
    {"GluedWithYear", "01JAN24", false, std::nullopt, std::nullopt},
    // Years from a statement period that spans a year end.
    {"JanuaryTakesTheLaterYear", "02/01", false, kYearEnd, day(2024, 1, 2)},
    {"DecemberTakesTheEarlierYear", "28/12", false, kYearEnd, day(2023, 12, 28)},
    {"MonthFirstYearless", "12/28", true, kYearEnd, day(2023, 12, 28)},
    {"NamedYearless", "Jan 15", false, kYearEnd, day(2024, 1, 15)},
    {"NamedYearlessDayFirst", "30 Dec", false, kYearEnd, day(2023, 12, 30)},
    {"SevenDaysAfterTheEnd", "26/01", false, kYearEnd, day(2024, 1, 26)},
    {"EightDaysAfterTheEnd", "27/01", false, kYearEnd, yearless(1, 27)},
    {"FarFromThePeriod", "15/06", false, kYearEnd, yearless(6, 15)},
    {"PrintedYearWins", "02/01/2023", false, kYearEnd, day(2023, 1, 2)},
    // No date at all.
    {"Empty", "", false, std::nullopt, std::nullopt},
    {"Words", "Opening balance", false, std::nullopt, std::nullopt},
    {"Amount", "1,234.56", false, std::nullopt, std::nullopt},
    {"ShortDecimal", "12.50", false, std::nullopt, std::nullopt},
    // Days are read in ASCII digits only (see also ArabicIndicDigits).
    {"FullwidthDay", "\uFF11\uFF15 Jan 2024", false, std::nullopt, std::nullopt},
    // Spaces around the separators; the year must be printed and both
    // separators agree, so instalment counts and spaced amounts stay no date.
    {"SpacedSlashes", "05 / 11 / 2024", false, std::nullopt, day(2024, 11, 5)},
    {"SpacedSlashesMonthFirst", "05 / 11 / 2024", true, std::nullopt, day(2024, 5, 11)},
    {"SpacedPoints", "05 . 11 . 2024", false, std::nullopt, day(2024, 11, 5)},
    {"SpacedOnOneSide", "5 /11/ 24", false, std::nullopt, day(2024, 11, 5)},
    {"SpacedThenText", "05 / 11 / 2024 CARD PAYMENT", false, std::nullopt, day(2024, 11, 5)},
    {"SpacedWithoutYear", "02 / 06", false, std::nullopt, std::nullopt},
    {"SpacedMixedSeparators", "05 / 11 . 2024", false, std::nullopt, std::nullopt},
    {"SpacedLongYear", "05 / 11 / 20245", false, std::nullopt, std::nullopt},
    // Month names of the other languages without a year, placed by the period.
    {"FrenchYearlessDecember", "28 déc.", false, kYearEnd, day(2023, 12, 28)},
    {"GermanYearlessJanuary", "02. Jan.", false, kYearEnd, day(2024, 1, 2)},
    {"SpanishYearlessDecember", "28 dic", false, kYearEnd, day(2023, 12, 28)},
    {"CapitalsYearless", "02 JAN", false, kYearEnd, day(2024, 1, 2)},
};

class ParseStatementDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ParseStatementDate, ReadsThePrintedDay) {
    const DateCase& c = GetParam();
    EXPECT_EQ(parseStatementDate(c.text, c.monthFirst, c.period), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Dates, ParseStatementDate, ::testing::ValuesIn(kDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Readings are kept per thread: the same text read again under other rules,
// another order or another period is read under those, whichever came first.
TEST(ParseStatementDate, SwitchedOffRulesReadLess) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(parseStatementDate("01JAN 2024", false, std::nullopt), day(2024, 1, 1));
        RuleSwitch::withRulesOff({Rule::gluedDayMonth}, [] {
            EXPECT_EQ(parseStatementDate("01JAN 2024", false, std::nullopt), std::nullopt);
            EXPECT_EQ(parseStatementDate("01 JAN 2024", false, std::nullopt), day(2024, 1, 1));
        });
        EXPECT_EQ(parseStatementDate("02/01", false, kYearEnd), day(2024, 1, 2));
        RuleSwitch::withRulesOff({Rule::yearInference}, [] {
            EXPECT_EQ(parseStatementDate("02/01", false, kYearEnd), yearless(1, 2));
        });
    }
}

TEST(ParseStatementDate, TheSameTextReadsByItsOrderAndPeriod) {
    const Period newYear2023{day(2022, 12, 20), day(2023, 1, 19)};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(parseStatementDate("05/11/2024", false, std::nullopt), day(2024, 11, 5));
        EXPECT_EQ(parseStatementDate("05/11/2024", true, std::nullopt), day(2024, 5, 11));
        EXPECT_EQ(parseStatementDate("02/01", false, kYearEnd), day(2024, 1, 2));
        EXPECT_EQ(parseStatementDate("02/01", false, newYear2023), day(2023, 1, 2));
        EXPECT_EQ(parseStatementDate("02/01", false, std::nullopt), yearless(1, 2));
        EXPECT_EQ(parseStatementDate("02/01", true, std::nullopt), yearless(2, 1));
    }
}

// The spaced date closed up by its pattern alone, searched in every text.
std::string closedUpByPattern(const std::string& text) {
    static const text::Regex spaced(
        R"(^(\d{1,2}) ?([/.\-]) ?(\d{1,2}) ?\2 ?(\d{4}|\d{2})(?![\d.,/\-]))");
    const auto match = spaced.firstMatch(text);
    if (!match || match->text(text).find(' ') == std::string_view::npos)
        return text;
    const std::string mark(match->group(text, 2).value_or("/"));
    return std::string(match->group(text, 1).value_or("")) + mark +
           std::string(match->group(text, 3).value_or("")) + mark +
           std::string(match->group(text, 4).value_or("")) + text.substr(match->range.end);
}

// Most texts are given back without the pattern's search; the texts it would
// change must all still be found: digits of other scripts, a space on either
// side of the separators, text after the date.
TEST(SpacedSeparators, ClosedUpWhereverThePatternFindsThem) {
    std::vector<std::string> texts{"05 / 11 / 2024",
                                   "5 /11/ 24",
                                   "05/ 11 /2024 CARD",
                                   "\u0660\u0665 / 11 / 2024",
                                   "1\u0662 / 11 / 24",
                                   "05 / 11 / 20245",
                                   "105 / 11 / 24",
                                   "05 Mar 2024",
                                   "",
                                   " "};
    // Texts shaped like a spaced date and near it: each part drawn from a few
    // choices, the same way on every run.
    const std::vector<std::vector<std::string>> parts{{"", "0", "05", "105", "\u0663", "a"},
                                                      {"", " ", "  "},
                                                      {"/", ".", "-", ","},
                                                      {"", " "},
                                                      {"", "1", "11", "111"},
                                                      {"", " "},
                                                      {"/", ".", "-", ""},
                                                      {"", " "},
                                                      {"", "24", "2024", "20245", "2\u0663"},
                                                      {"", " ", ".", "5", "x", " CARD"}};
    const auto drawn = testing::drawnTexts(parts, 5000);
    texts.insert(texts.end(), drawn.begin(), drawn.end());
    std::size_t changed = 0;
    for (const std::string& text : texts) {
        const std::string expected = closedUpByPattern(text);
        changed += expected != text ? 1 : 0;
        ASSERT_EQ(withSeparatorsClosedUp(text), expected) << text;
    }
    // The drawn texts reach the changing case often enough to test it.
    EXPECT_GT(changed, 40U);
}

// Scans read a day-first date's points as commas or spaces; the date is
// written back with points only when three groups of a day, a month and a
// four-digit year remain and nothing else stands between them.
TEST(DayMonthYearWithPoints, RestoresPointsOnlyOnWholeDates) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"04 11 2024", "04.11.2024"},   {"15.06, 2023", "15.06.2023"},
        {"29,05. 2025", "29.05.2025"},  {" 7,3,2024 ", "07.03.2024"},
        {"07.11.2024", "07.11.2024"},   {"30 02 2024", std::nullopt}, // no such day
        {"04 13 2024", std::nullopt},                                 // no such month
        {"04 11 24", std::nullopt},     // a two-digit year could be any number
        {"1111 2024", std::nullopt},    // the day and month run together
        {"1.234,56", std::nullopt},     // an amount
        {"12 34 5678", std::nullopt},   // an account number
        {"04., 11 2024", std::nullopt}, // two marks between day and month
        {"04 11 2024 x", std::nullopt}, {"04 11 2024.", std::nullopt},
        {"04 11 2024 1", std::nullopt},
    };
    for (const auto& [printed, expected] : cases)
        EXPECT_EQ(StatementDate::dayMonthYearWithPoints(printed), expected) << printed;
}

// A recogniser reads a date's slash as a stroke or puts a space beside it; the
// date is read in the shape of the statement's other dates only by putting the
// mark back or leaving the space out, never by changing a digit.
TEST(DateInShape, PutsBackMarksAndNothingElse) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
        {"07107", "dd/dd", "07/07"},
        {"07l07", "dd/dd", "07/07"},
        {"21 /07", "dd/dd", "21/07"},
        {"21/ 07", "dd/dd", "21/07"},
        {" 3I07I2024 ", "d/dd/dddd", "3/07/2024"},
        {"07|07.2024", "dd.dd.dddd", "07.07.2024"},
        {"07/07", "dd/dd", std::nullopt},  // read already
        {"07/O7", "dd/dd", std::nullopt},  // a letter for a digit stays
        {"0707", "dd/dd", std::nullopt},   // a lost mark is not found again
        {"2 1/07", "dd/dd", std::nullopt}, // a space between digits stays
        {"07107", "dd.dd", "07.07"},       // the shape says which mark
        {"07-07", "dd/dd", std::nullopt},  // a mark is never changed for another
        {"12345", "dd/dd/dddd", std::nullopt},
        {"", "dd/dd", std::nullopt},
    };
    for (const auto& [printed, shape, expected] : cases)
        EXPECT_EQ(StatementDate::dateInShape(printed, shape), expected) << printed << " " << shape;
    EXPECT_EQ(StatementDate::dateShape("21/07/2023"), "dd/dd/dddd");
    EXPECT_EQ(StatementDate::dateShape("02 Jul"), "dd Jul");
}

TEST(MonthNames, ReadEveryListedLanguageAndNothingElse) {
    EXPECT_EQ(monthNumberFromName("(Sept.)"), 9);
    EXPECT_EQ(monthNumberFromName("JÄN"), 1);
    EXPECT_EQ(monthNumberFromName("fevereiro"), 2);
    EXPECT_EQ(monthNumberFromName("\u043E\u0441t"), 10); // Cyrillic o and c
    EXPECT_EQ(monthNumberFromName("ma"), std::nullopt);  // too short
    EXPECT_EQ(monthNumberFromName("1jan"), std::nullopt);
    EXPECT_EQ(monthNumberFromName("janu"), std::nullopt);
    EXPECT_EQ(parseDayToken("21st"), 21);
    EXPECT_EQ(parseDayToken(".3."), 3);
    EXPECT_EQ(parseDayToken("st"), std::nullopt);
    EXPECT_EQ(parseYearToken("2100"), 2100);
    EXPECT_EQ(parseYearToken("2101"), std::nullopt);
    EXPECT_EQ(parseYearToken("+5"), 2005);
    EXPECT_EQ(parseYearToken("99999999999"), std::nullopt);
}

TEST(YMD, OrdersAMissingYearLikeZeroButKeepsItApart) {
    EXPECT_LT(yearless(12, 31), day(1, 1, 1));
    EXPECT_LT(day(2023, 12, 31), day(2024, 1, 1));
    EXPECT_LT(day(2024, 1, 1), day(2024, 1, 2));
    EXPECT_NE(yearless(5, 5), day(0, 5, 5));
    EXPECT_TRUE(std::is_eq(yearless(5, 5) <=> day(0, 5, 5)));
    const std::unordered_set<YMD> days{yearless(5, 5), day(0, 5, 5), day(2024, 5, 5),
                                       day(2024, 5, 5)};
    EXPECT_EQ(days.size(), 3u);
    EXPECT_EQ(statementDateText(day(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(statementDateText(day(987, 12, 31)), "0987-12-31");
    EXPECT_EQ(statementDateText(yearless(3, 5)), "--03-05");
}

TEST(ResolveYearFromPeriod, TakesTheOneYearThatFits) {
    EXPECT_EQ(resolveYearFromPeriod(day(2020, 1, 2), kYearEnd),
              (ResolvedDate{day(2020, 1, 2), false}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 2), kYearEnd),
              (ResolvedDate{day(2024, 1, 2), true}));
    const Period march{day(2024, 3, 1), day(2024, 3, 31)};
    EXPECT_EQ(resolveYearFromPeriod(yearless(2, 23), march),
              (ResolvedDate{day(2024, 2, 23), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(2, 22), march), std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(4, 7), march), (ResolvedDate{day(2024, 4, 7), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(4, 8), march), std::nullopt);
    // Leap days only where the year has one.
    EXPECT_EQ(resolveYearFromPeriod(yearless(2, 29), Period{day(2024, 2, 1), day(2024, 2, 29)}),
              (ResolvedDate{day(2024, 2, 29), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(2, 29), Period{day(2023, 2, 1), day(2023, 2, 28)}),
              std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(2, 31), march), std::nullopt);
}

// A statement covering twelve months brings the first and last month's days
// within a week of both ends; the year that puts the day inside the period wins.
TEST(ResolveYearFromPeriod, PrefersTheYearInsideAPeriodOfTwelveMonths) {
    const Period twelveMonths{day(2024, 10, 1), day(2025, 9, 30)};
    EXPECT_EQ(resolveYearFromPeriod(yearless(10, 3), twelveMonths),
              (ResolvedDate{day(2024, 10, 3), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(9, 26), twelveMonths),
              (ResolvedDate{day(2025, 9, 26), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(3, 14), twelveMonths),
              (ResolvedDate{day(2025, 3, 14), true}));
}

TEST(ResolveYearFromPeriod, RefusesPeriodsNoStatementPrints) {
    // Nearly a year long: 8 January fits both ends.
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{day(2023, 1, 10), day(2024, 1, 5)}),
              std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{yearless(1, 1), day(2024, 1, 31)}),
              std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{day(2023, 1, 1), day(2025, 1, 31)}),
              std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{day(2023, 1, 1), day(2024, 2, 10)}),
              std::nullopt); // 405 days
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{day(2024, 1, 31), day(2024, 1, 1)}),
              std::nullopt);
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 8), Period{day(0, 1, 1), day(0, 1, 31)}),
              std::nullopt);
    // At the largest years the answer stays within range, or there is none.
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 3),
                                    Period{day(2147483646, 12, 20), day(2147483646, 12, 31)}),
              (ResolvedDate{day(2147483647, 1, 3), true}));
    EXPECT_EQ(resolveYearFromPeriod(yearless(1, 3),
                                    Period{day(2147483647, 12, 20), day(2147483647, 12, 31)}),
              std::nullopt);
}

struct PeriodTextCase {
    std::string_view name;
    std::string text;
    bool monthFirst;
    std::optional<Period> expected;
};

void PrintTo(const PeriodTextCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << "\"";
}

const PeriodTextCase kPeriodTextCases[] = {
    {"NumericDayFirst", "Statement period: 01/03/2024 - 31/03/2024", false,
     Period{day(2024, 3, 1), day(2024, 3, 31)}},
    {"NumericMonthFirstLosesTheSecondDate", "Statement period: 01/03/2024 - 31/03/2024", true,
     std::nullopt},
    {"Iso", "2024-01-01 to 2024-01-31", true, Period{day(2024, 1, 1), day(2024, 1, 31)}},
    {"DayMonthName", "from 1 March 2024 to 31 March 2024", false,
     Period{day(2024, 3, 1), day(2024, 3, 31)}},
    {"MonthNameDay", "March 1, 2024 through March 31, 2024", false,
     Period{day(2024, 3, 1), day(2024, 3, 31)}},
    {"MixedFormsInTextOrder", "28 Dec 2023 to 2024-01-27, printed 2024-01-28", false,
     Period{day(2023, 12, 28), day(2024, 1, 27)}},
    {"Backwards", "31/03/2024 - 01/03/2024", false, std::nullopt},
    {"OneDate", "Statement date 31/03/2024", false, std::nullopt},
    {"YearlessDatesDoNotCount", "01/03 - 31/03", false, std::nullopt},
    {"FrenchAbbreviations", "Période du 16 déc. 2025 au 15 janv. 2026", false,
     Period{day(2025, 12, 16), day(2026, 1, 15)}},
    {"GermanPointsAfterTheDays", "Zeitraum 16. Dez. 2025 bis 15. März 2026", false,
     Period{day(2025, 12, 16), day(2026, 3, 15)}},
};

class PeriodFromFirstTwoDates : public ::testing::TestWithParam<PeriodTextCase> {};

TEST_P(PeriodFromFirstTwoDates, ReadsTheFirstTwoDates) {
    const PeriodTextCase& c = GetParam();
    EXPECT_EQ(periodFromFirstTwoDates(c.text, c.monthFirst), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Periods, PeriodFromFirstTwoDates, ::testing::ValuesIn(kPeriodTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Finding the period in a document ------------------------------------------

TextFragment fragment(std::string text, double x, double y, double height = 0.012,
                      std::optional<TextRole> role = std::nullopt) {
    TextFragment result;
    result.text = std::move(text);
    result.provenance = Provenance(0, BoundingBox{x, y, 0.1, height}, TextSource::textLayer, 1);
    result.role = role;
    return result;
}

Document documentWith(std::vector<TextFragment> fragments,
                      std::optional<DocumentMetadata> metadata = std::nullopt,
                      std::vector<ExtractedTable> tables = {}) {
    Document document;
    document.pages.push_back(makePage(0, TextSource::textLayer, std::move(fragments),
                                      std::move(tables), PageRole::tablePage, {}, {}));
    document.metadata = std::move(metadata);
    return document;
}

const Period kMarch{day(2024, 3, 1), day(2024, 3, 31)};

TEST(FindStatementPeriod, ReadsAPageHeaderLineInReadingOrder) {
    // Fragments out of order on one line, and text further down the page.
    const Document document = documentWith({
        fragment("31/03/2024", 0.50, 0.051),
        fragment("Statement period:", 0.05, 0.050),
        fragment("01/03/2024 -", 0.30, 0.049),
        fragment("Period 01/01/2020 - 31/01/2020", 0.05, 0.60),
    });
    EXPECT_EQ(findStatementPeriod(document, false),
              (FoundPeriod{kMarch, "Statement period: 01/03/2024 - 31/03/2024"}));
    EXPECT_EQ(findStatementPeriod(document, true), std::nullopt);
}

TEST(FindStatementPeriod, GracePeriodsAreNoLabels) {
    EXPECT_EQ(
        findStatementPeriod(documentWith({fragment("Grace period 25 days", 0.05, 0.05)}), false),
        std::nullopt);
    EXPECT_EQ(findStatementPeriod(documentWith({fragment(
                                      "Interest-free period 01/03/2024 - 31/03/2024", 0.05, 0.05)}),
                                  false),
              std::nullopt);
}

TEST(FindStatementPeriod, JoinsALabelWithTheDatesOnTheNextLine) {
    const Document near = documentWith({
        fragment("Statement period", 0.05, 0.050),
        fragment("01/03/2024 to 31/03/2024", 0.05, 0.075),
    });
    EXPECT_EQ(findStatementPeriod(near, false),
              (FoundPeriod{kMarch, "Statement period 01/03/2024 to 31/03/2024"}));
    const Document far = documentWith({
        fragment("Statement period", 0.05, 0.050),
        fragment("01/03/2024 to 31/03/2024", 0.05, 0.100),
    });
    EXPECT_EQ(findStatementPeriod(far, false), std::nullopt);
}

TEST(FindStatementPeriod, LooksOnlyOutsideTablesAtTheTopOrInPageHeaders) {
    const TextFragment inTable = fragment("Period 01/03/2024 - 31/03/2024", 0.05, 0.05);
    const ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {{cellFromFragments({inTable})}}, 0,
                           false, std::nullopt);
    EXPECT_EQ(findStatementPeriod(documentWith({inTable}, std::nullopt, {table}), false),
              std::nullopt);
    EXPECT_EQ(findStatementPeriod(
                  documentWith({fragment("Period 01/03/2024 - 31/03/2024", 0.05, 0.5)}), false),
              std::nullopt);
    const auto header =
        findStatementPeriod(documentWith({fragment("Period 01/03/2024 - 31/03/2024", 0.05, 0.9,
                                                   0.012, TextRole::pageHeader)}),
                            false);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->period, kMarch);
}

// Two dates joined by a language's words for "from" and "to" are the period
// without a label; one date after "vom" is the statement's own date.
TEST(FindStatementPeriod, ReadsDatesJoinedByRangeWordsWithoutALabel) {
    const struct {
        std::string line;
        std::optional<Period> expected;
    } cases[] = {
        {"Kontoauszug: Giro plus vom 01.03.2024 bis 31.03.2024", kMarch},
        {"Relevé de compte du 01/03/2024 au 31/03/2024", kMarch},
        {"Extracto del 01-03-2024 al 31-03-2024", kMarch},
        {"Kontoauszug vom 31.03.2024", std::nullopt},
        {"Überweisung vom 01.03.2024 Ausführung 31.03.2024", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = findStatementPeriod(documentWith({fragment(c.line, 0.05, 0.05)}), false);
        EXPECT_EQ(found ? std::optional<Period>(found->period) : std::nullopt, c.expected)
            << c.line;
    }
}

// A letter's heading lines stand under its address window, below the top
// band: those above the page's first table are header lines too, down to the
// middle of the page.
TEST(FindStatementPeriod, ReadsTheHeadingLinesAboveTheFirstTable) {
    const auto tableAt = [](double top) {
        return makeExtractedTable(Uuid::random(), {0}, BoundingBox{0.05, top, 0.9, 0.3},
                                  {{cellFromFragments({fragment("Datum", 0.05, top)})}}, 0, false,
                                  std::nullopt);
    };
    const TextFragment heading = fragment("Statement period 01/03/2024 - 31/03/2024", 0.05, 0.37);
    const struct {
        std::vector<ExtractedTable> tables;
        bool found;
    } cases[] = {
        {{tableAt(0.48)}, true},
        {{tableAt(0.30)}, false}, // the line stands under the table's top
        {{}, false},              // no table: only the top band
        {{tableAt(0.80)}, true},  // the upper half of the page at most
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            findStatementPeriod(documentWith({heading}, std::nullopt, c.tables), false).has_value(),
            c.found);
    const TextFragment low = fragment("Statement period 01/03/2024 - 31/03/2024", 0.05, 0.6);
    EXPECT_FALSE(findStatementPeriod(documentWith({low}, std::nullopt, {tableAt(0.8)}), false));
}

TEST(FindStatementPeriod, MetadataAndHeaderLinesMustAgree) {
    const auto metadata = [](std::optional<std::string> period, std::vector<std::string> lines) {
        return makeDocumentMetadata(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::move(period), std::move(lines), {});
    };
    EXPECT_EQ(findStatementPeriod(documentWith({}, metadata("01/03/2024 - 31/03/2024", {})), false),
              (FoundPeriod{kMarch, "01/03/2024 - 31/03/2024"}));
    EXPECT_EQ(
        findStatementPeriod(
            documentWith({}, metadata(std::nullopt, {"Account 1234", "Billing period 01/03/2024 to "
                                                                     "31/03/2024"})),
            false),
        (FoundPeriod{kMarch, "Billing period 01/03/2024 to 31/03/2024"}));
    // The same period twice is one period; the first source is kept.
    EXPECT_EQ(findStatementPeriod(
                  documentWith({fragment("Period 1 March 2024 - 31 March 2024", 0.05, 0.05)},
                               metadata("01/03/2024 - 31/03/2024", {})),
                  false),
              (FoundPeriod{kMarch, "01/03/2024 - 31/03/2024"}));
    // Two different periods are none.
    EXPECT_EQ(
        findStatementPeriod(documentWith({fragment("Period 01/04/2024 - 30/04/2024", 0.05, 0.05)},
                                         metadata("01/03/2024 - 31/03/2024", {})),
                            false),
        std::nullopt);
    // A period longer than 400 days is none.
    EXPECT_EQ(findStatementPeriod(documentWith({}, metadata("01/01/2023 - 28/02/2024", {})), false),
              std::nullopt);
}

// A statement that prints its own date and no period places a date printed
// without its year in the twelve months up to that date.
TEST(FindStatementDateYear, PlacesYearlessDatesUpToTheStatementDate) {
    const Document document = documentWith({fragment("Statement date: 15 Jan 2026", 0.05, 0.05)});
    const auto found = findStatementDateYear(document, false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->period, (Period{day(2025, 1, 16), day(2026, 1, 15)}));
    const auto placed = [&](YMD date) {
        const auto resolved = resolveYearFromPeriod(date, found->period);
        return resolved ? std::optional(resolved->date) : std::nullopt;
    };
    EXPECT_EQ(placed(yearless(12, 28)), day(2025, 12, 28));
    EXPECT_EQ(placed(yearless(1, 15)), day(2026, 1, 15));
    EXPECT_EQ(placed(yearless(1, 16)), day(2025, 1, 16));
    const auto leap = findStatementDateYear(
        documentWith({fragment("Closing date 02/29/2024", 0.05, 0.05)}), true);
    ASSERT_TRUE(leap.has_value());
    EXPECT_EQ(leap->period, (Period{day(2023, 3, 1), day(2024, 2, 29)}));

    EXPECT_EQ(
        findStatementDateYear(documentWith({fragment("Printed 15 Jan 2026", 0.05, 0.05)}), false),
        std::nullopt);
    // A range after the label is no one day.
    EXPECT_EQ(
        findStatementDateYear(
            documentWith({fragment("Opening/Closing Date 06/18/25 - 07/17/25", 0.05, 0.05)}), true),
        std::nullopt);
    RuleSwitch::withRulesOff({Rule::statementDateYear}, [&] {
        EXPECT_EQ(findStatementDateYear(document, false), std::nullopt);
    });
}

TEST(FindStatementPeriod, SkipsBoxesThatAreNotOnThePage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(findStatementPeriod(documentWith({
                                      fragment("Period 01/04/2024 - 30/04/2024", nan, nan),
                                      fragment("x", 0.05, infinity, -infinity),
                                      fragment("Period 01/03/2024 - 31/03/2024", 0.05, 0.05),
                                      fragment("y", nan, 0.05, nan),
                                  }),
                                  false),
              (FoundPeriod{kMarch, "Period 01/03/2024 - 31/03/2024"}));
}

TEST(DatesFitPeriod, AllowsOneInTenOutside) {
    std::vector<YMD> dates;
    for (int d = 1; d <= 9; ++d)
        dates.push_back(day(2024, 3, d * 3));
    dates.push_back(day(2024, 4, 8)); // eight days after the end
    EXPECT_TRUE(datesFitPeriod(kMarch, dates));
    dates.front() = day(2024, 4, 8);
    EXPECT_FALSE(datesFitPeriod(kMarch, dates));
    EXPECT_TRUE(datesFitPeriod(kMarch, {}));
    EXPECT_TRUE(datesFitPeriod(kYearEnd, {yearless(12, 28), yearless(1, 2), day(2024, 1, 19)}));
    EXPECT_FALSE(datesFitPeriod(kYearEnd, {yearless(6, 15)}));
    EXPECT_FALSE(datesFitPeriod(Period{yearless(3, 1), day(2024, 3, 31)}, {day(2024, 3, 5)}));
    EXPECT_FALSE(datesFitPeriod(Period{day(2022, 3, 1), day(2024, 3, 31)}, {day(2024, 3, 5)}));
    EXPECT_FALSE(datesFitPeriod(Period{day(2024, 3, 31), day(2024, 3, 1)}, {day(2024, 3, 5)}));
}

} // namespace
} // namespace vx::StatementDate
