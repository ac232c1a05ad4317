/*
 * Reads day texts in the layouts a statement template names, and works out the period and the row
 * dates of a statement from them. A text is trimmed, split according to its layout and turned into
 * a day that passes one shared validity check, with the year left empty when none was printed. The
 * statement period comes from metadata and from the lines above the table header, and counts only
 * when every reading agrees; failing that, a year-to-date totals line can supply a whole calendar
 * year. Row reading then takes a printed, embedded or carried date and, if it has no year,
 * completes it from the period or the previous row as the template directs. So the period has to
 * be found before the rows are read. Apart from the compiled patterns, no state is kept between
 * calls.
 */
#include "templates/TemplateDates.h"

#include <algorithm>

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/SplitPieces.h"
#include "platform/text/Text.h"
#include "templates/TemplateExtractionResult.h"

namespace vx::TemplateExtractor {

namespace {

using StatementDate::YMD;

// A statement period spans at most this many days. Reason for the value not
// recorded.
constexpr int longestPeriodDays = 400;

// The slash is left out, so a stray one at either end stays in the text and counts when the text
// is split. "(03/04)," is trimmed to "03/04".
bool isDatePunctuation(char32_t c) {
    return text::isWhiteSpace(c) || c == U'.' || c == U',' || c == U'-' || c == U';' || c == U':' ||
           c == U'(' || c == U')';
}

// The piece must be a number from end to end: "12th", an empty piece, a lone "+" and a value too
// large for int all give nothing. A leading plus is removed by hand because std::from_chars
// refuses it, while it does accept a minus sign, so callers must check the range.
std::optional<int> wholeNumber(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty())
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size())
        return std::nullopt;
    return value;
}

// Values below 100 are placed in the 2000s: "24" gives 2024 and "99" gives 2099, while "1999"
// stays as it is. The day check applied later bounds the result.
std::optional<int> fullYear(std::string_view piece) {
    const auto year = wholeNumber(piece);
    if (!year)
        return std::nullopt;
    return *year < 100 ? *year + 2000 : *year;
}

