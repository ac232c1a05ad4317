/*
 * Counts the printed lines that look like transactions but were not taken into a used table. The
 * used tables supply the centres of their fragments, kept per page, and the extents of their date
 * columns. Text-layer fragments that have no role and match no used centre are then grouped into
 * lines. A line counts when a date starts in one of those columns and money stands elsewhere on
 * it, unless it is a balance or total line. With no date column known, the count is 0.
 */
#include "verification/UnusedTransactionLines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "columns/ContinuationRegrid.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"
#include "statement/StatementColumnLayout.h"
#include "verification/TextLineGroups.h"

namespace vx::UnusedTransactionLines {

namespace {

using Group = std::vector<TextFragment>;

// Two fragments are the same when their centres lie within this (page
// fractions).
constexpr double sameCentre = 0.002;

// The centres of a page's used fragments, ordered by height on the page, so
// that a fragment is compared only with those at about its own height.
class UsedCentres {
public:
    void add(const BoundingBox& box) {
        const double x = box.x + box.width / 2;
        const double y = box.y + box.height / 2;
        // A NaN centre is never near anything.
        if (!std::isnan(y))
            centres_.emplace_back(y, x);
    }
    // Must run after the last add and before the first holds, because the binary search there
    // relies on the order by height.
    void sort() { std::sort(centres_.begin(), centres_.end(), lower); }

    // A used table's own fragment reappears among the page's fragments with
    // (nearly) the same centre.
    bool holds(const TextFragment& fragment) const {
        const BoundingBox& box = fragment.bbox();
        const double x = box.x + box.width / 2;
        const double y = box.y + box.height / 2;
        if (std::isnan(y))
            return false;
        // Twice the distance on either side: every centre the test below can
        // accept lies inside, whatever the rounding.
        const auto first = std::lower_bound(centres_.begin(), centres_.end(),
                                            std::pair{y - 2 * sameCentre, 0.0}, lower);
        // For a height of 0.500 this scans centres from about 0.496 to 0.504 and accepts those
        // less than 0.002 away both ways.
        for (auto other = first; other != centres_.end() && other->first <= y + 2 * sameCentre;
             ++other) {
            if (std::abs(other->second - x) < sameCentre && std::abs(other->first - y) < sameCentre)
                return true;
        }
        return false;
    }

private:
    // By height alone: a NaN across the page must not upset the order.
    static bool lower(const std::pair<double, double>& a, const std::pair<double, double>& b) {
        return a.first < b.first;
    }

