/*
 * Reads cell texts as numbers in two passes. detectStyle first looks at the texts of a table and
 * votes on the decimal mark; parse then takes one text with that style and goes from cheap checks
 * to patterns, to a plain form and to a cell format. A text refused at any step gives nothing. The
 * compiled patterns are the only shared state and don't change once built.
 */
#include "export/NumberParser.h"

#include <algorithm>

#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::NumberParser {

namespace {

using text::Regex;

// Every pattern is anchored and tried against the whole text; compiled once.
struct Patterns {
    // Voting.
    Regex dotGrouped{R"(^\d{1,3}(,\d{3})+(\.\d+)?$)"};
    // One or two decimals only: three, as in 1.234, could be a thousands group and cast no vote.
    Regex dotShortDecimals{R"(^\d+\.\d{1,2}$)"};
    // 1.234.567 votes for the comma with or without decimals, while a single group needs the
    // decimals that commaGroupedWithDecimals asks for.
    Regex commaManyGroups{R"(^\d{1,3}(\.\d{3}){2,}(,\d+)?$)"};
    Regex commaShortDecimals{R"(^\d+,\d{1,2}$)"};
    Regex commaGroupedWithDecimals{R"(^\d{1,3}(\.\d{3})+,\d+$)"};
    // Reading.
    Regex digitsOnly{R"(^\d+$)"};
    Regex commaGrouped{R"(^\d{1,3}(\.\d{3})+(,\d+)?$)"};
    Regex commaDecimals{R"(^\d+,\d+$)"};
    Regex dotDecimals{R"(^\d+\.\d+$)"};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// The numeric characters and separators of a text, everything else dropped.
std::string votingCharacters(std::string_view text) {
    std::string kept;
    for (const char32_t c : text::ScalarsOf(text)) {
        if (c == U'.' || c == U',' || text::isNumeric(c))
            text::appendUtf8(kept, c);
    }
    return kept;
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string withoutCharacter(std::string_view text, char dropped) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != dropped)
            result.push_back(c);
    }
    return result;
}

std::string replacingCharacter(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

struct Normalised {
    std::string text;
    bool grouped = false;
};

std::optional<Normalised> normalise(std::string_view t, Style style) {
    if (patterns().digitsOnly.matches(t))
        return Normalised{std::string(t), false};
    if (style == Style::commaDecimal) {
        // The grouping dots have to go before the comma becomes a dot, or the decimal mark would
        // be dropped with them: 1.234,5 becomes 1234.5.
        if (patterns().commaGrouped.matches(t))
            return Normalised{replacingCharacter(withoutCharacter(t, '.'), ',', '.'), true};
        if (patterns().commaDecimals.matches(t))
            return Normalised{replacingCharacter(std::string(t), ',', '.'), false};
        return std::nullopt;
    }
    // An unknown style is read like dotDecimal from here on; parse then turns away the unclear
    // cases.
    if (patterns().dotGrouped.matches(t))
        return Normalised{withoutCharacter(t, ','), true};
    if (patterns().dotDecimals.matches(t))
        return Normalised{std::string(t), false};
    return std::nullopt;
}

} // namespace

Style detectStyle(const std::vector<std::string>& texts) {
    int dotVotes = 0;
    int commaVotes = 0;
    for (const auto& text : texts) {
        // Letters, spaces and signs are dropped, so EUR 1,234.56 votes as 1,234.56. The patterns
        // of the two sides exclude each other, so a text casts at most one vote.
        const std::string kept = votingCharacters(text);
        if (kept.empty())
            continue;
        if (patterns().dotGrouped.matches(kept) || patterns().dotShortDecimals.matches(kept))
            ++dotVotes;
        if (patterns().commaManyGroups.matches(kept) ||
            patterns().commaShortDecimals.matches(kept) ||
            patterns().commaGroupedWithDecimals.matches(kept))
            ++commaVotes;
    }
    if (dotVotes > 0 && commaVotes == 0)
        return Style::dotDecimal;
    if (commaVotes > 0 && dotVotes == 0)
        return Style::commaDecimal;
    // With votes on both sides, one must have more than three times the other: 4 against 1
    // decides, 3 against 1 stays unknown.
    if (dotVotes > 3 * commaVotes)
        return Style::dotDecimal;
    if (commaVotes > 3 * dotVotes)
        return Style::commaDecimal;
    return Style::unknown;
}

std::optional<Parsed> parse(std::string_view text, Style style) {
    std::string_view t = text::trim(text, text::isSpaceOrTab);
    bool negative = false;
    // Parentheses are the accounting form of a minus, so (12.50) gives -12.50.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
        t = t.substr(1, t.size() - 2);
        negative = true;
    }
    constexpr std::string_view minusSign = "\u2212";
    if (t.starts_with('-')) {
        t.remove_prefix(1);
        negative = true;
    } else if (t.starts_with(minusSign)) {
        // This sign takes several bytes in UTF-8, so its whole length is removed.
        t.remove_prefix(minusSign.size());
        negative = true;
    }
    // The cheap character checks come first; most refused texts never reach a pattern.
    if (t.empty())
        return std::nullopt;
    if (!std::all_of(t.begin(), t.end(),
                     [](char c) { return isAsciiDigit(c) || c == ',' || c == '.'; }))
        return std::nullopt;
    // Refuses forms such as .5 and 5. that lack a digit at one end.
    if (!isAsciiDigit(t.front()) || !isAsciiDigit(t.back()))
        return std::nullopt;
    // A leading zero suggests a code rather than an amount, so 007 stays text while 0, 0.5 and 0,5
    // go on.
    if (t.size() >= 2 && t[0] == '0' && t[1] != '.' && t[1] != ',')
        return std::nullopt;

    const auto normalised = normalise(t, style);
    if (!normalised)
        return std::nullopt;
    const std::string& plain = normalised->text;
    const auto point = plain.find('.');
    // "1.234" with no vote either way could be a thousand or one and a bit.
    if (style == Style::unknown && !normalised->grouped && point != std::string::npos &&
        plain.size() - point - 1 == 3)
        return std::nullopt;
    // Spreadsheets keep 15 significant digits; more would be silently changed.
    if (std::count_if(plain.begin(), plain.end(), isAsciiDigit) >= 16)
        return std::nullopt;

    // Decimals are counted in the plain form: 1,234.50 gives format 3, 1,234 gives 2, 1234.50
    // gives 4, and 1234 or 12.5 gives 0.
    const std::size_t decimals = point == std::string::npos ? 0 : plain.size() - point - 1;
    int styleIndex = 0;
    if (normalised->grouped)
        styleIndex = decimals == 2 ? 3 : 2;
    else if (decimals == 2)
        styleIndex = 4;
    return Parsed{negative ? "-" + plain : plain, styleIndex};
}

} // namespace vx::NumberParser