std::string_view withoutCommas(std::string_view piece) {
    return text::trim(piece, [](char32_t c) { return c == U','; });
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// An unknown month has length 0, so comparing any positive day with it fails.
int monthLength(int month, int year) {
    switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
        return 31;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

// Month and day are required, but a missing year is a valid case and gives a day without a year. A
// caller whose layout needs a year must therefore test the year before calling this, or an
// unreadable year would pass as one that was not printed.
std::optional<YMD> dayOf(std::optional<int> month, std::optional<int> day,
                         std::optional<int> year) {
    if (!month || !day)
        return std::nullopt;
    if (year)
        return validatedTemplateDay(*month, *day, *year, false);
    return validatedTemplateDay(*month, *day, 0, true);
}

// A layout fixes the order of the pieces, how they are separated and how the year is read. Formats
// that differ only in padding or commas share one layout, since the number reading takes "5" and
// "05" alike.
enum class Layout {
    monthDay,
    dayMonth,
    monthDayShortYear,
    dayMonthShortYear,
    dayName,
    nameDay,
    isoDate,
    monthDayYear,
    dayMonthYear,
    dayNameYear,
    nameDayYear,
    dayNameShort,
    nameDayShort,
    general
};

// The format must equal a table entry exactly, letter case and spacing included. Anything else
// falls to the general layout, the only one for which the caller's month-first setting matters.
Layout layoutOf(std::string_view format) {
    struct Entry {
        std::string_view format;
        Layout layout;
    };
    static constexpr std::array<Entry, 25> table{{
        {"MM/dd", Layout::monthDay},
        {"dd/MM", Layout::dayMonth},
        {"MM/dd/yy", Layout::monthDayShortYear},
        {"dd/MM/yy", Layout::dayMonthShortYear},
        {"dd MMM", Layout::dayName},
        {"d MMM", Layout::dayName},
        {"MMM dd", Layout::nameDay},
        {"MMM d", Layout::nameDay},
        {"yyyy-MM-dd", Layout::isoDate},
        {"MM/dd/yyyy", Layout::monthDayYear},
        {"dd/MM/yyyy", Layout::dayMonthYear},
        {"dd MMM yyyy", Layout::dayNameYear},
        {"d MMM yyyy", Layout::dayNameYear},
        {"MMM dd, yyyy", Layout::nameDayYear},
        {"MMM d, yyyy", Layout::nameDayYear},
        {"MMM dd yyyy", Layout::nameDayYear},
        {"MMM d yyyy", Layout::nameDayYear},
        {"dd MMM yy", Layout::dayNameShort},
        {"d MMM yy", Layout::dayNameShort},
        {"dd MMM, yy", Layout::dayNameShort},
        {"d MMM, yy", Layout::dayNameShort},
        {"MMM dd yy", Layout::nameDayShort},
        {"MMM d yy", Layout::nameDayShort},
        {"MMM dd, yy", Layout::nameDayShort},
        {"MMM d, yy", Layout::nameDayShort},
    }};
    for (const auto& entry : table)
        if (entry.format == format)
            return entry.layout;
    return Layout::general;
}

// Stricter than fullYear: a piece longer than two characters is refused, so "03/04/2024" does not
// fit "MM/dd/yy" while "03/04/24" gives 2024.
std::optional<int> shortYear(std::string_view piece) {
    if (piece.size() > 2)
        return std::nullopt;
    const auto year = wholeNumber(piece);
    if (!year || *year < 0 || *year > 99)
        return std::nullopt;
    return *year + 2000;
}

std::optional<YMD> generalDate(std::string_view text, std::string_view format, bool monthFirst) {
    const auto formatPieces = text::splitPieces(format, ' ');
    const auto textPieces = text::splitPieces(text, ' ');
    // Equal piece counts keep a date followed by further words from passing as a date alone.
    if (formatPieces.size() != textPieces.size())
        return std::nullopt;
    // In a text of several pieces the first may not be a numeric date by itself. For a two-piece
    // format, "03/04 2024" is refused because "03/04" splits into two numeric parts, whereas "5
    // March" goes on since "5" is a single part. One-piece texts skip this test, as there a
    // numeric date is the whole text.
    if (textPieces.size() > 1) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        const std::string_view first = textPieces.front();
        for (std::size_t i = 0; i <= first.size(); ++i) {
            if (i == first.size() || first[i] == '/' || first[i] == '-' || first[i] == '.') {
                if (i > start)
                    parts.push_back(first.substr(start, i - start));
                start = i + 1;
            }
        }
        if (parts.size() >= 2) {
            bool numeric = true;
            for (const auto part : parts)
                for (const char32_t c : text::ScalarsOf(part))
                    numeric = numeric && text::isNumeric(c);
            if (numeric)
                return std::nullopt;
        }
    }
    const auto date = StatementDate::parseStatementDate(text, monthFirst, std::nullopt);
    if (!date)
        return std::nullopt;
    // The general parser's result goes through the same check as the fixed layouts, so both follow
    // the same year bounds and month lengths.
    return date->year ? validatedTemplateDay(date->month, date->day, *date->year, false)
                      : validatedTemplateDay(date->month, date->day, 0, true);
}

// Calendar days since 1970-01-01 of a day with a year.
long daysFromCivil(int year, int month, int day) {
    // Years are counted from March, which puts the leap day at the end of the year, and grouped
    // into eras of 400 years or 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369 and doy
    // 306, so doe is 135080; 584388 + 135080 - 719468 gives 0.
    const int y = month <= 2 ? year - 1 : year;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<long>(era) * 146097 + doe - 719468;
}

// Both ends need a year, the last year may be at most one after the first, and the ends must be in
// order. 2023-12-15 to 2024-01-14 spans 30 days and passes; 2023-01-01 to 2024-12-31 stays within
// the two years but spans 730 days and fails. A period of a single day has span 0 and passes.
bool isUsablePeriod(const StatementDate::Period& period) {
    const auto& first = period.lower;
    const auto& last = period.upper;
    if (!first.year || !last.year || *first.year <= 0)
        return false;
    if (*last.year != *first.year && *last.year != *first.year + 1)
        return false;
    const long span = daysFromCivil(*last.year, last.month, last.day) -
                      daysFromCivil(*first.year, first.month, first.day);
    return span >= 0 && span <= longestPeriodDays;
}

// Compiled on the first call and kept, so the word lists are read only once. The lookbehind drops
// a heading that directly follows, after one white space, a term marking some other kind of
// period. Holds nothing if the pattern does not compile, which callers must test.
const std::optional<text::Regex>& periodLabelPattern() {
    static const std::optional<text::Regex> pattern =
        text::Regex::compileBounded(
            "(?<!\\b(?:" + Lexicon::alternation(Lexicon::Term::notStatementPeriod) +
                ")\\s)"
                "\\b(?:" +
                Lexicon::alternation(Lexicon::Term::periodHeading) +
                ")"
                "\\b\\s*[:\\-\u2013]?\\s*",
            text::Regex::caseInsensitive)
            .regex;
    return pattern;
}

const std::optional<text::Regex>& yearToDatePattern() {
    static const std::optional<text::Regex> pattern =
        text::Regex::compileBounded("\\b(19\\d{2}|20\\d{2})\\s+Totals\\s+Year-to-Date\\b",
                                    text::Regex::caseInsensitive)
            .regex;
    return pattern;
}

// The period named after the first label of the line that is followed by two dates.
std::optional<StatementDate::Period> periodAfterLabel(const text::Regex& label,
                                                      std::string_view line, bool monthFirst) {
    if (!StatementDate::mayHoldPeriodLabel(line))
        return std::nullopt;
    // Reading starts at the label, so dates printed before it are ignored. If one label is not
    // followed by two dates, the next label on the line gets its turn.
    for (const auto& match : label.allMatches(line)) {
        if (const auto period =
                StatementDate::periodFromFirstTwoDates(line.substr(match.range.begin), monthFirst))
            return period;
    }
    return std::nullopt;
}

std::string dayText(int year, int month, int day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

} // namespace

// The one gate that the template layouts pass through before a day is returned. With `yearless`
// set, `year` is ignored and the result holds no year.
std::optional<YMD> validatedTemplateDay(int month, int day, int year, bool yearless) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    if (yearless) {
        // February 29 is accepted without a year because it may still belong to a leap year;
        // whoever adds the year later must check it again. The 2001 serves only the other months,
        // whose length does not depend on the year.
        if (day > (month == 2 ? 29 : monthLength(month, 2001)))
            return std::nullopt;
        return YMD{std::nullopt, month, day};
    }
    if (year < StatementDate::earliestYear || year > StatementDate::latestYear ||
        day > monthLength(month, year))
        return std::nullopt;
    return YMD{year, month, day};
}

