#include "grid/CellText.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/AmountParser.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/SplitPieces.h"
#include "platform/text/Text.h"

namespace vx::CellText {
namespace {

// The longest text read as an amount. Reason for the value not recorded.
constexpr int maximumAmountCharacters = 29;

std::string_view trimSpaces(std::string_view value) {
    return text::trim(value, text::isSpaceOrTab);
}

const text::Regex& datePattern() {
    static const text::Regex withGluedDayMonth(
        R"(^(\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-][A-Za-z]{3}([ \-]\d{2,4})?|\d{1,2})" +
        std::string(R"((?i:)") + LineWords::englishMonthAbbreviations() + R"())" +
        R"([ \-/]\d{2,4}|[A-Za-z]{3} \d{1,2}(, \d{4})?)$)");
    static const text::Regex withoutGluedDayMonth(
        R"(^(\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-][A-Za-z]{3}([ \-]\d{2,4})?|[A-Za-z]{3} \d{1,2}(, \d{4})?)$)");
    return RuleSwitch::isRuleEnabled(Rule::gluedDayMonth) ? withGluedDayMonth
                                                          : withoutGluedDayMonth;
}

const text::Regex& dayDotMonthPattern() {
    static const text::Regex pattern(R"(^\d{1,2}\.\d{1,2}$)");
    return pattern;
}

const text::Regex& timeOfDayPattern() {
    static const text::Regex pattern(R"(^\d{1,2}:\d{2}(:\d{2})?( ?[AaPp][Mm])?$)");
    return pattern;
}

// The longest date shape, "May 12, 2024", has twelve characters.
constexpr std::size_t maximumDateCharacters = 12;

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How an ASCII date shape opens: a month name, or one or two digits and then a
// separator or a month name, or four digits and a dash.
bool opensLikeDate(std::string_view text) {
    const auto at = [&](std::size_t index) { return index < text.size() ? text[index] : '\0'; };
    const auto separatorOrLetter = [](char c) {
        return c == '/' || c == '.' || c == '-' || c == ' ' || isAsciiLetter(c);
    };
    if (isAsciiLetter(at(0)))
        return true;
    if (!isAsciiDigit(at(0)))
        return false;
    if (separatorOrLetter(at(1)))
        return true;
    if (!isAsciiDigit(at(1)))
        return false;
    if (separatorOrLetter(at(2)))
        return true;
    return isAsciiDigit(at(2)) && isAsciiDigit(at(3)) && at(4) == '-';
}

// False for a text no date shape can match, so that amounts and longer words
// skip the regex: every shape has a digit and at most twelve characters. Each
// byte that is not a UTF-8 continuation byte starts a character of its own, so
// counting them never overcounts. A byte above ASCII may belong to a digit of
// another script, so only an all-ASCII text is ruled out by its characters.
bool mayBeDateShape(std::string_view trimmed) {
    std::size_t characters = 0;
    bool ascii = true;
    bool digit = false;
    for (const char c : trimmed) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0u) != 0x80u)
            ++characters;
        ascii = ascii && byte < 0x80u;
        digit = digit || isAsciiDigit(c);
    }
    if (characters > maximumDateCharacters)
        return false;
    return !ascii || (digit && opensLikeDate(trimmed));
}

