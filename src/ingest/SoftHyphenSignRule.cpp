/*
 * Pairs amounts of the text layer one to one with those of the content stream, and uses the
 * stream's soft hyphen flag to decide on each line. collectCandidates turns the selections into an
 * ordered list or gives up on the page; softHyphenDecisions then matches that list with the
 * stream's tokens by position, in the given order first and in the order of orderMoneyTokens
 * second. Both sides are compared through normalizeAmountText, so a trailing sign or a leading
 * currency sign does not keep a pair apart. A pairing that fails anywhere yields no decisions at
 * all.
 */
#include "ingest/SoftHyphenSignRule.h"

#include <algorithm>
#include <array>

#include "ingest/Utf16.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::SoftHyphenSignRule {

namespace {

const std::string softHyphen = "\u00AD";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Starts over after each removal, since marks can be stacked: "5.00-" followed by a soft hyphen
// loses both, one per round. Each mark is removed by its full length in bytes, so no multi-byte
// character is cut in half.
std::string withoutTrailingSignMarks(std::string text) {
    static const std::array<std::string_view, 4> marks{"\u00AD", "\u203A", "-", "\u2212"};
    for (bool again = true; again;) {
        again = false;
        for (auto mark : marks)
            if (endsWith(text, mark)) {
                text.resize(text.size() - mark.size());
                again = true;
                break;
            }
    }
    return text;
}

bool isAmount(std::string_view text) {
    return PDFPageScanner::moneyTokenPattern().matches(text);
}

} // namespace

std::optional<std::vector<Candidate>> collectCandidates(const std::vector<TokenSelection>& tokens) {
    std::vector<Candidate> out;
    for (const auto& token : tokens) {
        const auto lines = token.selection.byLine();
        if (lines.size() <= 1) {
            const std::string whole = ingest::toUtf8(token.selection.string());
            const std::string t(text::trimWhitespace(whole));
            const pdf::Rect b = token.selection.bounds();
            if (t.empty() || !(b.width > 0) || !(b.height > 0))
                continue;
            std::string clean = withoutTrailingSignMarks(t);
            if (isAmount(clean))
                out.push_back({token.tokenLocation, 0, 1, t, clean, false});
            continue;
        }
        std::vector<std::pair<std::string, std::string>> parts; // raw, clean
        bool allCount = true;
        for (const auto& line : lines) {
            const std::string raw = ingest::toUtf8(line.string());
            const pdf::Rect b = line.bounds();
            // One empty line, or one without an area, drops the whole token but not the page.
            if (raw.empty() || !(b.width > 0) || !(b.height > 0)) {
                allCount = false;
                break;
            }
            parts.emplace_back(raw,
                               withoutTrailingSignMarks(std::string(text::trimWhitespace(raw))));
        }
        if (!allCount)
            continue;
        const auto amounts = std::count_if(parts.begin(), parts.end(),
                                           [](const auto& p) { return isAmount(p.second); });
        if (amounts == 0)
            continue;
        // A token whose lines are only partly amounts gives up the whole page, whereas one with no
        // amounts at all is merely skipped above.
        if (static_cast<std::size_t>(amounts) != parts.size())
            return std::nullopt;
        const int count = static_cast<int>(parts.size());
        for (int k = 0; k < count; ++k)
            out.push_back({token.tokenLocation, k, count, parts[static_cast<std::size_t>(k)].first,
                           parts[static_cast<std::size_t>(k)].second, true});
    }
    return out;
}

// Soft hyphens go wherever they stand, the other marks only from the end, and then at most one
// leading currency sign: "$12.50-" becomes "12.50". A leading minus stays, so "-5.00" and "5.00"
// remain different amounts.
std::string normalizeAmountText(std::string_view input) {
    std::string t(input);
    for (std::size_t at; (at = t.find(softHyphen)) != std::string::npos;)
        t.erase(at, softHyphen.size());
    t = std::string(text::trimWhitespace(t));
    for (bool again = true; again;) {
        again = false;
        for (std::string_view mark :
             {std::string_view("-"), std::string_view("\u2212"), std::string_view("\u203A")})
            if (endsWith(t, mark)) {
                t.resize(t.size() - mark.size());
                again = true;
            }
    }
    for (std::string_view sign : {"$", "£", "€", "₹", "₨", "¥"})
        if (t.rfind(sign, 0) == 0) {
            t.erase(0, sign.size());
            break;
        }
    // Removes the gap a currency sign may leave behind, as in "$ 5.00".
    return std::string(text::trim(t, text::isSpaceOrTab));
}

