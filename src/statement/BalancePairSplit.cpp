/*
 * Works on a row's texts in up to two passes, the second seeing what the first moved. The first
 * pass walks neighbouring columns from left to right and cuts a two-token cell when the cell on
 * its right is empty, both columns are money or both are dates, and the printed positions do not
 * show that both values belong where they are. The second, behind its rule, hands the first of two
 * amounts in a balance cell to the empty money cell on its left. It consults no positions, and
 * instead asks for stricter tokens and no other amount in the row.
 */
#include "statement/BalancePairSplit.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::StatementExtractor {
namespace {

bool hasDigit(std::string_view value) {
    for (std::size_t offset = 0; offset < value.size();)
        if (text::isDecimalDigit(text::detail::decodeAt(value, offset)))
            return true;
    return false;
}

// The digit test comes first, so a token without a digit is no amount, whatever the parser makes
// of it.
bool readsAsAmount(const std::string& token) {
    return hasDigit(token) && AmountParser::parseAmount(token, false).has_value();
}

bool isMoneyToken(const std::string& token) {
    // The shape accepts a bracket on one side only, so "(12.50" counts as money even if the parser
    // refuses it.
    static const text::Regex amountShape(R"(^[-−(]?\d[\d.,]*[.,]\d{2}\)?$)");
    return readsAsAmount(token) || amountShape.matches(token);
}

bool isStrictMoneyToken(const std::string& token) {
    // A separator and two or three digits must close the token: "1,050.00" has that ending, a bare
    // "2024" does not.
    static const text::Regex decimals(R"([.,]\d{2,3}$)");
    return readsAsAmount(token) && decimals.contains(token);
}

bool isDateToken(const std::string& token) {
    return StatementDate::parseStatementDate(token, false, std::nullopt).has_value();
}

std::vector<std::string> tokensOf(std::string_view value) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    while (start <= value.size()) {
        // With no further space the end is clamped to the text's size, so the last token is kept
        // and start then passes the size, which ends the loop. Runs of spaces give no empty
        // tokens.
        const std::size_t end = std::min(value.find(' ', start), value.size());
        if (end > start)
            tokens.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// A lone character between two amounts that is neither a digit nor a sign or
// side mark ("|", "/").
bool isStraySeparator(const std::string& token) {
    static constexpr std::u32string_view kept = U"0123456789cCdD-\u2212+";
    const std::u32string scalars = text::toScalars(token);
    return text::graphemeCount(token) == 1 && scalars.size() == 1 &&
           kept.find(scalars.front()) == std::u32string_view::npos;
}

bool holdsCentre(const std::optional<ClosedRange>& range, double centre) {
    return range && centre >= range->lower && centre <= range->upper;
}

// Whether the cell's own fragments show both values printed inside column p,
// clear of column r.
bool bothValuesStandInColumn(const std::vector<std::string>& tokens, const Cell& cell,
                             const std::optional<ClosedRange>& ownRange,
                             const std::optional<ClosedRange>& neighbourRange) {
    std::vector<TextFragment> matching;
    for (const TextFragment& fragment : cell.fragments)
        if (fragment.text == tokens[0] || fragment.text == tokens[1])
            matching.push_back(fragment);
    // Sorted by left edge so that matching[1] is the value printed on the right, the one the split
    // would move.
    std::stable_sort(
        matching.begin(), matching.end(),
        [](const TextFragment& a, const TextFragment& b) { return a.bbox().x < b.bbox().x; });
    // Without both ranges and exactly two fragments equal to the tokens, nothing holds the split
    // back. A single fragment holding "50.00 1,050.00" equals neither token.
    if (matching.size() != 2 || !neighbourRange || !ownRange)
        return false;
    const double centre = matching[1].bbox().x + 0.5 * matching[1].bbox().width;
    return !holdsCentre(neighbourRange, centre) && holdsCentre(ownRange, centre);
}

} // namespace

std::vector<std::string> splitBalancePairs(std::vector<std::string> texts,
                                           const std::vector<ColumnRole>& roles,
                                           const std::vector<Cell>& cells,
                                           const std::vector<std::optional<ClosedRange>>& ranges,
                                           const std::set<int>& dateLookingColumns,
                                           const std::set<int>& moneyLookingColumns) {
    const auto isMoneyColumn = [&](std::size_t i) {
        return (i < roles.size() && (isAmountRole(roles[i]) || roles[i] == ColumnRole::balance)) ||
               moneyLookingColumns.contains(static_cast<int>(i));
    };
    const auto isDateColumn = [&](std::size_t i) {
        return (i < roles.size() && roles[i] == ColumnRole::date) ||
               dateLookingColumns.contains(static_cast<int>(i));
    };
    const auto rangeOf = [&](std::size_t i) {
        return i < ranges.size() ? ranges[i] : std::optional<ClosedRange>();
    };

    for (std::size_t p = 0; p + 1 < texts.size() && p + 1 < roles.size(); ++p) {
        const std::size_t r = p + 1;
        if (!texts[r].empty() || texts[p].empty())
            continue;
        const bool moneyPair = isMoneyColumn(p) && isMoneyColumn(r);
        const bool datePair = isDateColumn(p) && isDateColumn(r);
        if (!moneyPair && !datePair)
            continue;
        std::vector<std::string> tokens = tokensOf(texts[p]);
        // "50.00 | 1,050.00" loses its bar and goes on as a pair, while "50.00 C 1,050.00" keeps
        // its side mark, stays at three tokens and is left whole.
        if (moneyPair && tokens.size() == 3)
            std::erase_if(tokens, isStraySeparator);
        if (tokens.size() != 2)
            continue;
        const auto tokenTest = moneyPair ? isMoneyToken : isDateToken;
        if (!tokenTest(tokens[0]) || !tokenTest(tokens[1]))
            continue;
        if (p < cells.size() && bothValuesStandInColumn(tokens, cells[p], rangeOf(p), rangeOf(r)))
            continue;
        // The right cell now holds a single token, so the next step of the loop cannot cut it
        // again.
        texts[p] = tokens[0];
        texts[r] = tokens[1];
    }

    if (!RuleSwitch::isRuleEnabled(Rule::balancePairSplit))
        return texts;
    for (std::size_t k = 1; k < roles.size() && k < texts.size(); ++k) {
        if (roles[k] != ColumnRole::balance || !isAmountRole(roles[k - 1]) || !texts[k - 1].empty())
            continue;
        bool otherMoneyText = false;
        for (std::size_t i = 0; i < roles.size() && i < texts.size(); ++i)
            otherMoneyText =
                otherMoneyText || (i != k && isAmountRole(roles[i]) && !texts[i].empty());
        if (otherMoneyText)
            continue;
        const std::vector<std::string> tokens = tokensOf(texts[k]);
        // An empty money cell before "50.00 1,050.00" ends as "50.00" and "1,050.00".
        if (tokens.size() == 2 && isStrictMoneyToken(tokens[0]) && isStrictMoneyToken(tokens[1])) {
            texts[k - 1] = tokens[0];
            texts[k] = tokens[1];
        }
    }
    return texts;
}

} // namespace vx::StatementExtractor