// Gives nothing unless the whole trimmed text fits the layout. `monthFirst` reaches only the
// general layout, because the fixed ones state their own order: "12/05" is December 5 for "MM/dd"
// and May 12 for "dd/MM" whatever the flag says.
std::optional<YMD> parseTemplateDate(std::string_view raw, std::string_view format,
                                     bool monthFirst) {
    const std::string_view text = text::trim(raw, isDatePunctuation);
    if (text.empty())
        return std::nullopt;
    const auto slash = [&] { return text::splitPieces(text, '/'); };
    const auto spaced = [&] { return text::splitPieces(text, ' '); };
    const auto month = [](std::string_view piece) {
        return StatementDate::monthNumberFromName(piece);
    };
    switch (layoutOf(format)) {
    case Layout::monthDay:
    case Layout::dayMonth: {
        const auto pieces = slash();
        // A third piece is taken as a year although the format names none, so "12/05/23" under
        // "MM/dd" gives 2023-12-05. If that piece is present but unreadable the text is refused
        // rather than read without a year.
        if (pieces.size() != 2 && pieces.size() != 3)
            return std::nullopt;
        const bool monthLeads = layoutOf(format) == Layout::monthDay;
        const auto m = wholeNumber(pieces[monthLeads ? 0 : 1]);
        const auto d = wholeNumber(pieces[monthLeads ? 1 : 0]);
        if (pieces.size() == 2)
            return dayOf(m, d, std::nullopt);
        const auto y = fullYear(pieces[2]);
        return y ? dayOf(m, d, y) : std::nullopt;
    }
    case Layout::monthDayShortYear:
    case Layout::dayMonthShortYear: {
        const auto pieces = slash();
        if (pieces.size() != 3)
            return std::nullopt;
        const bool monthLeads = layoutOf(format) == Layout::monthDayShortYear;
        const auto y = shortYear(pieces[2]);
        return y ? dayOf(wholeNumber(pieces[monthLeads ? 0 : 1]),
                         wholeNumber(pieces[monthLeads ? 1 : 0]), y)
                 : std::nullopt;
    }
    case Layout::dayName:
    case Layout::nameDay: {
        const auto pieces = spaced();
        if (pieces.size() != 2 && pieces.size() != 3)
            return std::nullopt;
        const bool dayLeads = layoutOf(format) == Layout::dayName;
        const auto d = wholeNumber(pieces[dayLeads ? 0 : 1]);
        const auto m = month(pieces[dayLeads ? 1 : 0]);
        if (pieces.size() == 2)
            return dayOf(m, d, std::nullopt);
        const auto y = fullYear(pieces[2]);
        return y ? dayOf(m, d, y) : std::nullopt;
    }
    // Dashes at the ends are already trimmed away, so the pieces come from the dashes inside the
    // text. A two-digit year is accepted here too: "24-03-05" gives 2024-03-05.
    case Layout::isoDate: {
        const auto pieces = text::splitPieces(text, '-');
        if (pieces.size() != 3)
            return std::nullopt;
        const auto y = fullYear(pieces[0]);
        return y ? dayOf(wholeNumber(pieces[1]), wholeNumber(pieces[2]), y) : std::nullopt;
    }
    case Layout::monthDayYear:
    case Layout::dayMonthYear: {
        const auto pieces = slash();
        if (pieces.size() != 3)
            return std::nullopt;
        const bool monthLeads = layoutOf(format) == Layout::monthDayYear;
        const auto y = fullYear(pieces[2]);
        return y ? dayOf(wholeNumber(pieces[monthLeads ? 0 : 1]),
                         wholeNumber(pieces[monthLeads ? 1 : 0]), y)
                 : std::nullopt;
    }
    case Layout::dayNameYear:
    // The long and short year layouts share this branch since fullYear reads both forms, so unlike
    // "dd/MM/yy" a format ending in "yy" here also accepts "2024".
    case Layout::dayNameShort: {
        const auto pieces = spaced();
        if (pieces.size() != 3)
            return std::nullopt;
        const auto y = fullYear(withoutCommas(pieces[2]));
        return y ? dayOf(month(pieces[1]), wholeNumber(withoutCommas(pieces[0])), y) : std::nullopt;
    }
    case Layout::nameDayYear:
    case Layout::nameDayShort: {
        // Splitting at spaces leaves the comma on the day, as in "Mar 5, 2024" with the piece
        // "5,". It has to come off before the number is read, since wholeNumber refuses trailing
        // characters.
        const auto pieces = spaced();
        if (pieces.size() != 3)
            return std::nullopt;
        const auto y = fullYear(withoutCommas(pieces[2]));
        return y ? dayOf(month(pieces[0]), wholeNumber(withoutCommas(pieces[1])), y) : std::nullopt;
    }
    case Layout::general:
        break;
    }
    return generalDate(text, format, monthFirst);
}

