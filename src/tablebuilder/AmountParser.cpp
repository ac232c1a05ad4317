/*
 * Turns the text of a printed money cell into a signed double, and judges from a column of such
 * texts whether full stops separate thousands. parseAmount peels suffixes, signs and currency
 * marks off the text while one running sign is flipped, until just digits and separators may
 * remain. It then picks the decimal mark, checks the digit grouping before it and converts the
 * digits. The answer of usesDotThousands is the flag parseAmount takes for the one form it can't
 * settle from a single text, such as "1.234".
 */
#include "tablebuilder/AmountParser.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::AmountParser {
namespace {

// Counted in graphemes of the trimmed, upper-cased text, not in bytes.
constexpr int maximumAmountCharacters = 32;
constexpr char32_t minusSign = U'\u2212';
constexpr char32_t softHyphen = U'\u00AD';

// Compared against the upper-cased text.
constexpr std::array<std::u32string_view, 23> currencyCodes{
    U"PKR", U"INR", U"USD", U"GBP", U"EUR", U"SGD", U"HKD", U"AUD", U"CAD", U"NZD", U"CHF", U"JPY",
    U"VND", U"AED", U"MYR", U"US$", U"S$",  U"HK$", U"A$",  U"C$",  U"RS.", U"RS",  U"RP"};
// These are removed wherever they stand in the text, while the codes above are removed from its
// two ends.
constexpr std::u32string_view currencySymbols = U"$£€₨₹¥";

bool isSpaceOrTab(char32_t c) {
    return c == U'\t' || text::isSpaceSeparator(c);
}

// Both the shape check in parseAmount and groupingIsAccepted use this set, so a character added
// here becomes a grouping mark as well as an allowed one.
bool isSeparator(char32_t c) {
    return c == U',' || c == U'.' || c == U' ' || c == U'\'' || c == U'\u00A0' || c == U'\u202F';
}

bool isAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

void trimSpaces(std::u32string& s) {
    std::size_t begin = 0;
    while (begin < s.size() && isSpaceOrTab(s[begin]))
        ++begin;
    std::size_t end = s.size();
    while (end > begin && isSpaceOrTab(s[end - 1]))
        --end;
    s = s.substr(begin, end - begin);
}

bool startsWith(std::u32string_view s, std::u32string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::u32string_view s, std::u32string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Strips signs, parentheses, currency codes and symbols, flipping `sign` once
// for every sign marker it removes.
void stripSignsAndCurrency(std::u32string& s, double& sign) {
    // "(1,234.00)" becomes "1,234.00" and turns a sign of 1 into -1.
    if (s.size() >= 2 && s.front() == U'(' && s.back() == U')') {
        s = s.substr(1, s.size() - 2);
        trimSpaces(s);
        sign = -sign;
    }
    if (!s.empty() && s.front() == U'+')
        s.erase(0, 1);
    if (!s.empty() && (s.front() == U'-' || s.front() == minusSign)) {
        s.erase(0, 1);
        sign = -sign;
    }
    if (!s.empty() && (s.back() == U'-' || s.back() == minusSign)) {
        s.pop_back();
        sign = -sign;
    }
    trimSpaces(s);
    // The order of the codes matters: "US$" is tried before "S$", which would leave the U of
    // "5US$" behind, and "RS." before "RS", which would leave the full stop of "RS.500". Trimming
    // after each code lets a later one match at the new end.
    for (const auto code : currencyCodes) {
        if (startsWith(s, code))
            s.erase(0, code.size());
        else if (endsWith(s, code))
            s.erase(s.size() - code.size());
        trimSpaces(s);
    }
    std::erase_if(s,
                  [](char32_t c) { return currencySymbols.find(c) != std::u32string_view::npos; });
    trimSpaces(s);
}

// "12.50" and "12,5" pass; "1,250" does not, as three digits follow its comma.
bool endsWithSoftHyphenCents(const std::u32string& s) {
    static const text::Regex pattern(R"(\d[.,]\d{1,2}$)");
    return pattern.contains(text::fromScalars(s));
}

// A trailing soft hyphen marks a debit on some statements; it counts only on
// an unsigned amount with cents, and only while "soft-hyphen-amount" is on.
void readSoftHyphenSign(std::u32string& s, double& sign, std::string_view original) {
    if (s.empty() || s.back() != softHyphen || sign != 1.0)
        return;
    if (!RuleSwitch::isRuleEnabled("soft-hyphen-amount"))
        return;
    // The original text is searched because the markers are already gone from s, and a plus sign
    // or a CR suffix leaves the sign at 1, as if the amount had none.
    if (original.find_first_of("+-()") != std::string_view::npos ||
        original.find("\u2212") != std::string_view::npos)
        return;
    const std::string upper = text::uppercased(original);
    for (const std::string_view marker : {"CR", "DR", "OD"})
        if (upper.find(marker) != std::string::npos)
            return;
    std::u32string rest = s.substr(0, s.size() - 1);
    trimSpaces(rest);
    // s changes only after every test has passed. A refused text keeps its soft hyphen and so
    // fails parseAmount's test that the last character is a digit.
    if (rest.find(softHyphen) != std::u32string::npos || !endsWithSoftHyphenCents(rest))
        return;
    s = std::move(rest);
    sign = -1;
}

// How the last comma or full stop of S is used; S has the shape of an amount.
std::optional<std::size_t> decimalSeparatorIndex(const std::u32string& s, bool dotThousands,
                                                 bool& invalid) {
    const std::size_t last = s.find_last_of(U",.");
    if (last == std::u32string::npos)
        return std::nullopt;
    const char32_t mark = s[last];
    const std::size_t following = s.size() - last - 1;
    const std::u32string_view before(s.data(), last);
    // In "1.234,56" two digits follow the comma and no other comma stands before it, so it is the
    // decimal mark. "1.234.56" uses the same mark for both jobs and is invalid.
    if (following <= 2) {
        if (before.find(mark) != std::u32string_view::npos)
            invalid = true;
        return last;
    }
    // Three digits after a comma are a thousands group. After a full stop they are decimals unless
    // another mark or the column's flag speaks for grouping: "1.234" reads as 1.234 without the
    // flag and as 1234 with it.
    if (following == 3) {
        if (mark == U',')
            return std::nullopt;
        const bool grouped = before.find_first_of(U",.") != std::u32string_view::npos ||
                             s.find(U',') != std::u32string::npos || dotThousands;
        return grouped ? std::nullopt : std::optional<std::size_t>(last);
    }
    // Four or more digits follow, so the mark is left to the grouping check, which refuses
    // "12.3456" for its groups of 2 and 4.
    return std::nullopt;
}

bool groupingIsAccepted(std::u32string_view integerPart) {
    std::vector<std::size_t> groups;
    std::size_t length = 0;
    for (const char32_t c : integerPart) {
        if (isSeparator(c)) {
            // Separators in a row close one group, not several, so an empty group is not recorded.
            if (length > 0)
                groups.push_back(length);
            length = 0;
        } else {
            ++length;
        }
    }
    if (length > 0)
        groups.push_back(length);
    // An integer part without inner separators may have any length. Returning here also keeps the
    // ranges below valid, as they need two groups.
    if (groups.size() < 2)
        return true;
    // "1,234,567" has groups 1, 3, 3 and is western; "12,34,567" has 2, 2, 3 and is indian.
    const bool western = groups.front() <= 3 && std::all_of(groups.begin() + 1, groups.end(),
                                                            [](auto g) { return g == 3; });
    const bool indian =
        groups.back() == 3 && groups.front() <= 2 &&
        std::all_of(groups.begin() + 1, groups.end() - 1, [](auto g) { return g == 2; });
    return western || indian;
}

} // namespace

std::optional<double> parseAmount(std::string_view input, bool dotThousands) {
    const std::string upper = text::uppercased(text::trimWhitespace(input));
    if (upper.empty() || text::graphemeCount(upper) > maximumAmountCharacters)
        return std::nullopt;
    std::u32string s = text::toScalars(upper);
    if (std::none_of(s.begin(), s.end(), [](char32_t c) { return text::isNumeric(c); }))
        return std::nullopt;

    double sign = 1;
    // At most one suffix is taken, before the currency marks are stripped, so that a code in front
    // of the suffix then stands at the end of the text.
    if (endsWith(s, U"DR")) {
        s.resize(s.size() - 2);
        sign = -1;
    } else if (endsWith(s, U"CR")) {
        s.resize(s.size() - 2);
    } else if (endsWith(s, U" OD") && RuleSwitch::isRuleEnabled("od-suffix")) {
        s.resize(s.size() - 3);
        sign = -1;
    }
    trimSpaces(s);
    // Twice, so that a sign may stand outside a currency mark and inside it.
    stripSignsAndCurrency(s, sign);
    // In "RS. -500" the first pass meets the code before the minus and leaves "-500"; this pass
    // reads the minus.
    stripSignsAndCurrency(s, sign);
    readSoftHyphenSign(s, sign, input);

    // A digit at the end also means that the last separator has at least one digit after it when
    // decimalSeparatorIndex counts them.
    if (s.empty() || !isAsciiDigit(s.front()) || !isAsciiDigit(s.back()))
        return std::nullopt;
    if (!std::all_of(s.begin(), s.end(),
                     [](char32_t c) { return isAsciiDigit(c) || isSeparator(c); }))
        return std::nullopt;

    bool invalid = false;
    const auto decimal = decimalSeparatorIndex(s, dotThousands, invalid);
    if (invalid)
        return std::nullopt;
    std::string number;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // from_chars takes a full stop as the decimal point, so whichever mark was printed is
        // written as one and the other separators are dropped: "1.234,56" becomes "1234.56" when
        // the comma is the decimal mark.
        if (decimal && i == *decimal)
            number.push_back('.');
        else if (isAsciiDigit(s[i]))
            number.push_back(static_cast<char>(s[i]));
    }
    const std::u32string_view integerPart =
        decimal ? std::u32string_view(s.data(), *decimal) : std::u32string_view(s);
    if (!groupingIsAccepted(integerPart))
        return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole string must be consumed, so a partly read number is refused too.
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return sign * value;
}

