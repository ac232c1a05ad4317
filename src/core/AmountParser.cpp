#include "core/AmountParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <span>
#include <string>
#include <system_error>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/SplitPieces.h"
#include "platform/text/Text.h"

namespace vx::AmountParser {

namespace {

constexpr std::size_t maxAmountCharacters = 32;

constexpr std::string_view minusSign = "\u2212";
constexpr std::string_view softHyphen = "\u00AD";

// Tried in this order at either end of the text, after upper-casing; "RS." must
// come before "RS" so that the full stop goes with it.
constexpr std::array<std::string_view, 25> currencyCodes{
    "PKR", "INR", "USD", "GBP", "EUR", "SGD", "HKD", "AUD", "CAD", "NZD", "CHF", "JPY", "VND",
    "AED", "MYR", "BRL", "US$", "S$",  "HK$", "A$",  "C$",  "R$",  "RS.", "RS",  "RP"};

// `mayHoldCode` passes over a figure without a capital where a code would
// begin, so every code must open with one and be two or three bytes long.
static_assert(std::all_of(currencyCodes.begin(), currencyCodes.end(), [](std::string_view code) {
    return (code.size() == 2 || code.size() == 3) && code.front() >= 'A' && code.front() <= 'Z';
}));

bool isCurrencySymbol(char32_t c) {
    return c == U'$' || c == U'£' || c == U'€' || c == U'₨' || c == U'₹' || c == U'¥';
}

bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

// "Whitespace" without line breaks: a line break inside a cell is not trimmed
// away, so "12.50\nDR" stays no amount.
std::string_view trimInline(std::string_view value) {
    return text::trimSpacesAndTabs(value);
}

bool containsNumeric(std::string_view value) {
    for (const char32_t c : text::ScalarsOf(value)) {
        if (text::isNumeric(c))
            return true;
    }
    return false;
}

void trimInPlace(std::string& value) {
    const std::string_view trimmed = trimInline(value);
    if (trimmed.size() != value.size())
        value = std::string(trimmed);
}

// The readings of the sign and currency markers, run twice so that a sign may
// stand on either side of a currency code or symbol ("€ -12.50", "-$12.50").
// Each marker found negates the sign once.
std::string stripMarkers(std::string_view start, int& sign) {
    std::string value(start);
    for (int pass = 0; pass < 2; ++pass) {
        if (value.size() >= 2 && value.front() == '(' && value.back() == ')') {
            value = std::string(trimInline(std::string_view(value).substr(1, value.size() - 2)));
            sign = -sign;
        }
        // A plus sign before or after the digits ("+12.50", "1.234,56+") marks a
        // credit and leaves the sign as it is.
        if (value.starts_with('+'))
            value.erase(0, 1);
        if (value.ends_with('+'))
            value.pop_back();
        if (value.starts_with('-')) {
            value.erase(0, 1);
            sign = -sign;
        } else if (value.starts_with(minusSign)) {
            value.erase(0, minusSign.size());
            sign = -sign;
        }
        if (value.ends_with('-')) {
            value.pop_back();
            sign = -sign;
        } else if (value.ends_with(minusSign)) {
            value.erase(value.size() - minusSign.size());
            sign = -sign;
        }
        trimInPlace(value);
        for (const std::string_view code : currencyCodes) {
            if (value.starts_with(code))
                value.erase(0, code.size());
            else if (value.ends_with(code))
                value.erase(value.size() - code.size());
            trimInPlace(value);
        }
        if (text::isAscii(value)) {
            // The one ASCII symbol; the text needs no decoding.
            std::erase(value, '$');
        } else {
            std::u32string scalars = text::toScalars(value);
            std::erase_if(scalars, isCurrencySymbol);
            value = text::fromScalars(scalars);
        }
        trimInPlace(value);
    }
    return value;
}

// A soft hyphen after a decimal amount is how some statements print a debit.
// Only taken when nothing else in the text speaks of a sign.
void readSoftHyphen(std::string& value, int& sign, std::string_view original,
                    std::string_view upper) {
    if (!value.ends_with(softHyphen) || sign != 1 ||
        !RuleSwitch::isRuleEnabled(Rule::softHyphenAmount))
        return;
    for (const std::string_view marker : {"+", "-", "\u2212", "(", ")"}) {
        if (original.find(marker) != std::string_view::npos)
            return;
    }
    for (const std::string_view marker : {"CR", "DR", "OD"}) {
        if (upper.find(marker) != std::string_view::npos)
            return;
    }
    const std::string_view rest =
        trimInline(std::string_view(value).substr(0, value.size() - softHyphen.size()));
    static const text::Regex decimalEnd(R"(\d[.,]\d{1,2}$)");
    if (rest.find(softHyphen) != std::string_view::npos || !decimalEnd.contains(rest))
        return;
    value = std::string(rest);
    sign = -1;
}

// An ASCII text without a digit, which no reading below can take for an
// amount; any other text has to be read.
bool lacksDigits(std::string_view value) {
    return text::isAscii(value) &&
           std::none_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ASCII digits with commas or full stops between them, short enough to be an amount.
bool isPlainNumber(std::string_view value) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !value.empty() && value.size() <= maxAmountCharacters && digit(value.front()) &&
           digit(value.back()) && std::all_of(value.begin(), value.end(), [&](char c) {
               return digit(c) || c == ',' || c == '.';
           });
}

int characterCount(std::string_view value) {
    return static_cast<int>(text::toScalars(value).size());
}

// Western grouping (1,234,567) or Indian grouping (12,34,567) of the integer part.
bool acceptsGrouping(std::string_view integerPart) {
    std::vector<int> groups;
    int length = 0;
    for (const char32_t c : text::ScalarsOf(integerPart)) {
        if (isFigureMark(c)) {
            if (length > 0)
                groups.push_back(length);
            length = 0;
        } else {
            ++length;
        }
    }
    if (length > 0)
        groups.push_back(length);
    if (groups.size() < 2)
        return true;
    const std::size_t last = groups.size() - 1;
    bool western = groups.front() <= 3;
    for (std::size_t i = 1; i < groups.size(); ++i)
        western = western && groups[i] == 3;
    bool indian = groups.front() <= 2 && groups[last] == 3;
    for (std::size_t i = 1; i < last; ++i)
        indian = indian && groups[i] == 2;
    return western || indian;
}

// The number written in digits and separators, with its sign; nothing when
// anything else is left or the separators do not make sense.
std::optional<double> digitsValue(std::string_view value, int sign, bool dotThousands) {
    // Digits only of ASCII: digits of other scripts, superscripts and
    // fractions are numeric but no amount this program can vouch for.
    const std::u32string scalars = text::toScalars(value);
    if (scalars.empty() || !isAsciiDigit(scalars.front()) || !isAsciiDigit(scalars.back()))
        return std::nullopt;
    for (const char32_t c : scalars) {
        if (!isAsciiDigit(c) && !isFigureMark(c))
            return std::nullopt;
    }

    // Which of the last comma or full stop, if any, is the decimal separator.
    std::optional<std::size_t> decimal;
    if (const std::size_t last = value.find_last_of(",."); last != std::string::npos) {
        const char mark = value[last];
        const std::string_view before = std::string_view(value).substr(0, last);
        const int following = characterCount(std::string_view(value).substr(last + 1));
        if (following <= 2) {
            if (before.find(mark) != std::string_view::npos)
                return std::nullopt;
            decimal = last;
        } else if (following == 3 && mark == '.' &&
                   before.find_first_of(",.") == std::string_view::npos &&
                   value.find(',') == std::string::npos && !dotThousands) {
            decimal = last;
        }
    }

    std::string digits;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (decimal && i == *decimal)
            digits.push_back('.');
        else if (value[i] >= '0' && value[i] <= '9')
            digits.push_back(value[i]);
    }
    if (!acceptsGrouping(std::string_view(value).substr(0, decimal.value_or(value.size()))))
        return std::nullopt;