// Reads an ASCII text from its start, a part at a time; each read moves on
// past what it took and fails without moving.
class AsciiReader {
public:
    explicit AsciiReader(std::string_view text)
        : text_(text) {}
    bool atEnd() const { return at_ == text_.size(); }
    // From `least` to `most` digits: as many as stand there, up to `most`. A
    // part after digits never opens with a digit, so taking fewer never helps.
    bool digits(std::size_t least, std::size_t most) {
        std::size_t count = 0;
        while (at_ + count < text_.size() && count < most && isAsciiDigit(text_[at_ + count]))
            ++count;
        if (count < least)
            return false;
        at_ += count;
        return true;
    }
    bool letters(std::size_t count) {
        if (text_.size() - at_ < count ||
            !std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                         text_.begin() + static_cast<std::ptrdiff_t>(at_ + count), isAsciiLetter))
            return false;
        at_ += count;
        return true;
    }
    bool oneOf(std::string_view marks) {
        if (atEnd() || marks.find(text_[at_]) == std::string_view::npos)
            return false;
        ++at_;
        return true;
    }
    bool literal(std::string_view part) {
        if (!text_.substr(at_).starts_with(part))
            return false;
        at_ += part.size();
        return true;
    }
    bool monthAbbreviation() {
        if (text_.size() - at_ < 3)
            return false;
        std::string lower(text_.substr(at_, 3));
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (!LineWords::englishMonthAbbreviation(lower))
            return false;
        at_ += 3;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The forms of the date pattern, read in an ASCII text without it; each form
// is read from the start and must take the whole text.
bool hasAsciiDateForm(std::string_view text, bool gluedDayMonth, bool dayPointMonthPoint) {
    const auto form = [text](const auto& read) {
        AsciiReader reader(text);
        return read(reader);
    };
    // 19.01.: a day and a month, each two digits with a point after it. Without
    // the last point ("19.01") it may be an amount, and stays one.
    if (dayPointMonthPoint && text.size() == 6 && form([](AsciiReader& r) {
            return r.digits(2, 2) && r.literal(".") && r.digits(2, 2) && r.literal(".") &&
                   r.atEnd();
        })) {
        const int day = (text[0] - '0') * 10 + (text[1] - '0');
        const int month = (text[3] - '0') * 10 + (text[4] - '0');
        if (day >= 1 && day <= 31 && month >= 1 && month <= 12)
            return true;
    }
    const auto yearAfter = [](AsciiReader& r, std::string_view marks) {
        return r.atEnd() || (r.oneOf(marks) && r.digits(2, 4) && r.atEnd());
    };
    // 12/05, 12.05.24, 1-5-2024
    if (form([&](AsciiReader& r) {
            return r.digits(1, 2) && r.oneOf("/.-") && r.digits(1, 2) && yearAfter(r, "/.-");
        }))
        return true;
    // 2024-05-12
    if (form([](AsciiReader& r) {
            return r.digits(4, 4) && r.literal("-") && r.digits(2, 2) && r.literal("-") &&
                   r.digits(2, 2) && r.atEnd();
        }))
        return true;
    // 12 May, 12-may-2024
    if (form([&](AsciiReader& r) {
            return r.digits(1, 2) && r.oneOf(" -") && r.letters(3) && yearAfter(r, " -");
        }))
        return true;
    // 12may-2024, 12MAY 24
    if (gluedDayMonth && form([](AsciiReader& r) {
            return r.digits(1, 2) && r.monthAbbreviation() && r.oneOf(" -/") && r.digits(2, 4) &&
                   r.atEnd();
        }))
        return true;
    // May 12, May 12, 2024
    return form([](AsciiReader& r) {
        return r.letters(3) && r.literal(" ") && r.digits(1, 2) &&
               (r.atEnd() || (r.literal(", ") && r.digits(4, 4) && r.atEnd()));
    });
}

// A day and a month name in any language the date reader knows, either way
// round, with the year or without: "02 janv.", "02. März", "16 DIC 2025",
// "Dec 16". The shapes above take only three ASCII letters for a month.
bool isNamedMonthDate(std::string_view trimmed) {
    constexpr std::size_t longest = 24; // "30. September 2026" and some room
    const bool letters = std::any_of(trimmed.begin(), trimmed.end(), [](char c) {
        return isAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80u;
    });
    // One space at most between the parts, as a printed date sets them.
    if (trimmed.size() > longest || !letters ||
        trimmed.find_first_of("0123456789") == std::string_view::npos ||
        trimmed.find("  ") != std::string_view::npos)
        return false;
    const auto words = text::splitPieces(trimmed, " .,-");
    if (words.size() < 2 || words.size() > 3)
        return false;
    const auto isDay = [](std::string_view word) {
        if (word.empty() || word.size() > 2 || !std::all_of(word.begin(), word.end(), isAsciiDigit))
            return false;
        const int day = word.size() == 1 ? word[0] - '0' : (word[0] - '0') * 10 + (word[1] - '0');
        return day >= 1 && day <= 31;
    };
    const bool dayFirst = isDay(words[0]) && StatementDate::monthNumberFromName(words[1]);
    const bool monthFirst = StatementDate::monthNumberFromName(words[0]) && isDay(words[1]);
    if (!dayFirst && !monthFirst)
        return false;
    return words.size() == 2 || StatementDate::parseYearToken(words[2]).has_value();
}

// "12.05": a day and a month, or an amount.
bool isDayDotMonth(std::string_view trimmed) {
    if (!text::isAscii(trimmed))
        return dayDotMonthPattern().matches(trimmed);
    AsciiReader reader(trimmed);
    return reader.digits(1, 2) && reader.literal(".") && reader.digits(1, 2) && reader.atEnd();
}

// The date test on a text already trimmed.
bool isDateShape(std::string_view trimmed) {
    if (mayBeDateShape(trimmed) && hasDateForm(trimmed) && !isDayDotMonth(trimmed))
        return true;
    // A numeric date with spaces around its separators ("05 / 11 / 2024").
    if (trimmed.size() <= 2 * maximumDateCharacters &&
        trimmed.find(' ') != std::string_view::npos &&
        trimmed.find_first_of("/.-") != std::string_view::npos)
        if (const std::string closed = StatementDate::withSeparatorsClosedUp(std::string(trimmed));
            closed.size() < trimmed.size() && mayBeDateShape(closed) && hasDateForm(closed))
            return true;
    return isNamedMonthDate(trimmed);
}

bool hasNumeric(std::string_view value) {
    for (std::size_t offset = 0; offset < value.size();)
        if (text::isNumeric(text::detail::decodeAt(value, offset)))
            return true;
    return false;
}

bool isSignOrCurrency(char32_t c) {
    static constexpr std::u32string_view marks = U"()+-\u2212$£€¥₹₨ ";
    return marks.find(c) != std::u32string_view::npos || text::isWhiteSpace(c);
}

// A value that reads as an amount among letters is text when it holds at
// least this many letters. Reason for the value not recorded.
constexpr int fewestTextLetters = 4;

} // namespace

