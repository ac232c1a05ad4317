#include "core/StatementDate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "core/TextMemo.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::StatementDate {

namespace {

// A period text may hold anything between its two dates, but a statement
// period that spans more than this cannot be one.
constexpr std::int64_t maxPeriodDays = 400;
// Dates a few days outside the printed period still belong to it (postings
// after the cut-off, value dates before it).
constexpr std::int64_t periodSlackDays = 7;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// An integer of ASCII digits with an optional leading sign.
std::optional<int> readInteger(std::string_view token) {
    const bool plus = token.starts_with('+');
    if (plus)
        token.remove_prefix(1);
    // from_chars takes a leading "-" itself; after a "+" no second sign may follow.
    if (token.empty() || token.front() == '+' || (plus && token.front() == '-'))
        return std::nullopt;
    int value = 0;
    const char* const end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::vector<std::string_view> splitAt(std::string_view value, std::string_view separators) {
    std::vector<std::string_view> pieces;
    // A date has at most a few pieces: they are given room at once.
    pieces.reserve(4);
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find_first_of(separators, start);
        if (end == std::string_view::npos)
            end = value.size();
        if (end > start)
            pieces.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool isAllNumeric(std::string_view value) {
    // The only numbers among ASCII characters are its digits.
    if (text::isAscii(value))
        return std::all_of(value.begin(), value.end(), isAsciiDigit);
    for (const char32_t c : text::ScalarsOf(value)) {
        if (!text::isNumeric(c))
            return false;
    }
    return true;
}

std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days since 1970-01-01 in the proleptic Gregorian calendar. Months outside
// 1...12 and days beyond the month's end run on into the following ones, so
// every input has a count and only differences are meaningful.
std::int64_t dayCount(std::int64_t year, std::int64_t month, std::int64_t day) {
    year += floorDivide(month - 1, 12);
    month = month - 1 - floorDivide(month - 1, 12) * 12 + 1;
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDivide(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t monthFromMarch = (month + 9) % 12;
    const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + (day - 1);
}

std::int64_t dayCount(const YMD& date) {
    return dayCount(date.year.value_or(0), date.month, date.day);
}

// The two bounds' years, when the period is one a statement could print: both
// years present and positive, the upper the same as the lower or the next.
std::optional<std::pair<std::int64_t, std::int64_t>> periodYears(const Period& period) {
    if (!period.lower.year || !period.upper.year)
        return std::nullopt;
    const std::int64_t lower = *period.lower.year;
    const std::int64_t upper = *period.upper.year;
    if (lower < 1 || upper < lower || upper - lower > 1)
        return std::nullopt;
    return std::pair{lower, upper};
}

std::vector<std::int64_t> candidateYears(std::int64_t lower, std::int64_t upper) {
    std::vector<std::int64_t> years;
    for (const std::int64_t year : {lower - 1, lower, upper, upper + 1}) {
        if (year >= 1 && std::find(years.begin(), years.end(), year) == years.end())
            years.push_back(year);
    }
    return years;
}

bool liesNearPeriod(std::int64_t year, const YMD& date, const Period& period,
                    std::int64_t slackDays = periodSlackDays) {
    if (!isValidDay(year, date.month, date.day))
        return false;
    const std::int64_t count = dayCount(year, date.month, date.day);
    return count >= dayCount(period.lower) - slackDays &&
           count <= dayCount(period.upper) + slackDays;
}

std::optional<YMD> withInferredYear(const YMD& date, const std::optional<Period>& period) {
    if (date.year || !period || !RuleSwitch::isRuleEnabled(Rule::yearInference))
        return date;
    if (const auto resolved = resolveYearFromPeriod(date, *period); resolved && resolved->inferred)
        return resolved->date;
    return date;
}

std::optional<YMD> checkedDate(std::optional<int> year, int month, int day,
                               const std::optional<Period>& period) {
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return withInferredYear(YMD{year, month, day}, period);
}

// "05/03/2024", "2024-03-05", "05.03": every part all numeric.
std::optional<std::optional<YMD>> readNumericDate(std::string_view piece, bool monthFirst,
                                                  const std::optional<Period>& period) {
    const std::vector<std::string_view> parts = splitAt(piece, "/.-");
    if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), isAllNumeric))
        return std::nullopt;
    // Numeric parts of ASCII are digits, one character each.
    const auto characters = [](std::string_view part) {
        return text::isAscii(part) ? static_cast<int>(part.size()) : text::graphemeCount(part);
    };
    if (parts.size() == 3 && characters(parts[0]) == 4) {
        const auto month = readInteger(parts[1]);
        const auto day = readInteger(parts[2]);
        if (month && day) {
            const auto year = parseYearToken(parts[0]);
            if (!year || *month < 1 || *month > 12 || *day < 1 || *day > 31)
                return std::optional<YMD>();
            return std::optional<YMD>(YMD{year, *month, *day});
        }
    }
    const auto a = readInteger(parts[0]);
    const auto b = readInteger(parts[1]);
    if (!a || !b || parts.size() > 3)
        return std::optional<YMD>();
    std::optional<int> year;
    if (parts.size() == 3) {
        year = parseYearToken(parts[2]);
        if (!year)
            return std::optional<YMD>();
    }
    return monthFirst ? checkedDate(year, *a, *b, period) : checkedDate(year, *b, *a, period);
}

// A day and a month with a space after the day's point, as scans often read
// them: "05. 03." or "05. 03.24". The month's point is required, so that no
// amount read with a space ("5. 03") becomes a date.
bool isSpacedDayAndMonth(std::string_view day, std::string_view month) {
    const auto digitsThenPoint = [](std::string_view piece) {
        const std::size_t point = piece.find('.');
        return point >= 1 && point <= 2 &&
               std::all_of(piece.begin(), piece.begin() + point, isAsciiDigit);
    };
    if (!digitsThenPoint(day) || day.size() != day.find('.') + 1 || !digitsThenPoint(month))
        return false;
    const std::string_view year = month.substr(month.find('.') + 1);
    return (year.empty() || year.size() == 2 || year.size() == 4) &&
           std::all_of(year.begin(), year.end(), isAsciiDigit);
}

// False for a text the pattern below cannot change, found without a search:
// it has no space, or it does not open with one or two digits, a space or
// none, and a separator. Most dates and amounts are such texts. The first
// bytes above ASCII may be digits of another script, which the pattern takes.
bool mayOpenWithSpacedSeparator(std::string_view text) {
    if (text.find(' ') == std::string_view::npos)
        return false;
    const std::string_view opening = text.substr(0, 3);
    if (std::any_of(opening.begin(), opening.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80u; }))
        return true;
    std::size_t at = 0;
    while (at < opening.size() && isAsciiDigit(opening[at]))
        ++at;
    if (at == 0 || at > 2)
        return false;
    if (at < text.size() && text[at] == ' ')
        ++at;
    return at < text.size() && (text[at] == '/' || text[at] == '.' || text[at] == '-');
}

} // namespace