    double number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number,
                                              std::chars_format::fixed);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return sign * number;
}

} // namespace

bool isFigureMark(char32_t c) {
    return c == U',' || c == U'.' || c == U' ' || c == U'\'' || c == U'\u00A0' || c == U'\u202F' ||
           c == U'\u2019';
}

std::optional<double> parseAmount(std::string_view printed, bool dotThousands) {
    const std::string_view trimmed = text::trimWhitespace(printed);
    if (trimmed.empty() || lacksDigits(trimmed))
        return std::nullopt;
    // Digits and separators alone carry no marker to read: the text is the
    // number the steps below would leave.
    if (isPlainNumber(trimmed))
        return digitsValue(trimmed, 1, dotThousands);
    const std::string upper = text::uppercased(trimmed);
    if (text::graphemeCount(upper) > static_cast<int>(maxAmountCharacters) ||
        !containsNumeric(upper))
        return std::nullopt;

    std::string_view body = upper;
    int sign = 1;
    if (const auto marker = LineWords::amountMarker(body)) {
        body = body.substr(0, marker->at);
        sign = marker->sign;
    } else if (const auto overdrawn = LineWords::spacedOverdrawnMarker(body);
               overdrawn && RuleSwitch::isRuleEnabled(Rule::odSuffix)) {
        body = body.substr(0, overdrawn->at);
        sign = overdrawn->sign;
    } else if (const auto letterSign = signLetterSuffix(body)) {
        body.remove_suffix(2);
        sign = *letterSign;
    } else if (isOverdrawnLetterSuffix(body)) {
        body.remove_suffix(2);
        sign = -1;
    }
    std::string value = stripMarkers(trimInline(body), sign);
    readSoftHyphen(value, sign, printed, upper);
    return digitsValue(value, sign, dotThousands);
}

