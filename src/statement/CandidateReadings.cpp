/*
 * Lists the numbers a printed amount could stand for, without choosing among them. amountReadings
 * rewrites the text in several ways, parses each form and keeps the distinct values, with the
 * reading of the unchanged text in front when there is one. cellCandidateReadings reaches it
 * through a memo and, in one-digit mode, adds values built from the alternatives of the cell's
 * fragments. That mode also turns on the looser rewritings and the single-digit changes; without
 * it only look-alike letters, parentheses and repeated separators are reconsidered.
 */
#include "statement/CandidateReadings.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

#include "core/AmountParser.h"
#include "core/Document.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {
namespace {

// Readings that agree within half a cent are one reading.
constexpr double tolerance = Money::tolerance;

// Of values that agree, the first one added stays and later ones are dropped, so the order of
// calls decides which is kept.
void appendDistinct(std::vector<double>& values, double value) {
    const bool known = std::any_of(values.begin(), values.end(), [value](double present) {
        return std::abs(present - value) < tolerance;
    });
    if (!known)
        values.push_back(value);
}

// Letters and marks OCR confuses with digits.
std::string foldLookAlikes(std::string_view value) {
    // Each swap is one ASCII byte for another, so the length and any longer UTF-8 sequences stay
    // intact: "l,O5O.OO" becomes "1,050.00".
    std::string folded(value);
    for (char& c : folded) {
        switch (c) {
        case 'O':
        case 'o':
        case 'D':
            c = '0';
            break;
        case 'l':
        case 'I':
        case '|':
            c = '1';
            break;
        case 'S':
            c = '5';
            break;
        case 'B':
            c = '8';
            break;
        case 'Z':
            c = '2';
            break;
        case 'G':
            c = '6';
            break;
        default:
            break;
        }
    }
    return folded;
}

std::string withoutParentheses(std::string_view value) {
    std::string result;
    for (const char c : value)
        if (c != '(' && c != ')')
            result.push_back(c);
    return result;
}

// All separators but the last dropped, the last made a decimal point; nothing
// when the text holds fewer than two.
std::optional<std::string> lastSeparatorAsDecimal(std::string_view value) {
    const auto separators =
        std::count_if(value.begin(), value.end(), [](char c) { return c == '.' || c == ','; });
    if (separators < 2)
        return std::nullopt;
    // "1.234.56" becomes "1234.56", and "1,234,567" becomes "1234.567": the number of digits after
    // the last separator is not looked at.
    const std::size_t last = value.find_last_of(".,");
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i == last)
            result.push_back('.');
        else if (value[i] != '.' && value[i] != ',')
            result.push_back(value[i]);
    }
    return result;
}

// The part of a text from the first character that is a digit (or any of
// `starts`) to the last digit, as byte offsets [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::optional<Span> digitSpan(std::string_view value, std::u32string_view starts) {
    std::optional<std::size_t> begin;
    std::optional<std::size_t> end;
    for (std::size_t offset = 0; offset < value.size();) {
        const std::size_t at = offset;
        const char32_t c = text::detail::decodeAt(value, offset);
        const bool digit = text::isDecimalDigit(c);
        if (!begin && (digit || starts.find(c) != std::u32string_view::npos))
            begin = at;
        // offset has already moved past the digit, so end is exclusive. Closing marks fall
        // outside: "(12.50) CR" with '(' among the starts gives "(12.50".
        if (digit)
            end = offset;
    }
    if (!begin || !end || *end <= *begin)
        return std::nullopt;
    return Span{*begin, *end};
}

std::string replacedAll(std::string_view value, std::string_view from, std::string_view to) {
    std::string result;
    // An empty search text would be found at start again and again without moving it, and the loop
    // below would not end.
    if (from.empty())
        return std::string(value);
    std::size_t start = 0;
    while (true) {
        const std::size_t found = value.find(from, start);
        if (found == std::string_view::npos)
            break;
        result.append(value.substr(start, found - start));
        result.append(to);
        start = found + from.size();
    }
    result.append(value.substr(start));
    return result;
}

} // namespace