    std::vector<std::pair<double, double>> centres_; // (y, x)
};

bool isMoneyText(std::string_view text) {
    static const text::Regex money(
        R"(^[-−+(]?(\p{Sc}|rs\.?)?[-−+]?\d{1,3}(([,. ]?\d{2,3})*[.,]\d{2}|([,. ]\d{3})+)\)?(-|()" +
            LineWords::amountMarkerAlternatives() + R"()\.?)?$)",
        text::Regex::caseInsensitive);
    return money.matches(text);
}

bool isSummaryLine(const Group& line) {
    const std::string lineText = text::lowercased(joinedText(line));
    if (BalanceLines::namesBalance(lineText))
        return true;
    return std::any_of(line.begin(), line.end(), [](const TextFragment& fragment) {
        return LineWords(fragment.text).opensAsTotal();
    });
}

bool startsInDateColumn(const Group& group, const std::vector<ClosedRange>& dateRanges) {
    // How far left of a column a fragment may start and still stand in it.
    constexpr double leftSlack = 0.01;
    const double x = group.front().bbox().x;
    return std::any_of(dateRanges.begin(), dateRanges.end(), [x](const ClosedRange& range) {
        return x >= range.lower - leftSlack && x <= range.upper;
    });
}

bool countsAsTransaction(const Group& line, const std::vector<ClosedRange>& dateRanges) {
    if (isSummaryLine(line))
        return false;
    const std::vector<Group> groups = splitIntoWordGroups(line);
    const int count = static_cast<int>(groups.size());
    for (int first = 0; first < count; ++first) {
        if (!startsInDateColumn(groups[static_cast<std::size_t>(first)], dateRanges))
            continue;
        std::optional<int> dateEnd;
        // A date may be spread over up to three word groups. The shortest run that parses is
        // taken, so the groups after it stay open to the search for money.
        for (int last = first; last < std::min(first + 3, count); ++last) {
            if (textJoinsToDate(groups, first, last)) {
                dateEnd = last;
                break;
            }
        }
        if (!dateEnd)
            continue;
        // Money may stand on either side of the date. The date's own groups are skipped because a
        // text such as 12.05 also fits the money pattern.
        for (int index = 0; index < count; ++index) {
            if (index >= first && index <= *dateEnd)
                continue;
            const Group& group = groups[static_cast<std::size_t>(index)];
            if (std::any_of(group.begin(), group.end(), [](const TextFragment& fragment) {
                    return isMoneyText(fragment.text);
                }))
                return true;
        }
        // The first date found decides the line; a later group in a date column gets no second
        // try.
        return false;
    }
    return false;
}

} // namespace

// Both bounds are inclusive, and an invalid range is simply no date. Day-first and month-first
// readings are both tried, as no order is handed in.
bool textJoinsToDate(const std::vector<std::vector<TextFragment>>& groups, int first, int last) {
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= groups.size())
        return false;
    std::string joined;
    for (int index = first; index <= last; ++index) {
        for (const TextFragment& fragment : groups[static_cast<std::size_t>(index)]) {
            if (!joined.empty())
                joined += ' ';
            joined += fragment.text;
        }
    }
    return StatementDate::parseStatementDate(joined, false, std::nullopt).has_value() ||
           StatementDate::parseStatementDate(joined, true, std::nullopt).has_value();
}

int findUnusedTransactionLines(const Document& document, const std::unordered_set<Uuid>& used) {
    std::map<int, UsedCentres> usedCentres;
    std::vector<ClosedRange> dateRanges;
    for (const Page& tablePage : document.pages)
        for (const ExtractedTable& table : tablePage.tables) {
            if (!used.contains(table.id))
                continue;
            // Centres are filed under the fragment's own page, not the page holding the table, so
            // a table spanning pages masks its text on each. This comes before the layout check: a
            // used table without a layout masks its text too.
            for (const auto& row : table.rows)
                for (const Cell& cell : row)
                    for (const TextFragment& fragment : cell.fragments)
                        usedCentres[fragment.provenance.page].add(fragment.bbox());
            const auto layout = StatementExtractor::statementColumnLayout(table);
            if (!layout)
                continue;
            const auto date =
                std::find(layout->roles.begin(), layout->roles.end(), ColumnRole::date);
            if (date == layout->roles.end())
                continue;
            const auto column = static_cast<std::size_t>(date - layout->roles.begin());
            const auto extents =
                ContinuationRegrid::columnTextExtents(table, layout->headerRowCount);
            if (column < extents.size() && extents[column])
                dateRanges.push_back(*extents[column]);
        }
    if (dateRanges.empty())
        return 0;

    for (auto& [page, centres] : usedCentres)
        centres.sort();
    static const UsedCentres none;
    int counted = 0;
    for (const Page& page : document.pages) {
        // Pages without used fragments are searched too, against an empty set. The date ranges are
        // pooled, so a line may match a column found on another page.
        const auto found = usedCentres.find(page.index);
        const UsedCentres& centres = found == usedCentres.end() ? none : found->second;
        std::vector<TextFragment> free;
        for (const TextFragment& fragment : page.fragments) {
            if (!fragment.role && fragment.provenance.source == TextSource::textLayer &&
                !centres.holds(fragment))
                free.push_back(fragment);
        }
        for (const auto& line : groupIntoLines(std::move(free))) {
            if (countsAsTransaction(line, dateRanges))
                ++counted;
        }
    }
    return counted;
}

} // namespace vx::UnusedTransactionLines