bool hasDateForm(std::string_view trimmed) {
    if (text::isAscii(trimmed))
        return hasAsciiDateForm(trimmed, RuleSwitch::isRuleEnabled(Rule::gluedDayMonth),
                                RuleSwitch::isRuleEnabled(Rule::dayPointMonthPoint));
    return datePattern().matches(trimmed);
}

std::string_view withoutPostingDateMark(std::string_view value) {
    const std::string_view trimmed = trimSpaces(value);
    if (trimmed.size() < 2 || trimmed.back() != '*' || !isAsciiDigit(trimmed[trimmed.size() - 2]) ||
        !RuleSwitch::isRuleEnabled(Rule::postingDateMark))
        return value;
    const std::string_view date = trimmed.substr(0, trimmed.size() - 1);
    return isDateShape(date) ? date : value;
}

bool isDateLikeText(std::string_view value) {
    return isDateShape(trimSpaces(withoutPostingDateMark(value)));
}

bool isAmountText(std::string_view value) {
    const std::string_view trimmed = trimSpaces(value);
    if (trimmed.empty() || text::graphemeCount(trimmed) > maximumAmountCharacters)
        return false;
    if (!hasNumeric(trimmed))
        return false;
    std::string_view s = trimmed;
    if (const auto marker = LineWords::cellAmountMarker(s)) {
        s = s.substr(0, marker->at);
        if (s.ends_with(' '))
            s.remove_suffix(1);
    }
    if (s.ends_with('-'))
        s.remove_suffix(1);
    if (AmountParser::signLetterSuffix(s))
        s.remove_suffix(2);
    // Signs and currency on either side of each other: "-$12.50", "CHF -12.50".
    s = text::trim(AmountParser::withoutCurrencyMarks(text::trim(s, isSignOrCurrency)),
                   isSignOrCurrency);
    if (s.empty())
        return false;
    for (std::size_t offset = 0; offset < s.size();) {
        const char32_t c = text::detail::decodeAt(s, offset);
        if (!text::isNumeric(c) && !AmountParser::isFigureMark(c))
            return false;
    }
    return !isDateShape(trimmed);
}

bool isAmountWithDecimals(std::string_view value) {
    static const text::Regex decimals(R"(\d[.,]\d{2}(?!\d))");
    return isAmountText(value) && decimals.contains(value);
}

bool isTimeText(std::string_view value) {
    const std::string_view trimmed = trimSpaces(value);
    if (timeOfDayPattern().matches(trimmed))
        return true;
    const std::size_t space = trimmed.find(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view first = trimmed.substr(0, space);
    const std::string_view second = trimmed.substr(space + 1);
    if (first.empty() || second.empty())
        return false;
    return isDateShape(trimSpaces(first)) && timeOfDayPattern().matches(second);
}

bool isDataLikeText(std::string_view value) {
    return isDateLikeText(value) || isAmountText(value) || isTimeText(value);
}

ValueKind valueKind(std::string_view value) {
    const std::string_view trimmed = trimSpaces(value);
    if (trimmed.empty())
        return ValueKind::empty;
    if (isDateLikeText(trimmed) || isTimeText(trimmed))
        return ValueKind::date;
    // A date followed by a number, as in "01/02 1,234.00".
    const std::size_t firstEnd = std::min(trimmed.find(' '), trimmed.size());
    if (isDateLikeText(trimmed.substr(0, firstEnd))) {
        const std::string_view rest = trimSpaces(trimmed.substr(firstEnd));
        std::size_t offset = 0;
        if (!rest.empty() && text::isNumeric(text::detail::decodeAt(rest, offset)))
            return ValueKind::date;
    }
    if (isAmountText(trimmed))
        return ValueKind::number;
    if (!AmountParser::parseAmount(trimmed, false))
        return ValueKind::text;
    int letters = 0;
    for (std::size_t offset = 0; offset < trimmed.size();)
        if (text::isLetter(text::detail::decodeAt(trimmed, offset)))
            ++letters;
    return letters < fewestTextLetters ? ValueKind::number : ValueKind::text;
}

} // namespace vx::CellText
