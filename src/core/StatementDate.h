#pragma once

// The date logic of statements: how a printed date cell reads, how a missing
// year is taken from the statement period, and where that period is printed.
// Every stage reads dates through here so that one printed date has one value.
//
// A day glued to its month ("01JAN 2024") reads while Rule::gluedDayMonth is on;
// without a printed period, the statement's own date places a date printed
// without its year while Rule::statementDateYear is on.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"

namespace vx::StatementDate {

// A calendar day whose year may be missing. The day is not checked against the
// month's length when read; only the calendar tests below reject 31 February.
struct YMD {
    std::optional<int> year;
    int month = 1;
    int day = 1;

    // An absent year is not year 0, although it orders like 0: a day without a
    // year sorts before every day with a positive year.
    friend bool operator==(const YMD&, const YMD&) = default;
    friend std::weak_ordering operator<=>(const YMD& a, const YMD& b) {
        if (const auto order = a.year.value_or(0) <=> b.year.value_or(0); order != 0)
            return order;
        if (const auto order = a.month <=> b.month; order != 0)
            return order;
        return a.day <=> b.day;
    }
};

// A statement period: the closed range lower...upper, lower <= upper.
struct Period {
    YMD lower;
    YMD upper;

    friend bool operator==(const Period&, const Period&) = default;
};

// A period with the line or metadata value it was read from.
struct FoundPeriod {
    Period period;
    std::string source;

    friend bool operator==(const FoundPeriod&, const FoundPeriod&) = default;
};

// A day with its year, and whether that year came from the period.
struct ResolvedDate {
    YMD date;
    bool inferred = false;

    friend bool operator==(const ResolvedDate&, const ResolvedDate&) = default;
};

// A printed date cell. monthFirst orders an all-numeric date ("03/04" is
// March 4 when true); ISO and month-name dates ignore it. With a period, a
// yearless date takes the one year of the period it fits (Rule::yearInference).
std::optional<YMD> parseStatementDate(std::string_view text, bool monthFirst,
                                      const std::optional<Period>& period);

// A text that opens with a numeric date printed with spaces around its
// separators ("05 / 11 / 2024", "05 . 11 . 2024"), with those spaces taken
// out; any other text as it is. Both separators are the same and the year is
// printed, so that no amount or instalment count ("5 . 03", "02 / 06") reads
// as a date.
std::string withSeparatorsClosedUp(std::string text);

// Whether the day is in the calendar: month 1 to 12, day 1 to the month's length.
bool isValidDay(std::int64_t year, int month, int day);

// The years a four-digit number may name to count as a year: a window that
// holds any statement's dates, outside which a number is an amount or a
// reference.
inline constexpr int earliestYear = 1900;
inline constexpr int latestYear = 2100;

// "24" is 2024 (no century window); four digits are a year from 1900 to 2100.
std::optional<int> parseYearToken(std::string_view token);
// "05", "5.", "15th"; not checked against any range.
std::optional<int> parseDayToken(std::string_view token);
// A month name or abbreviation in English, French, German, Spanish,
// Portuguese, Italian or Dutch; Cyrillic look-alike letters read as Latin.
std::optional<int> monthNumberFromName(std::string_view name);

// The date with the one year (from the year before the period to the year after
// it) that puts it within 7 days of the period; nothing when no year or more
// than one does, or the period is not a usable statement period.
std::optional<ResolvedDate> resolveYearFromPeriod(const YMD& date, const Period& period);

// "2024-03-05", or "--03-05" without a year.
std::string statementDateText(const YMD& date);

// The period formed by the first two dates with a year that the text mentions.
std::optional<Period> periodFromFirstTwoDates(std::string_view text, bool monthFirst);

// False when the line cannot hold a period label ("statement period", "date
// range", "Zeitraum", ...), judged without the label's pattern: an ASCII line
// naming none of "period", "range" and "zeitraum" in any letter case. Any
// other line may.
bool mayHoldPeriodLabel(std::string_view line);

// The statement period printed in the document's metadata, header lines or page
// headers; nothing when none is found or two different periods are.
std::optional<FoundPeriod> findStatementPeriod(const Document& document, bool monthFirst);

// The statement period each page prints in its header lines, by page
// position: nothing for a page that prints none or two different ones. A file
// of several statements prints one period on each statement's pages.
std::vector<std::optional<FoundPeriod>> periodsPrintedOnPages(const Document& document,
                                                              bool monthFirst);

// The twelve months up to the statement's own date, printed after its label
// ("Statement date 15 Jan 2026", "Closing date: 01/15/2026", "Date d'arrêté")
// in the metadata's header lines or a page's header lines: where a date
// printed without its year is placed when no period is printed. Nothing when
// none is found, two different ones are, or rule "statement-date-year" is off.
std::optional<FoundPeriod> findStatementDateYear(const Document& document, bool monthFirst);

// Whether at least nine in ten of the dates lie within the period widened by 7
// days at both ends (a yearless date fits when any candidate year puts it there).
bool datesFitPeriod(const Period& period, const std::vector<YMD>& dates);

} // namespace vx::StatementDate

template <> struct std::hash<vx::StatementDate::YMD> {
    std::size_t operator()(const vx::StatementDate::YMD& date) const noexcept {
        vx::Hasher hasher;
        hasher.add(date.year.has_value());
        if (date.year)
            hasher.add(*date.year);
        return hasher.add(date.month).add(date.day).value();
    }
};