std::vector<std::string> oneDigitVariants(std::string_view value) {
    std::vector<std::string> variants;
    for (std::size_t offset = 0; offset < value.size();) {
        const std::size_t at = offset;
        const char32_t c = text::detail::decodeAt(value, offset);
        if (!text::isDecimalDigit(c))
            continue;
        const std::string_view before = value.substr(0, at);
        const std::string_view after = value.substr(offset);
        const int own = text::decimalDigitValue(c);
        // Nine substitutions here and one deletion below for each digit: "12" gives twenty texts,
        // among them "72", "2" and "1". Repeated digits can yield equal texts, as "11" gives "1"
        // twice; amountReadings merges their values.
        for (int digit = 0; digit <= 9; ++digit) {
            if (digit == own)
                continue;
            std::string variant(before);
            variant.push_back(static_cast<char>('0' + digit));
            variant.append(after);
            variants.push_back(std::move(variant));
        }
        variants.push_back(std::string(before) + std::string(after));
    }
    return variants;
}

std::vector<double> amountReadings(std::string_view value, bool dotThousands, bool oneDigit) {
    static const text::Regex colonDecimal(R"([:;](\d{2})(?!\d))");
    static const text::Regex decimalRun(R"(^\d[\d.,]*[.,]\d{2}$)");
    static const text::Regex spacedGroups(R"(^\d+( \d+)+$)");
    static const text::Regex loneDotGroup(R"((?<![\d,])(?<!\d\.)(\d{1,3})\.(\d{3})(?![\d.,]))");

    std::string folded = foldLookAlikes(value);
    // "1,234:56" becomes "1,234.56". The time test looks at the printed text, not the folded one.
    if (oneDigit && RuleSwitch::isRuleEnabled(Rule::colonDecimalRepair) &&
        !CellText::isTimeText(value))
        folded = colonDecimal.replaceAll(folded, ".$1");

    // The printed text stays beside the folded one because folding also hits letters that are no
    // misread digits: the D in "12.50 DR" turns into 0.
    std::vector<std::string> candidates{std::string(value), folded};
    if (oneDigit) {
        // With no start marks given, a leading sign is left out as well, so "-12.50*" adds the
        // unsigned "12.50".
        if (const auto span = digitSpan(value, U""); span) {
            const std::string_view inner = value.substr(span->begin, span->end - span->begin);
            if (decimalRun.matches(inner))
                candidates.emplace_back(inner);
        }
    }

    std::set<std::string> gathered; // ascending string order, as they are read
    for (const std::string& m : candidates) {
        gathered.insert(m);
        // Only digits parted by single spaces qualify: "1 234 56" is also tried as "123456".
        if (oneDigit && spacedGroups.matches(m))
            gathered.insert(replacedAll(m, " ", ""));
        const std::string o = withoutParentheses(m);
        gathered.insert(o);
        // An unpaired bracket may be a misread 1, so "(234.56" also gives "1234.56".
        if (std::count(m.begin(), m.end(), '(') != std::count(m.begin(), m.end(), ')')) {
            std::string asOne = m;
            std::replace(asOne.begin(), asOne.end(), '(', '1');
            std::replace(asOne.begin(), asOne.end(), ')', '1');
            gathered.insert(asOne);
        }
        // While the dot is not taken as a thousands mark, "1.234" is also tried as "1,234". The
        // look-arounds leave "1.234.567" and "1.234,56" alone.
        if (oneDigit && !dotThousands) {
            if (std::string grouped = loneDotGroup.replaceAll(o, "$1,$2"); grouped != o)
                gathered.insert(std::move(grouped));
        }
        for (const std::string* source : {&m, &o})
            if (auto single = lastSeparatorAsDecimal(*source); single)
                gathered.insert(std::move(*single));
    }

    std::vector<double> readings;
    for (const std::string& candidate : gathered)
        if (const auto reading = AmountParser::parseAmount(candidate, dotThousands); reading)
            appendDistinct(readings, *reading);
    // The limit counts bytes of the folded text and bounds the work, since each digit brings ten
    // more parses.
    if (oneDigit && folded.size() <= variantTextLimit)
        for (const std::string& variant : oneDigitVariants(folded))
            if (const auto reading = AmountParser::parseAmount(variant, dotThousands); reading)
                appendDistinct(readings, *reading);

    // The printed text's own reading goes first wherever the sorted order had put it, and values
    // agreeing with it are not repeated. If that text does not parse, the list keeps its gathered
    // order and may be empty.
    if (const auto plain = AmountParser::parseAmount(value, dotThousands); plain) {
        std::vector<double> ordered{*plain};
        for (const double v : readings)
            if (std::abs(v - *plain) >= tolerance)
                ordered.push_back(v);
        return ordered;
    }
    return readings;
}