std::string withSeparatorsClosedUp(std::string text) {
    if (!mayOpenWithSpacedSeparator(text))
        return text;
    static const text::Regex spaced(
        R"(^(\d{1,2}) ?([/.\-]) ?(\d{1,2}) ?\2 ?(\d{4}|\d{2})(?![\d.,/\-]))");
    const auto match = spaced.firstMatch(text);
    if (!match || match->text(text).find(' ') == std::string_view::npos)
        return text;
    const std::string_view mark = match->group(text, 2).value_or("/");
    std::string closed = std::string(match->group(text, 1).value_or("")) + std::string(mark) +
                         std::string(match->group(text, 3).value_or("")) + std::string(mark) +
                         std::string(match->group(text, 4).value_or(""));
    return closed + text.substr(match->range.end);
}

namespace {

// "15 Jan 2024", "Jan 15, 2024", "15th January 2024", "15 de enero de 2024", "01JAN 2024".
std::optional<YMD> readWordDate(std::string_view lower, const std::optional<Period>& period) {
    const std::vector<std::string_view> pieces = splitAt(lower, " -/,.");
    std::vector<std::string> tokens(pieces.begin(), pieces.end());
    bool glued = false;
    if (!tokens.empty() && RuleSwitch::isRuleEnabled(Rule::gluedDayMonth)) {
        const std::u32string first = text::toScalars(tokens.front());
        const auto letter = std::find_if(first.begin(), first.end(), text::isLetter);
        const std::string digits = text::fromScalars(
            std::u32string_view(first.data(), static_cast<std::size_t>(letter - first.begin())));
        const std::string month = text::fromScalars(
            std::u32string_view(first).substr(static_cast<std::size_t>(letter - first.begin())));
        const bool found = letter != first.end();
        if (found && !digits.empty() && isAllNumeric(digits) && text::graphemeCount(month) == 3 &&
            monthNumberFromName(month)) {
            std::vector<std::string> split{digits, month};
            split.insert(split.end(), tokens.begin() + 1, tokens.end());
            tokens = std::move(split);
            if (tokens.size() < 3 || !parseYearToken(tokens[2]))
                return std::nullopt;
            glued = true;
        }
    }
    std::erase_if(tokens, [](const std::string& token) {
        return Lexicon::isWord(Lexicon::Term::dateJoiningWord, token);
    });
    std::optional<int> year;
    if (tokens.size() == 3) {
        year = parseYearToken(tokens[2]);
        if (!year)
            return std::nullopt;
    } else if (tokens.size() != 2) {
        return std::nullopt;
    }
    auto day = parseDayToken(tokens[0]);
    auto month = monthNumberFromName(tokens[1]);
    if (!day || !month) {
        if (glued)
            return std::nullopt;
        month = monthNumberFromName(tokens[0]);
        day = parseDayToken(tokens[1]);
        if (!day || !month)
            return std::nullopt;
    }
    return checkedDate(year, *month, *day, period);
}

// Cyrillic letters that OCR and some fonts put in place of Latin ones.
char32_t latinLookAlike(char32_t c) {
    static constexpr std::array<std::pair<char32_t, char32_t>, 14> pairs{{
        {U'\u0430', U'a'},
        {U'\u0432', U'b'},
        {U'\u0435', U'e'},
        {U'\u043A', U'k'},
        {U'\u043C', U'm'},
        {U'\u043D', U'h'},
        {U'\u043E', U'o'},
        {U'\u0440', U'p'},
        {U'\u0441', U'c'},
        {U'\u0442', U't'},
        {U'\u0443', U'y'},
        {U'\u0445', U'x'},
        {U'\u0433', U'r'},
        {U'\u043F', U'n'},
    }};
    for (const auto& [cyrillic, latin] : pairs) {
        if (c == cyrillic)
            return latin;
    }
    return c;
}

const text::Regex& periodLabel() {
    static const text::Regex pattern(
        R"((?<!\b(?:interest-free|grace|introductory|cooling-off|probationary)\s)\b(?:statement\s+period|billing\s+period|statement\s+date\s+range|date\s+range|for\s+the\s+period|period\s+covered|period\s+from|period|p[ée]riode|per[ií]odo|(?:abrechnungs)?zeitraum)\b\s*[:\-–]?\s*)",
        text::Regex::caseInsensitive);
    return pattern;
}

// Whether an ASCII text has fewer digits than the shortest date with a year
// ("1/1/24"); any other text may hold more.
bool tooFewDigitsForADate(std::string_view text) {
    constexpr std::ptrdiff_t fewestDigits = 4;
    return text::isAscii(text) &&
           std::count_if(text.begin(), text.end(), isAsciiDigit) < fewestDigits;
}

// The period read from the text after the first label match that yields one.
std::optional<Period> periodAfterLabel(std::string_view line, bool monthFirst) {
    if (!mayHoldPeriodLabel(line))
        return std::nullopt;
    for (const auto& match : periodLabel().allMatches(line)) {
        if (auto period = periodFromFirstTwoDates(line.substr(match.range.begin), monthFirst))
            return period;
    }
    return std::nullopt;
}

// Two dates with their years joined by a language's words for "from" and
// "to", with no label before them: "Kontoauszug vom 01.01.2020 bis
// 02.02.2020", "Relevé du 01/03/2026 au 31/03/2026" (Rule::periodRangeWords).
const text::Regex& periodBetweenRangeWords() {
    static const std::string date =
        R"((?:\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{1,2}\.?[ \-]\p{L}{3,9}\.?[ \-]\d{4}))";
    static const text::Regex pattern(
        "\\b(?:" + Lexicon::alternation(Lexicon::Term::periodRangeFrom) + ")\\s+" + date +
            "\\s+(?:" + Lexicon::alternation(Lexicon::Term::periodRangeTo) + ")\\s+" + date +
            "(?!\\d)",
        text::Regex::caseInsensitive);
    return pattern;
}

// Whether an ASCII text has fewer digits than two dates with their years
// ("1/1/24 to 5/1/24"); any other text may hold more.
bool tooFewDigitsForTwoDates(std::string_view text) {
    constexpr std::ptrdiff_t fewestDigits = 8;
    return text::isAscii(text) &&
           std::count_if(text.begin(), text.end(), isAsciiDigit) < fewestDigits;
}

std::optional<Period> periodBetweenWords(std::string_view line, bool monthFirst) {
    if (tooFewDigitsForTwoDates(line) || !RuleSwitch::isRuleEnabled(Rule::periodRangeWords))
        return std::nullopt;
    for (const auto& match : periodBetweenRangeWords().allMatches(line)) {
        if (auto period = periodFromFirstTwoDates(match.text(line), monthFirst))
            return period;
    }
    return std::nullopt;
}

// The period a header line prints: after its label, or between range words.
std::optional<Period> printedPeriod(std::string_view line, bool monthFirst) {
    if (auto period = periodAfterLabel(line, monthFirst))
        return period;
    return periodBetweenWords(line, monthFirst);
}

double centre(const TextFragment& fragment) {
    return fragment.bbox().y + fragment.bbox().height / 2;
}

using Line = std::vector<const TextFragment*>;

std::string lineText(const Line& line) {
    std::string result;
    for (const TextFragment* fragment : line) {
        if (!result.empty())
            result.push_back(' ');
        result += fragment->text;
    }
    return result;
}

bool inHeaderBand(const TextFragment& fragment) {
    return fragment.role == TextRole::pageHeader || fragment.bbox().y < 0.2;
}

// Where the page's first table starts, when a letter's address window and the
// statement's heading lines above it push that below the top band: the
// heading lines above the table are header lines too, down to the upper part
// of the page (Rule::periodAboveTable). Nothing while the rule is off, or on
// a page without a table.
std::optional<double> topOfFirstTable(const Page& page) {
    if (!RuleSwitch::isRuleEnabled(Rule::periodAboveTable))
        return std::nullopt;
    std::optional<double> top;
    for (const ExtractedTable& table : page.tables) {
        if (table.bbox && std::isfinite(table.bbox->y))
            top = std::min(top.value_or(table.bbox->y), table.bbox->y);
    }
    if (top)
        top = std::min(*top, threshold::periodAboveTable::lowestTableTop);
    return top;
}

bool inHeaderBand(const TextFragment& fragment, std::optional<double> tableTop) {
    if (inHeaderBand(fragment))
        return true;
    const BoundingBox& box = fragment.bbox();
    return tableTop && box.y + box.height <= *tableTop;
}

// The lines of text at the top of each page outside every table, top to bottom.
std::vector<Line> headerLines(const Page& page,
                              const std::unordered_set<TextFragment>& tableFragments) {
    const std::optional<double> tableTop = topOfFirstTable(page);
    std::vector<const TextFragment*> fragments;
    for (const TextFragment& fragment : page.fragments) {
        const BoundingBox& box = fragment.bbox();
        // A box that is not finite is on no line; leaving it out also keeps the
        // orderings below strict.
        if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.height) ||
            !std::isfinite(centre(fragment)))
            continue;
        if (inHeaderBand(fragment, tableTop) && !tableFragments.contains(fragment))
            fragments.push_back(&fragment);
    }
    std::stable_sort(
        fragments.begin(), fragments.end(),
        [](const TextFragment* a, const TextFragment* b) { return centre(*a) < centre(*b); });
    std::vector<Line> lines;
    for (const TextFragment* fragment : fragments) {
        if (!lines.empty()) {
            const TextFragment& first = *lines.back().front();
            if (std::abs(centre(*fragment) - centre(first)) <=
                std::max(0.6 * first.bbox().height, 0.008)) {
                lines.back().push_back(fragment);
                continue;
            }
        }
        lines.push_back({fragment});
    }
    for (Line& line : lines) {
        std::stable_sort(
            line.begin(), line.end(),
            [](const TextFragment* a, const TextFragment* b) { return a->bbox().x < b->bbox().x; });
    }
    return lines;
}

} // namespace