bool usesDotThousands(const std::vector<std::string>& texts) {
    static const text::Regex dotDecimal(R"(\d\.\d{1,2}(\s*(CR|DR|Cr|Dr|OD|-))?$)");
    static const text::Regex dotDecimalOrSoftHyphen(
        R"(\d\.\d{1,2}(\s*(CR|DR|Cr|Dr|OD|-|\x{00AD}))?$)");
    static const text::Regex dotGroups(R"(\d{1,3}(\.\d{3}){2,})");
    static const text::Regex dotThousandsCommaDecimals(R"(\d\.\d{3},\d{1,2}$)");
    // The patterns are compiled once, but the rule is asked on each call, so switching it takes
    // effect at once.
    const text::Regex& decimalPattern =
        RuleSwitch::isRuleEnabled("soft-hyphen-amount") ? dotDecimalOrSoftHyphen : dotDecimal;
    bool answer = false;
    for (const auto& raw : texts) {
        const std::string_view trimmed = text::trimWhitespace(raw);
        if (trimmed.find('.') == std::string_view::npos)
            continue;
        // One dot decimal such as "12.50" outweighs any votes for grouping gathered before it.
        if (decimalPattern.contains(trimmed))
            return false;
        // "1.234.567" and "1.234,56" are evidence. A lone "1.234" could be either form and does
        // not count.
        if (dotGroups.contains(trimmed) || dotThousandsCommaDecimals.contains(trimmed))
            answer = true;
    }
    return answer;
}

} // namespace vx::AmountParser