namespace {

// Whether `value` is an upper-case ASCII `code` as printed: in capitals, or
// with only its first letter a capital ("Rs.", "Eur"). A word in small
// letters ("usd") is a word.
bool isPrintedCode(std::string_view value, std::string_view code) {
    if (value.size() != code.size() || value.empty() || value.front() != code.front())
        return false;
    return std::equal(value.begin() + 1, value.end(), code.begin() + 1) ||
           std::equal(value.begin() + 1, value.end(), code.begin() + 1, [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

bool startsWithCode(std::string_view value, std::string_view code) {
    return value.size() >= code.size() && isPrintedCode(value.substr(0, code.size()), code);
}

bool endsWithCode(std::string_view value, std::string_view code) {
    return value.size() >= code.size() &&
           isPrintedCode(value.substr(value.size() - code.size()), code);
}

// Whether a code may stand at either end: every code opens with a capital, and
// is two or three characters long.
bool mayHoldCode(std::string_view value) {
    const auto capitalAt = [value](std::size_t fromEnd) {
        return value.size() >= fromEnd && value[value.size() - fromEnd] >= 'A' &&
               value[value.size() - fromEnd] <= 'Z';
    };
    return capitalAt(value.size()) || capitalAt(2) || capitalAt(3);
}

// Whether the last character may be a currency symbol: each one's encoding ends
// in one of these bytes.
bool mayEndInSymbol(std::string_view value) {
    constexpr std::string_view lastBytes = "$\xA3\xA5\xA8\xAC\xB9";
    return !value.empty() && lastBytes.find(value.back()) != std::string_view::npos;
}

} // namespace

std::string_view withoutCurrencyMarks(std::string_view printed) {
    std::string_view value = text::trimWhitespace(printed);
    // Each pass takes a code or a sign off an end; a figure carries at most
    // one at either end, and the bound keeps the work short on any text.
    for (int pass = 0; pass < 4 && !value.empty(); ++pass) {
        const std::size_t before = value.size();
        for (const std::string_view code :
             mayHoldCode(value) ? currencyCodes : std::span<const std::string_view>()) {
            if (startsWithCode(value, code)) {
                value.remove_prefix(code.size());
                break;
            }
            if (endsWithCode(value, code)) {
                value.remove_suffix(code.size());
                break;
            }
        }
        if (!value.empty()) {
            // A symbol is well formed, so the decoder's step is its length.
            std::size_t afterFirst = 0;
            std::size_t beforeLast = value.size();
            if (isCurrencySymbol(text::detail::decodeAt(value, afterFirst)))
                value.remove_prefix(afterFirst);
            else if (mayEndInSymbol(value) &&
                     isCurrencySymbol(text::detail::decodeBefore(value, beforeLast)))
                value.remove_suffix(value.size() - beforeLast);
        }
        value = text::trimWhitespace(value);
        if (value.size() == before)
            break;
    }
    return value;
}

bool usesDotThousands(const std::vector<std::string>& texts) {
    static const text::Regex dotDecimal(R"(\d\.\d{1,2}(\s*(CR|DR|Cr|Dr|OD|-))?$)");
    static const text::Regex dotDecimalOrSoftHyphen(
        R"(\d\.\d{1,2}(\s*(CR|DR|Cr|Dr|OD|-|\u00AD))?$)");
    static const text::Regex dotGroups(R"(\d{1,3}(\.\d{3}){2,})");
    static const text::Regex dotThousandsCommaDecimal(R"(\d\.\d{3},\d{1,2}$)");
    const text::Regex& decimalPattern =
        RuleSwitch::isRuleEnabled(Rule::softHyphenAmount) ? dotDecimalOrSoftHyphen : dotDecimal;

    bool answer = false;
    for (const std::string& entry : texts) {
        if (entry.find('.') == std::string::npos)
            continue;
        // The currency around a figure ("1.234,56 €", "EUR 12.50") says nothing of its marks.
        const std::string_view value = withoutCurrencyMarks(entry);
        if (decimalPattern.contains(value))
            return false;
        if (dotGroups.contains(value) || dotThousandsCommaDecimal.contains(value))
            answer = true;
    }
    return answer;
}

namespace {

bool isUppercaseWord(std::string_view token) {
    if (text::graphemeCount(token) < 3)
        return false;
    for (const char32_t c : text::ScalarsOf(token)) {
        if (!text::isLetter(c) || !text::isUppercase(c))
            return false;
    }
    return true;
}

template <std::size_t N>
std::string_view trimAny(std::string_view value, const std::array<char32_t, N>& marks) {
    return text::trim(value, [&](char32_t c) {
        for (const char32_t mark : marks) {
            if (c == mark)
                return true;
        }
        return false;
    });
}

std::string joined(const std::vector<std::string>& tokens) {
    std::string result;
    for (const std::string& token : tokens) {
        if (!result.empty())
            result.push_back(' ');
        result += token;
    }
    return result;
}

// A mark glued in front of an amount ("/1,234.56", "'12.50"), which OCR reads
// from a ruling or a tick box, is dropped when the amount reads without it.
void dropStrayFirstCharacter(std::string& token, bool dotThousands) {
    const std::vector<std::string_view> characters = text::graphemes(token);
    if (characters.size() < 5)
        return;
    const char32_t first = text::toScalars(characters[0]).front();
    const char32_t second = text::toScalars(characters[1]).front();
    if (text::isDecimalDigit(first) || !text::isDecimalDigit(second))
        return;
    for (const char32_t sign : {U'-', U'\u2212', U'+', U'(', U'€', U'$', U'£'}) {
        if (first == sign)
            return;
    }
    const std::string rest = token.substr(characters[0].size());
    if (!parseAmount(token, dotThousands) && parseAmount(rest, dotThousands))
        token = rest;
}

// One amount next to one stray single character ("1,234.56 ‡"), as OCR reads
// a footnote mark or a tick.
std::optional<double> amountBesideMark(const std::vector<std::string>& tokens, bool dotThousands) {
    static const text::Regex twoDecimalAmount(R"(^[-−]?\d{1,3}(,\d{3})*\.\d{2}$)");
    std::vector<std::string_view> pieces;
    for (const std::string& token : tokens) {
        const std::string_view piece = trimAny(token, std::array{U'/'});
        if (!piece.empty())
            pieces.push_back(piece);
    }
    std::optional<std::string_view> amount;
    int amounts = 0;
    for (const std::string_view piece : pieces) {
        if (twoDecimalAmount.contains(piece)) {
            amount = piece;
            ++amounts;
        }
    }
    if (amounts != 1)
        return std::nullopt;
    for (const std::string_view piece : pieces) {
        if (piece == *amount)
            continue;
        const std::u32string scalars = text::toScalars(piece);
        if (text::graphemeCount(piece) != 1)
            return std::nullopt;
        const char32_t c = scalars.front();
        if (c == U'c' || c == U'C' || c == U'd' || c == U'D' || text::isDecimalDigit(c) ||
            c == U'-' || c == U'\u2212' || c == U'–' || c == U'—' || c == U'+' || c == U'(' ||
            c == U')' || c == U'%')
            return std::nullopt;
    }
    return parseAmount(*amount, dotThousands);
}

// An amount followed by an instalment count ("1,234.56 3/12", "99.00 02 / 06").
std::optional<double> amountBeforeInstalments(const std::string& line, bool dotThousands) {
    static const text::Regex leadingAmount(
        R"(^[-+−(]?\s?[€$£]?\s?\d[\d.,  ]*\d\)?\s?[€$£]?(?=\s))");
    static const text::Regex instalments(R"(^\d+\s?/\s?\d+$)");
    const auto match = leadingAmount.firstMatch(line);
    if (!match)
        return std::nullopt;
    const std::string_view rest =
        text::trimWhitespace(std::string_view(line).substr(match->range.end));
    if (!instalments.contains(rest))
        return std::nullopt;
    return parseAmount(match->text(line), dotThousands);
}

} // namespace

std::optional<double> amountInText(std::string_view printed, bool dotThousands) {
    // Every reading below needs a digit of the text's own.
    if (lacksDigits(printed))
        return std::nullopt;
    // A plain number is one token that the steps below leave as it is; only
    // when it does not read do the other readings follow.
    if (isPlainNumber(printed))
        if (const auto value = parseAmount(printed, dotThousands))
            return value;
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= printed.size()) {
        std::size_t end = printed.find(' ', start);
        if (end == std::string_view::npos)
            end = printed.size();
        if (end > start)
            tokens.emplace_back(printed.substr(start, end - start));
        start = end + 1;
    }
    std::erase_if(tokens, [](const std::string& token) { return isUppercaseWord(token); });
    if (tokens.size() > 1 && (tokens.back() == "-" || tokens.back() == minusSign))
        tokens.pop_back();
    for (std::string& token : tokens)
        token = std::string(trimAny(token, std::array{U'|', U'\\', U'¦'}));
    std::erase_if(tokens, [](const std::string& token) { return token.empty(); });
    if (tokens.size() > 1 && isMisreadCreditMarker(tokens.back()))
        tokens.back() = "Cr";
    if (tokens.size() == 1) {
        tokens.front() = std::string(trimAny(tokens.front(), std::array{U'*', U'\uFF0A'}));
        dropStrayFirstCharacter(tokens.front(), dotThousands);
    }

    const std::string line = joined(tokens);
    if (const auto value = parseAmount(line, dotThousands))
        return value;
    if (tokens.size() <= 2) {
        if (const auto value = amountBesideMark(tokens, dotThousands))
            return value;
    }
    return amountBeforeInstalments(line, dotThousands);
}

std::optional<std::vector<std::string>> amountsSideBySide(std::string_view printed,
                                                          bool dotThousands) {
    static const text::Regex decimalEnd(R"(\d[.,]\d{2}\)?$)");
    std::vector<std::string> tokens;
    for (const auto piece : text::splitPieces(printed, ' '))
        if (!piece.empty())
            tokens.emplace_back(piece);
    if (tokens.size() < 2 || tokens.size() > 12)
        return std::nullopt;
    const auto isMark = [](const std::string& token) {
        return withoutCurrencyMarks(token).empty();
    };
    // Marks stand after their figures when the text ends in one, else before.
    const bool marksAfter = isMark(tokens.back());
    std::vector<std::string> amounts;
    std::string current;
    for (const std::string& token : tokens) {
        const bool mark = isMark(token);
        if (mark && marksAfter && current.empty() && !amounts.empty()) {
            amounts.back() += " " + token;
            continue;
        }
        current += (current.empty() ? "" : " ") + token;
        if (!mark && decimalEnd.contains(token)) {
            amounts.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty() || amounts.size() < 2)
        return std::nullopt;
    for (const std::string& amount : amounts)
        if (!parseAmount(amount, dotThousands))
            return std::nullopt;
    return amounts;
}

bool isMisreadCreditMarker(std::string_view token) {
    static constexpr std::array<std::string_view, 8> markers{
        "Or", "0r", "OR", "0R", "\u0421\u0433", "\u0421\u0413", "C\u0433", "\u0421r"};
    for (const std::string_view marker : markers) {
        if (token == marker)
            return true;
    }
    return false;
}

namespace {

// The capital letter after the last space of a text of six characters or
// more, standing as a marker.
std::optional<std::string_view> markerLetter(std::string_view text) {
    if (text.size() < 6 || text[text.size() - 2] != ' ' || text.back() < 'A' || text.back() > 'Z')
        return std::nullopt;
    return text.substr(text.size() - 1);
}

} // namespace

bool isOverdrawnLetterSuffix(std::string_view text) {
    if (!RuleSwitch::isRuleEnabled(Rule::dSuffix))
        return false;
    const auto letter = markerLetter(text);
    if (!letter ||
        Lexicon::markerSign(*letter, Lexicon::Languages::only(Lexicon::Language::english)) != -1)
        return false;
    static const text::Regex decimalEnd(R"(\d[.,]\d{2}$)");
    return decimalEnd.contains(text.substr(0, text.size() - 2));
}

std::optional<int> signLetterSuffix(std::string_view text) {
    if (!RuleSwitch::isRuleEnabled(Rule::shSuffix))
        return std::nullopt;
    // Soll and Haben.
    const auto letter = markerLetter(text);
    const auto sign =
        letter ? Lexicon::markerSign(*letter, Lexicon::Languages::only(Lexicon::Language::german))
               : std::nullopt;
    if (!sign)
        return std::nullopt;
    static const text::Regex decimalEnd(R"(\d[.,]\d{2}$)");
    if (!decimalEnd.contains(text.substr(0, text.size() - 2)))
        return std::nullopt;
    return sign;
}

namespace {

// The match of `pattern` in `trimmed`, while `rule` is on.
std::optional<text::RegexMatch> matchWhileOn(Rule rule, const text::Regex& pattern,
                                             std::string_view trimmed) {
    if (!RuleSwitch::isRuleEnabled(rule))
        return std::nullopt;
    return pattern.firstMatch(trimmed);
}

} // namespace

std::optional<std::string> debitLetterReadAsFive(std::string_view text, bool dotThousands) {
    static const text::Regex misread(R"(^(\d{1,3}(?:[.,]\d{3})*([.,])\d{2}) ?5$)");
    const std::string_view trimmed = text::trimWhitespace(text);
    const auto match = matchWhileOn(Rule::shLetterDigit, misread, trimmed);
    if (!match)
        return std::nullopt;
    const std::string_view amount = match->group(trimmed, 1).value_or("");
    if (dotThousands && match->group(trimmed, 2) != ",")
        return std::nullopt;
    std::string restored = std::string(amount) + " S";
    if (!parseAmount(restored, dotThousands))
        return std::nullopt;
    return restored;
}

bool endsWithSignLetter(std::string_view text) {
    static const text::Regex letterEnd(R"(\d[.,]\d{2} ?[SH]$)");
    return letterEnd.contains(text::trimWhitespace(text));
}

std::optional<double> lostDecimalMarkReading(std::string_view text) {
    // Digits grouped by full stops whose last group runs two digits long, or
    // digits alone; a letter of the debit and credit pair may follow.
    static const text::Regex lost(R"(^(\d{1,3}(?:\.\d{3})*\d{2}|\d{3,}) ?([SH])?$)");
    const std::string_view trimmed = text::trimWhitespace(text);
    const auto match = matchWhileOn(Rule::lostDecimalMark, lost, trimmed);
    if (!match)
        return std::nullopt;
    std::string digits;
    for (const char c : match->group(trimmed, 1).value_or(""))
        if (c != '.')
            digits.push_back(c);
    digits.insert(digits.size() - 2, ".");
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::fixed);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return match->group(trimmed, 2) == "S" ? -value : value;
}

} // namespace vx::AmountParser