bool isValidDay(std::int64_t year, int month, int day) {
    static constexpr std::array<int, 12> lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : lengths[static_cast<std::size_t>(month - 1)];
    return day <= length;
}

std::optional<int> parseYearToken(std::string_view token) {
    const auto value = readInteger(token);
    if (!value)
        return std::nullopt;
    if (token.size() == 2)
        return 2000 + *value;
    if (token.size() == 4 && *value >= earliestYear && *value <= latestYear)
        return *value;
    return std::nullopt;
}

std::optional<int> parseDayToken(std::string_view token) {
    const std::string_view trimmed = text::trim(token, [](char32_t c) { return c == U'.'; });
    if (const auto day = readInteger(trimmed))
        return day;
    if (const auto* suffix = Lexicon::ending(Lexicon::Term::dayOrdinalSuffix, trimmed)) {
        const std::string_view number = trimmed.substr(0, trimmed.size() - suffix->folded.size());
        if (!number.empty())
            return readInteger(number);
    }
    return std::nullopt;
}

std::optional<int> monthNumberFromName(std::string_view name) {
    const std::string lower = text::lowercased(name);
    const std::string_view trimmed = text::trim(lower, [](char32_t c) {
        return c < 0x80 &&
               std::string_view(".,-;:()").find(static_cast<char>(c)) != std::string_view::npos;
    });
    std::u32string scalars = text::toScalars(trimmed);
    std::transform(scalars.begin(), scalars.end(), scalars.begin(), latinLookAlike);
    const std::string folded = text::fromScalars(scalars);
    if (text::graphemeCount(folded) <= 2 || !text::isLetter(scalars.front()))
        return std::nullopt;
    return Lexicon::monthNumber(folded);
}