std::vector<double> cachedAmountReadings(std::string_view value, bool dotThousands, bool oneDigit) {
    // The rule's state is part of the key because amountReadings branches on it; otherwise a
    // result made under one setting would be returned under the other. Anything else that comes to
    // influence the readings must join the key too.
    RepairKey key{std::string(value), dotThousands, oneDigit,
                  RuleSwitch::isRuleEnabled(Rule::colonDecimalRepair)};
    return memoized(amountReadingsMemo(), key,
                    [&](const RepairKey& k) { return amountReadings(k.text, k.dg, k.oneDigit); });
}

std::vector<double> cellCandidateReadings(const std::optional<std::string>& cellText,
                                          const std::optional<std::string>& overrideText,
                                          const std::vector<TextFragment>& fragments,
                                          bool dotThousands, bool oneDigit) {
    // An override wins whenever it is present, even as an empty string.
    const std::optional<std::string>& read = overrideText ? overrideText : cellText;
    if (!read)
        return {};
    std::vector<double> readings = cachedAmountReadings(*read, dotThousands, oneDigit);
    if (!oneDigit)
        return readings;
    static constexpr std::u32string_view numberStarts = U"-\u2212(";
    for (const TextFragment& fragment : fragments) {
        // A fragment whose text does not occur in the text being read is passed over, which can
        // happen when an override replaced the cell's own text.
        if (fragment.text.empty() || read->find(fragment.text) == std::string::npos ||
            !fragment.alternatives)
            continue;
        for (const std::string& alternative : *fragment.alternatives) {
            const auto alternativeSpan = digitSpan(alternative, numberStarts);
            const auto ownSpan = digitSpan(fragment.text, numberStarts);
            if (!alternativeSpan || !ownSpan)
                continue;
            // Only the number is exchanged, with its leading sign or bracket; the words around it
            // stay. Fragment "12.50 CR" with alternative "72.50 C" gives "72.50 CR".
            std::string replaced = fragment.text;
            replaced.replace(ownSpan->begin, ownSpan->end - ownSpan->begin,
                             alternative.substr(alternativeSpan->begin,
                                                alternativeSpan->end - alternativeSpan->begin));
            // Every occurrence of the fragment's text in the cell changes, not just the first.
            const std::string changed = replacedAll(*read, fragment.text, replaced);
            if (const auto reading = AmountParser::amountInText(changed, dotThousands); reading)
                appendDistinct(readings, *reading);
        }
    }
    return readings;
}

bool cellTextIsRecognised(const std::vector<Cell>& cells, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return false;
    const Cell* cell = &cells[static_cast<std::size_t>(column)];
    // A cell without text is judged by its left neighbour, where a value moved right by
    // splitBalancePairs was printed: that split changes the row's texts, not its cells.
    if (column > 0 && !cell->text)
        cell = &cells[static_cast<std::size_t>(column - 1)];
    // One recognised or recovered fragment is enough; a cell without fragments gives false.
    return std::any_of(cell->fragments.begin(), cell->fragments.end(), [](const TextFragment& f) {
        return f.provenance.source == TextSource::ocr ||
               f.provenance.source == TextSource::recovered;
    });
}

} // namespace vx::StatementExtractor