// A day without a year is enough only when the template does not promise one.
bool isTemplateDateCell(std::string_view text, const StatementTemplate& statementTemplate) {
    const auto date = parseTemplateDate(text, statementTemplate.dateConfig.format,
                                        statementTemplate.isMonthFirst());
    return date && (!statementTemplate.dateConfig.hasYear || date->year);
}

// True when the first description column opens with a date in the template's format and has more
// text after it. Cells are matched to columns by position, so both lists must be in the same
// order; a row too short to reach that column gives false.
bool descriptionStartsWithTemplateDate(const StatementTemplate& statementTemplate,
                                       const std::vector<TemplateColumn>& columns,
                                       const std::vector<Cell>& cells) {
    const auto& config = statementTemplate.dateConfig;
    if (!config.embeddedInDescription)
        return false;
    std::size_t column = columns.size();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].role == ColumnRole::description) {
            column = i;
            break;
        }
    }
    if (column >= columns.size() || column >= cells.size() || !cells[column].text)
        return false;
    const auto formatPieces = text::splitPieces(config.format, ' ');
    const auto textPieces = text::splitPieces(*cells[column].text, ' ');
    // A cell with no more pieces than the format holds at best a date and no description. For "dd
    // MMM", "05 Mar" is refused, while "05 Mar Coffee" has its first two pieces tested.
    if (formatPieces.size() >= textPieces.size())
        return false;
    std::string head;
    for (std::size_t i = 0; i < formatPieces.size(); ++i) {
        if (i > 0)
            head += ' ';
        head += textPieces[i];
    }
    const auto date = parseTemplateDate(head, config.format, statementTemplate.isMonthFirst());
    return date && !(config.hasYear && !date->year);
}