namespace {

std::optional<YMD> readStatementDate(std::string_view printed, bool monthFirst,
                                     const std::optional<Period>& period) {
    const std::string lower =
        withSeparatorsClosedUp(text::lowercased(text::trimWhitespace(printed)));
    const std::vector<std::string_view> pieces = splitAt(lower, " ");
    if (pieces.empty())
        return std::nullopt;
    if (const auto numeric = readNumericDate(pieces.front(), monthFirst, period))
        return *numeric;
    if (pieces.size() >= 2 && isSpacedDayAndMonth(pieces[0], pieces[1])) {
        const std::string joined = std::string(pieces[0]) + std::string(pieces[1]);
        if (const auto numeric = readNumericDate(joined, monthFirst, period))
            return *numeric;
    }
    return readWordDate(lower, period);
}

// What a date's reading depends on besides its text and the rules.
struct DateConditions {
    bool monthFirst = false;
    std::optional<Period> period;

    friend bool operator==(const DateConditions&, const DateConditions&) = default;
};

} // namespace

std::optional<YMD> parseStatementDate(std::string_view printed, bool monthFirst,
                                      const std::optional<Period>& period) {
    // Every form reads its day with ASCII digits (std::from_chars): a text
    // without one names no date, whatever its script.
    if (printed.find_first_of("0123456789") == std::string_view::npos)
        return std::nullopt;
    // Each pass over a statement's rows (their kinds, their years, every check
    // of the verdict) reads the same date cells again.
    thread_local TextMemo<std::optional<YMD>, DateConditions> memo;
    return memo.answer(printed, DateConditions{monthFirst, period},
                       [&] { return readStatementDate(printed, monthFirst, period); });
}