std::vector<PDFPageScanner::ContentStreamMoneyToken>
orderMoneyTokens(const std::vector<PDFPageScanner::ContentStreamMoneyToken>& tokens) {
    if (tokens.size() < 2)
        return tokens;
    std::vector<std::vector<PDFPageScanner::ContentStreamMoneyToken>> columns;
    for (const auto& token : tokens) {
        // A token joins the first column whose first token lies less than 20 away in x. Distances
        // are not chained: with x at 100, 115 and 125, the last starts a new column because it is
        // measured against 100, not 115.
        auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) {
            return std::fabs(c.front().point.x - token.point.x) < 20;
        });
        if (column == columns.end())
            columns.push_back({token});
        else
            column->push_back(token);
    }
    std::stable_sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) {
        return a.front().point.x < b.front().point.x;
    });
    std::vector<PDFPageScanner::ContentStreamMoneyToken> out;
    for (auto& column : columns) {
        // Larger y comes first within a column; the stable sort keeps tokens of equal y in the
        // order they came.
        std::stable_sort(column.begin(), column.end(),
                         [](const auto& a, const auto& b) { return a.point.y > b.point.y; });
        out.insert(out.end(), column.begin(), column.end());
    }
    return out;
}

Decisions softHyphenDecisions(std::vector<PDFPageScanner::ContentStreamMoneyToken> tokens,
                              const std::optional<std::vector<Candidate>>& candidates) {
    // Pairing goes by index, so the counts have to agree before anything is compared.
    if (!candidates || tokens.size() != candidates->size() || tokens.empty())
        return {};
    const auto& c = *candidates;
    auto pairsUp = [&] {
        for (std::size_t k = 0; k < tokens.size(); ++k)
            if (normalizeAmountText(tokens[k].value) != normalizeAmountText(c[k].cleanValue))
                return false;
        return true;
    };
    // The given order wins if it pairs up. Only the stream's tokens are ever reordered; the
    // candidates keep their places.
    if (!pairsUp()) {
        tokens = orderMoneyTokens(tokens);
        if (!pairsUp())
            return {};
    }
    std::unordered_map<std::string, int> tokenCounts, candidateCounts;
    for (const auto& t : tokens)
        ++tokenCounts[normalizeAmountText(t.value)];
    for (const auto& candidate : c)
        ++candidateCounts[normalizeAmountText(candidate.cleanValue)];
    Decisions decisions;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const auto& candidate = c[k];
        const std::string key = normalizeAmountText(candidate.cleanValue);
        // A value that occurs twice cannot be tied to one place by its text alone, so it does not
        // count as unique.
        const bool unique = tokenCounts[key] == 1 && candidateCounts[key] == 1;
        const bool f = tokens[k].hasTrailingSoftHyphen;
        const bool marked = endsWith(candidate.rawText, "-") ||
                            endsWith(candidate.rawText, "\u2212") ||
                            endsWith(candidate.rawText, softHyphen);
        Decision d;
        // A line before the last is split only if the stream flags a soft hyphen on a unique
        // value, and it gets the hyphen back only if its raw text ends in no minus or hyphen
        // already.
        if (candidate.isFused && candidate.partIndex < candidate.partCount - 1) {
            d.shouldSplit = f && unique;
            d.addSoftHyphen = f && unique && !marked;
        } else if (candidate.isFused) {
            // The last line never gets a hyphen added. If flagged, it is split when its raw text
            // shows the soft hyphen and the value is unique; if not flagged, it is split when the
            // raw text shows none.
            const bool g = endsWith(candidate.rawText, softHyphen);
            d.shouldSplit = f ? (g && unique) : !g;
        }
        // Candidates that are not fused are entered too, with both answers false.
        decisions[candidate.tokenLocation][candidate.partIndex] = d;
    }
    return decisions;
}

} // namespace vx::SoftHyphenSignRule