namespace {

// The period is read from the lines above the template's header top (less
// this, page heights), or above periodZoneBottom for a template without one.
// Reasons for the values not recorded.
constexpr double periodAboveHeader = 0.005;
constexpr double periodZoneBottom = 0.145;

} // namespace

// Gathers every reading as a candidate before deciding, so that contradicting lines cancel each
// other instead of the first one winning. The result also carries the text it was read from, which
// rows later report as their source.
std::optional<StatementDate::FoundPeriod>
templateStatementPeriod(const std::vector<std::vector<TextFragment>>& pages,
                        const StatementTemplate& statementTemplate,
                        const std::optional<DocumentMetadata>& metadata) {
    const bool monthFirst = statementTemplate.isMonthFirst();
    const auto& label = periodLabelPattern();
    if (!label)
        return std::nullopt;
    std::vector<StatementDate::FoundPeriod> candidates;
    if (metadata && metadata->statementPeriod) {
        if (const auto period =
                StatementDate::periodFromFirstTwoDates(*metadata->statementPeriod, monthFirst))
            candidates.push_back({*period, *metadata->statementPeriod});
    }
    if (metadata) {
        for (const auto& line : metadata->headerLines)
            if (const auto period = periodAfterLabel(*label, line, monthFirst))
                candidates.push_back({*period, line});
    }
    // A fragment must end above this limit to be used. With a header top of 0.30 the limit is
    // 0.295, which keeps the column titles and the rows, with dates of their own, out of the
    // period search.
    const double headerLimit = statementTemplate.furniture.headerTop
                                   ? *statementTemplate.furniture.headerTop - periodAboveHeader
                                   : periodZoneBottom;
    // Pages repeat their header lines: each distinct line is read once.
    using Readings = std::unordered_map<std::string, std::optional<StatementDate::Period>>;
    // Two maps are needed because one line can read differently in each way: dates standing before
    // a label count for the plain reading but not for the one after the label. Failed readings are
    // stored as well, so a repeated line without a period is not parsed again.
    Readings afterLabel;
    Readings firstTwoDates;
    const auto readOnce = [](Readings& readings, const std::string& line, const auto& read) {
        const auto found = readings.find(line);
        return found != readings.end() ? found->second
                                       : readings.emplace(line, read()).first->second;
    };
    const auto periodOf = [&](const std::string& line) {
        return readOnce(firstTwoDates, line,
                        [&] { return StatementDate::periodFromFirstTwoDates(line, monthFirst); });
    };
    for (const auto& fragments : pages) {
        std::vector<TextFragment> header;
        for (const auto& fragment : fragments)
            if (fragment.provenance.bbox.maxY() <= headerLimit)
                header.push_back(fragment);
        const auto lines = groupedLineTexts(header);
        // Each line is tried in a fixed order: a label with both dates after it, then, if the rule
        // is on, two dates without a label, then a label whose dates stand on the next line. The
        // first success ends the work on that line.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            if (const auto period = readOnce(
                    afterLabel, line, [&] { return periodAfterLabel(*label, line, monthFirst); })) {
                candidates.push_back({*period, line});
                continue;
            }
            if (RuleSwitch::isRuleEnabled(Rule::templatePeriodDatedLine)) {
                if (const auto period = periodOf(line)) {
                    candidates.push_back({*period, line});
                    continue;
                }
            }
            // Here the label and its dates are split over two lines, so the source joins both
            // texts. The bounds test comes first because the last line has no successor.
            if (i + 1 < lines.size() && StatementDate::mayHoldPeriodLabel(line) &&
                label->contains(line)) {
                if (const auto period = periodOf(lines[i + 1]))
                    candidates.push_back({*period, line + " " + lines[i + 1]});
            }
        }
    }
    // Repeats of the same period on several pages do no harm, but a single differing candidate
    // rejects them all. Since metadata is added first, its text becomes the source when it agrees
    // with the pages.
    if (!candidates.empty()) {
        bool oneDistinct = true;
        for (const auto& candidate : candidates)
            oneDistinct = oneDistinct && candidate.period == candidates.front().period;
        if (oneDistinct && isUsablePeriod(candidates.front().period))
            return candidates.front();
    }
    // Reached with no candidates, with contradicting ones and with a period that is not usable.
    if (!RuleSwitch::isRuleEnabled(Rule::templateYearToDatePeriod))
        return std::nullopt;
    const auto& yearToDate = yearToDatePattern();
    if (!yearToDate)
        return std::nullopt;
    // This search covers the whole page, not just the header zone, and the first matching line
    // decides. "2023 Totals Year-to-Date" gives 2023-01-01 to 2023-12-31.
    for (const auto& fragments : pages) {
        // Lines are joined with spaces, so the unspaced "Year-to-Date" stands
        // within one word; no other letters fold to its letters.
        if (std::none_of(fragments.begin(), fragments.end(), [](const TextFragment& fragment) {
                return text::containsAsciiIgnoringCase(fragment.text, "year-to-date");
            }))
            continue;
        for (const auto& line : groupedLineTexts(fragments)) {
            const auto match = yearToDate->firstMatch(line);
            if (!match)
                continue;
            const auto group = match->group(line, 1);
            const auto year = group ? wholeNumber(*group) : std::nullopt;
            if (year)
                return StatementDate::FoundPeriod{{YMD{*year, 1, 1}, YMD{*year, 12, 31}}, line};
        }
    }
    return std::nullopt;
}