std::optional<ResolvedDate> resolveYearFromPeriod(const YMD& date, const Period& period) {
    if (date.year)
        return ResolvedDate{date, false};
    const auto years = periodYears(period);
    if (!years)
        return std::nullopt;
    const std::int64_t span = dayCount(period.upper) - dayCount(period.lower);
    if (span < 0 || span > maxPeriodDays)
        return std::nullopt;
    // A period of nearly a year brings the same day of the month just outside
    // one end within the slack of the other end: "03 Oct" of a statement from
    // 01 Oct 2024 to 30 Sep 2025 is also three days after its end in 2025. The
    // one year that puts the day inside the period itself is then the year.
    const auto onlyYear = [&](std::int64_t slack) -> std::pair<int, std::int64_t> {
        int count = 0;
        std::int64_t kept = 0;
        for (const std::int64_t year : candidateYears(years->first, years->second)) {
            if (liesNearPeriod(year, date, period, slack)) {
                kept = year;
                ++count;
            }
        }
        return {count, kept};
    };
    auto [count, kept] = onlyYear(periodSlackDays);
    if (count > 1)
        std::tie(count, kept) = onlyYear(0);
    if (count != 1 || kept > std::numeric_limits<int>::max())
        return std::nullopt;
    return ResolvedDate{YMD{static_cast<int>(kept), date.month, date.day}, true};
}