std::optional<std::string> carriedRowDate(const StatementTemplate& statementTemplate,
                                          const std::optional<std::string>& carriedDate) {
    if (!statementTemplate.rowContinuation.carryForwardDates)
        return std::nullopt;
    return carriedDate;
}

// Looks for the date in the date cell, then at the head of the description, then in the carried
// date, and gives nothing if none can be read. `descriptionParts` is changed only when a date was
// found in it, so callers must use it after this call rather than a copy made before.
std::optional<TemplateRowDate> readTemplateRowDate(
    const std::optional<std::string>& dateText, std::vector<std::string>& descriptionParts,
    const StatementTemplate& statementTemplate, const std::optional<std::string>& carriedDate,
    const std::optional<std::string>& previousDate,
    const std::optional<StatementDate::FoundPeriod>& period) {
    const auto& config = statementTemplate.dateConfig;
    const bool monthFirst = statementTemplate.isMonthFirst();
    TemplateRowDate row;
    std::optional<std::string> printed = dateText;
    if (!printed && config.embeddedInDescription && !descriptionParts.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < descriptionParts.size(); ++i) {
            if (i > 0)
                joined += ' ';
            joined += descriptionParts[i];
        }
        const auto words = text::splitPieces(joined, ' ');
        const std::size_t count = text::splitPieces(config.format, ' ').size();
        // At least one word must remain as the description. With "dd MMM", the parts "05 Mar" and
        // "Coffee shop" are joined and cut into the head "05 Mar" and the rest "Coffee shop"; the
        // cut follows words, not the borders of the parts.
        if (count < words.size()) {
            std::string head;
            std::string rest;
            for (std::size_t i = 0; i < words.size(); ++i) {
                std::string& part = i < count ? head : rest;
                if (!part.empty())
                    part += ' ';
                part += words[i];
            }
            const auto date = parseTemplateDate(head, config.format, true);
            if (date && (!config.hasYear || date->year)) {
                printed = head;
                // The date leaves the description and the remaining parts become a single one, so
                // the date is not shown twice.
                descriptionParts = {rest};
            }
        }
    }
    if (!printed) {
        // Carrying comes last so that a row's own date takes precedence. The flag is set only when
        // a date was really carried.
        printed = carriedRowDate(statementTemplate, carriedDate);
        row.dateFilledDown = printed.has_value();
    }
    if (!printed)
        return std::nullopt;
    // A carried date is read with the same format as a printed one, so it has to be kept in its
    // printed form; a text in some other layout would leave the row without a date.
    const auto date = parseTemplateDate(*printed, config.format, monthFirst);
    if (!date || (config.hasYear && !date->year))
        return std::nullopt;
    row.printedDate = printed;
    const std::string trimmed(text::trimWhitespace(*printed));
    // A printed year needs no inference, so the inferred date and its flag are left untouched.
    if (config.hasYear || date->year) {
        row.date = StatementDate::statementDateText(*date);
        return row;
    }
    // A template that sets no rule is treated as using the statement period.
    switch (config.yearEnrichment.value_or(YearEnrichmentRule::statementPeriod)) {
    case YearEnrichmentRule::previousRow: {
        std::optional<StatementDate::YMD> previous;
        if (previousDate)
            previous = StatementDate::parseStatementDate(*previousDate, monthFirst, std::nullopt);
        // The previous row's year is taken over, and the day is checked against it because a
        // yearless February 29 was let through earlier. After a row in 2023, "02/29" stays as
        // printed text; after one in 2024 it becomes "2024-02-29".
        if (previous && previous->year && date->day <= monthLength(date->month, *previous->year)) {
            row.date = dayText(*previous->year, date->month, date->day);
            row.inferredDate = row.date;
            row.dateYearInferred = true;
        } else {
            row.date = trimmed;
        }
        break;
    }
    case YearEnrichmentRule::none:
        row.date = trimmed;
        break;
    case YearEnrichmentRule::statementPeriod:
        // Without a period, or when the day cannot be placed in it, control falls to the printed
        // text below. The source is recorded only when the period really supplied the year, so a
        // reader can trace the inference.
        if (period) {
            if (const auto resolved = StatementDate::resolveYearFromPeriod(*date, period->period)) {
                row.date = StatementDate::statementDateText(resolved->date);
                row.inferredDate = row.date;
                row.dateYearInferred = true;
                row.periodSource = period->source;
                break;
            }
        }
        row.date = trimmed;
        break;
    }
    return row;
}

} // namespace vx::TemplateExtractor