std::string statementDateText(const YMD& date) {
    std::array<char, 48> buffer{};
    if (date.year)
        std::snprintf(buffer.data(), buffer.size(), "%04d-%02d-%02d", *date.year, date.month,
                      date.day);
    else
        std::snprintf(buffer.data(), buffer.size(), "--%02d-%02d", date.month, date.day);
    return buffer.data();
}

namespace {

// The dates with a year that a text mentions, in text order.
std::vector<YMD> datesMentioned(std::string_view printed, bool monthFirst) {
    static const std::array<text::Regex, 4> patterns{
        text::Regex(R"(\b\d{4}-\d{1,2}-\d{1,2}\b)"),
        text::Regex(R"(\b\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}\b)"),
        text::Regex(R"(\b\d{1,2}\.?[ \-]\p{L}{3,9}\.?[ \-,]+\d{4}\b)"),
        text::Regex(R"(\b[A-Za-z]{3,9}\.? \d{1,2},? \d{4}\b)"),
    };
    if (tooFewDigitsForADate(printed))
        return {};
    std::vector<std::pair<std::size_t, YMD>> dates;
    std::unordered_set<std::size_t> starts;
    for (const text::Regex& pattern : patterns) {
        for (const auto& match : pattern.allMatches(printed)) {
            std::string mention(match.text(printed));
            std::replace(mention.begin(), mention.end(), ',', ' ');
            const auto date = parseStatementDate(mention, monthFirst, std::nullopt);
            if (!date || !date->year || !starts.insert(match.range.begin).second)
                continue;
            dates.emplace_back(match.range.begin, *date);
        }
    }
    std::stable_sort(dates.begin(), dates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<YMD> days;
    for (const auto& [at, date] : dates)
        days.push_back(date);
    return days;
}

// The day a count of days since 1970-01-01 falls on (the inverse of dayCount).
YMD dayOfCount(std::int64_t count) {
    const std::int64_t shifted = count + 719468;
    const std::int64_t era = floorDivide(shifted, 146097);
    const std::int64_t dayOfEra = shifted - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return YMD{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

// The twelve months up to the date printed after a statement date's label:
// the period in which a date printed without its year is placed.
std::optional<Period> yearUpToStatementDate(std::string_view line, bool monthFirst) {
    constexpr Lexicon::Term label = Lexicon::Term::statementDateLabel;
    const Lexicon::Text text(line);
    const auto at = Lexicon::earliest(label, text);
    if (!at)
        return std::nullopt;
    // The label holds no digit: the first date after where it starts is its
    // date, read in the text as the label was found in it.
    const std::string_view folded = text.as(Lexicon::foldingOf(label));
    const auto dates = datesMentioned(folded.substr(*at), monthFirst);
    // Two dates after the label ("Opening/Closing date 06/18/25 - 07/17/25")
    // are a range or another label's date: neither names the one day.
    if (dates.size() != 1 ||
        !isValidDay(*dates.front().year, dates.front().month, dates.front().day))
        return std::nullopt;
    const YMD& statementDay = dates.front();
    // The same day a year before, 28 February for a 29th.
    const int year = *statementDay.year - 1;
    const YMD yearBefore{year, statementDay.month,
                         isValidDay(year, statementDay.month, statementDay.day) ? statementDay.day
                                                                                : 28};
    return Period{dayOfCount(dayCount(yearBefore) + 1), statementDay};
}

} // namespace

std::optional<Period> periodFromFirstTwoDates(std::string_view printed, bool monthFirst) {
    const auto dates = datesMentioned(printed, monthFirst);
    if (dates.size() < 2 || dates[0] > dates[1])
        return std::nullopt;
    return Period{dates[0], dates[1]};
}

bool mayHoldPeriodLabel(std::string_view line) {
    // Every label names a period or a date range; no other ASCII letters
    // fold to these.
    return !text::isAscii(line) || text::containsAsciiIgnoringCase(line, "period") ||
           text::containsAsciiIgnoringCase(line, "range") ||
           text::containsAsciiIgnoringCase(line, "zeitraum");
}

namespace {

// Reads `read` (a line's text to a period) over the metadata's header lines
// and the header lines of every page outside every table, and over a line
// that ends in a label (isLabel) joined with the line under it; the periods
// found, with the line each came from.
template <typename Label, typename Read>
std::vector<FoundPeriod> periodsInHeaderLines(const Document& document, Label isLabel, Read read,
                                              std::vector<int>* pages = nullptr) {
    std::vector<FoundPeriod> candidates;
    // The page position each candidate came from, -1 for the metadata.
    const auto noteFrom = [&](int page) {
        if (pages)
            pages->resize(candidates.size(), page);
    };
    if (document.metadata) {
        for (const std::string& line : document.metadata->headerLines) {
            if (const auto period = read(line))
                candidates.push_back({*period, line});
        }
    }
    noteFrom(-1);

    std::unordered_set<TextFragment> tableFragments;
    for (const Page& page : document.pages) {
        for (const ExtractedTable& table : page.tables) {
            for (const auto& row : table.rows) {
                // Only a fragment in the header band can equal one there.
                for (const Cell& cell : row)
                    for (const TextFragment& fragment : cell.fragments)
                        if (inHeaderBand(fragment))
                            tableFragments.insert(fragment);
            }
        }
    }
    for (std::size_t position = 0; position < document.pages.size(); ++position) {
        const Page& page = document.pages[position];
        const std::vector<Line> lines = headerLines(page, tableFragments);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string joined = lineText(lines[i]);
            if (const auto period = read(joined)) {
                candidates.push_back({*period, joined});
                continue;
            }
            // A label at the end of one line with its dates on the next.
            if (i + 1 == lines.size() || !isLabel(joined))
                continue;
            if (std::abs(centre(*lines[i].front()) - centre(*lines[i + 1].front())) > 0.035)
                continue;
            const std::string both = joined + " " + lineText(lines[i + 1]);
            if (const auto period = read(both))
                candidates.push_back({*period, both});
        }
        noteFrom(static_cast<int>(position));
    }
    return candidates;
}

// The one period all candidates agree on, when it is one a statement prints.
std::optional<FoundPeriod> agreedPeriod(const std::vector<FoundPeriod>& candidates) {
    if (candidates.empty())
        return std::nullopt;
    const Period& first = candidates.front().period;
    for (const FoundPeriod& candidate : candidates) {
        if (candidate.period != first)
            return std::nullopt;
    }
    const auto years = periodYears(first);
    const std::int64_t span = dayCount(first.upper) - dayCount(first.lower);
    if (!years || span < 0 || span > maxPeriodDays)
        return std::nullopt;
    return candidates.front();
}

} // namespace

std::optional<FoundPeriod> findStatementPeriod(const Document& document, bool monthFirst) {
    std::vector<FoundPeriod> candidates;
    if (document.metadata) {
        if (const auto& stated = document.metadata->statementPeriod) {
            if (const auto period = periodFromFirstTwoDates(*stated, monthFirst))
                candidates.push_back({*period, *stated});
        }
    }
    const auto isLabel = [](std::string_view line) {
        return mayHoldPeriodLabel(line) && periodLabel().contains(line);
    };
    auto found = periodsInHeaderLines(
        document, isLabel, [&](std::string_view line) { return printedPeriod(line, monthFirst); });
    candidates.insert(candidates.end(), found.begin(), found.end());
    return agreedPeriod(candidates);
}

std::vector<std::optional<FoundPeriod>> periodsPrintedOnPages(const Document& document,
                                                              bool monthFirst) {
    const auto isLabel = [](std::string_view line) {
        return mayHoldPeriodLabel(line) && periodLabel().contains(line);
    };
    std::vector<int> pages;
    const auto found = periodsInHeaderLines(
        document, isLabel, [&](std::string_view line) { return printedPeriod(line, monthFirst); },
        &pages);
    std::vector<std::optional<FoundPeriod>> printed(document.pages.size());
    for (std::size_t position = 0; position < printed.size(); ++position) {
        std::vector<FoundPeriod> own;
        for (std::size_t k = 0; k < found.size(); ++k)
            if (pages[k] == static_cast<int>(position))
                own.push_back(found[k]);
        printed[position] = agreedPeriod(own);
    }
    return printed;
}

std::optional<FoundPeriod> findStatementDateYear(const Document& document, bool monthFirst) {
    if (!RuleSwitch::isRuleEnabled(Rule::statementDateYear))
        return std::nullopt;
    const auto isLabel = [](std::string_view line) {
        return Lexicon::contains(Lexicon::Term::statementDateLabel, line);
    };
    return agreedPeriod(periodsInHeaderLines(document, isLabel, [&](std::string_view line) {
        return yearUpToStatementDate(line, monthFirst);
    }));
}

bool datesFitPeriod(const Period& period, const std::vector<YMD>& dates) {
    if (dates.empty())
        return true;
    const auto years = periodYears(period);
    // A period that runs backwards comes from no printed statement; nothing fits it.
    if (!years || dayCount(period.upper) < dayCount(period.lower))
        return false;
    const std::vector<std::int64_t> candidates = candidateYears(years->first, years->second);
    std::size_t outside = 0;
    for (const YMD& date : dates) {
        const bool fits =
            date.year ? liesNearPeriod(*date.year, date, period)
                      : std::any_of(candidates.begin(), candidates.end(), [&](std::int64_t year) {
                            return liesNearPeriod(year, date, period);
                        });
        if (!fits)
            ++outside;
    }
    // At most a tenth outside, counted exactly.
    return outside * 10 <= dates.size();
}

} // namespace vx::StatementDate
