/*
 * Turns a line of loose column headings into a one-row table whose cells divide the page width
 * from 0 to 1. layoutHeaderLines takes each short debit, credit or balance heading as an anchor
 * and passes the fragments around its height to layoutHeaderLine. That function drops text level
 * with data, lets headerTerm accept or refuse each word group, merges headings that overlap and
 * checks the roles found. The first line to pass ends the search, so page and fragment order
 * decide which one is used.
 */
#include "columns/HeaderLineLayout.h"

#include <algorithm>
#include <cmath>

#include "columns/ContinuationRegrid.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::HeaderLineLayout {

namespace {

// The reasons for the values below are not recorded.

// Fragments within this (page heights) of a heading's line stand on it.
constexpr double lineReach = 0.03;
// The confidence of roles read from a header line, and the height given to
// the headings made from it.
constexpr double headingConfidence = 0.9;
constexpr double headingHeight = 0.01;
// A header line lays out a table only with at least this many headings.
constexpr int headingsNeeded = 5;
// A money heading that starts a run is at most this many words.
constexpr int longestMoneyHeading = 2;
// A heading of fewer characters than this names no column of its own.
constexpr int shortestHeadingTerm = 3;

// The text may be shortened by headerTerm or joined from overlapping records. A heading whose role
// is `other` still counts towards headingsNeeded and gets a cell.
struct Heading {
    std::string text;
    double left = 0;
    double right = 0;
    ColumnRole role = ColumnRole::other;
};

// Balance is left out because layoutHeaderLine asks for it separately, so the two money headings
// it needs come on top of the balance.
bool isSignedMoneyRole(ColumnRole role) {
    return role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount;
}

// An amount counts only with a separator followed by a digit: "12.50" can pass the amount test, a
// bare "12" cannot.
bool isDataFragment(const TextFragment& fragment) {
    static const text::Regex decimals{R"([.,]\d)"};
    return CellText::isDateLikeText(text::trimWhitespace(fragment.text)) ||
           (CellText::isAmountText(fragment.text) && decimals.contains(fragment.text));
}

// Text without a role fails the comparisons too, since an empty optional differs from every role.
// An amount heading cannot start a line, although it counts as money once the line is gathered.
bool isStartingFragment(const TextFragment& fragment) {
    const auto role = HeaderKeywords::roleForHeaderText(fragment.text);
    if (role != ColumnRole::debit && role != ColumnRole::credit && role != ColumnRole::balance)
        return false;
    int pieces = 0;
    std::size_t at = 0;
    // Counts words by stepping over runs of spaces, so a double space does not add a word.
    while (at < fragment.text.size()) {
        const auto start = fragment.text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        ++pieces;
        at = fragment.text.find(' ', start);
        if (at == std::string::npos)
            break;
    }
    return pieces <= longestMoneyHeading;
}

// Whether the headings are one run of column roles printed twice.
bool repeatsItsHeadings(const std::vector<Heading>& headings) {
    // Two halves of at least two headings are compared by role, not by text: date, debit, date,
    // debit compares the first with the third and the second with the fourth.
    const std::size_t half = headings.size() / 2;
    if (half < 2 || headings.size() % 2 != 0)
        return false;
    for (std::size_t k = 0; k < half; ++k)
        if (headings[k].role != headings[half + k].role)
            return false;
    return true;
}

} // namespace

std::optional<std::pair<std::string, ColumnRole>> headerTerm(std::string_view text) {
    if (const auto role = HeaderKeywords::roleForHeaderText(text))
        return std::pair{std::string(text), *role};
    const auto clusters = text::graphemes(text);
    const auto startsUpper = [&](std::size_t i) {
        const auto scalars = text::toScalars(clusters[i]);
        return !scalars.empty() && text::isUppercase(scalars.front());
    };
    // A stray capital glued in front, as in "IDate".
    if (clusters.size() > 2 && startsUpper(0) && startsUpper(1)) {
        // Cuts the whole first cluster, which may be several bytes long. The shorter text is used
        // only if it names a role; otherwise the full text goes on to the tests below.
        const auto shortened = text.substr(clusters[0].size());
        if (const auto role = HeaderKeywords::roleForHeaderText(shortened))
            return std::pair{std::string(shortened), *role};
    }
    if (clusters.size() < shortestHeadingTerm)
        return std::nullopt;
    // Text with no known role passes as `other` only if it looks like words: "Details" would pass,
    // while "PAGE" and "Page 2" would not.
    const auto scalars = text::toScalars(text);
    if (std::none_of(scalars.begin(), scalars.end(), text::isLowercase) ||
        std::any_of(scalars.begin(), scalars.end(), text::isNumeric))
        return std::nullopt;
    return std::pair{std::string(text), ColumnRole::other};
}

std::optional<ExtractedTable> layoutHeaderLine(const std::vector<TextFragment>& line,
                                               int pageNumber) {
    std::vector<const TextFragment*> data;
    for (const auto& fragment : line)
        if (isDataFragment(fragment))
            data.push_back(&fragment);
    std::vector<TextFragment> headingFragments;
    for (const auto& fragment : line) {
        // The gathered band can reach into transaction rows, so anything level with data is
        // dropped. A data fragment drops out through its zero distance to itself. With heights
        // 0.010 and 0.012, middles must be more than 0.006 apart. Without data every fragment
        // stays.
        const bool apart = std::all_of(data.begin(), data.end(), [&](const TextFragment* other) {
            const double reach = std::max(fragment.bbox().height, other->bbox().height) / 2;
            return std::abs(fragment.bbox().midY() - other->bbox().midY()) > reach;
        });
        if (apart)
            headingFragments.push_back(fragment);
    }

    std::vector<Heading> records;
    for (const auto& group : ContinuationRegrid::wordGroups(headingFragments)) {
        std::string joined;
        double left = group.front().bbox().x;
        double right = group.front().bbox().maxX();
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0)
                joined += ' ';
            joined += group[i].text;
            left = std::min(left, group[i].bbox().x);
            right = std::max(right, group[i].bbox().maxX());
        }
        if (auto term = headerTerm(joined))
            records.push_back({std::move(term->first), left, right, term->second});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Heading& a, const Heading& b) { return a.left < b.left; });

    // Headings printed over two lines ("Value" above "Date") overlap and are one.
    std::vector<Heading> headings;
    for (auto& record : records) {
        // Works only on records sorted by left edge. "Value" at 0.10 to 0.15 and "Date" at 0.11 to
        // 0.14 become "Value Date", while a heading starting at exactly 0.15 stays separate.
        if (headings.empty() || record.left >= headings.back().right) {
            headings.push_back(std::move(record));
            continue;
        }
        Heading& kept = headings.back();
        kept.text += " " + record.text;
        kept.right = std::max(kept.right, record.right);
        // The joined text may name a role that its parts do not, so it is asked first. Failing
        // that, the first role other than `other` is kept.
        if (const auto role = HeaderKeywords::roleForHeaderText(kept.text))
            kept.role = *role;
        else if (kept.role == ColumnRole::other)
            kept.role = record.role;
    }

    // A line that names the same columns twice heads two pages printed side
    // by side: spread over the sheet, it lays out neither of them.
    if (repeatsItsHeadings(headings) && RuleSwitch::isRuleEnabled(Rule::headerLineLayoutOnePage))
        return std::nullopt;

    const auto hasRole = [&](ColumnRole role) {
        return std::any_of(headings.begin(), headings.end(),
                           [&](const Heading& heading) { return heading.role == role; });
    };
    const auto money = std::count_if(headings.begin(), headings.end(), [](const Heading& heading) {
        return isSignedMoneyRole(heading.role);
    });
    // Date, details, debit, credit and balance is the kind of set that just passes: five headings,
    // two of them signed money.
    if (headings.size() < static_cast<std::size_t>(headingsNeeded) || !hasRole(ColumnRole::date) ||
        !hasRole(ColumnRole::balance) || money < 2)
        return std::nullopt;

    std::vector<Cell> cells;
    std::vector<ColumnRoleGuess> roles;
    for (std::size_t k = 0; k < headings.size(); ++k) {
        const auto centre = [&](std::size_t i) {
            return (headings[i].left + headings[i].right) / 2;
        };
        // Cells meet halfway between neighbouring centres, and the outer ones run to the page
        // edges, leaving no gap. Centres at 0.1, 0.3 and 0.7 give cells 0 to 0.2, 0.2 to 0.5 and
        // 0.5 to 1. The headings' height on the page is not kept.
        const double left = k == 0 ? 0 : (centre(k - 1) + centre(k)) / 2;
        const double right = k + 1 == headings.size() ? 1 : (centre(k) + centre(k + 1)) / 2;
        TextFragment fragment{headings[k].text,
                              Provenance(pageNumber, {left, 0, right - left, headingHeight},
                                         TextSource::textLayer, 1.0),
                              std::nullopt, std::nullopt, std::nullopt};
        // Cells and roles are added in step, so a role's index is its column's index.
        cells.push_back(cellFromFragments({std::move(fragment)}));
        roles.push_back({headings[k].role, headingConfidence, "header"});
    }
    ExtractedTable table = makeExtractedTable(Uuid::random(), {pageNumber}, std::nullopt,
                                              {std::move(cells)}, 1, false, std::nullopt);
    table.columnRoles = std::move(roles);
    return table;
}

std::optional<ExtractedTable>
layoutHeaderLines(const std::vector<std::vector<TextFragment>>& pages) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::vector<const TextFragment*> candidates;
        for (const auto& fragment : pages[p])
            if (!fragment.role)
                candidates.push_back(&fragment);
        // The band is centred on the anchor, so another anchor on the same printed line may gather
        // different fragments and succeed where the first failed. An anchor at 0.20 takes middles
        // from 0.17 to 0.23.
        for (const TextFragment* start : candidates) {
            if (!isStartingFragment(*start))
                continue;
            std::vector<TextFragment> line;
            for (const TextFragment* candidate : candidates)
                if (std::abs(candidate->bbox().midY() - start->bbox().midY()) <= lineReach)
                    line.push_back(*candidate);
            // Pages are indexed from 0 but numbered from 1.
            if (auto table = layoutHeaderLine(line, static_cast<int>(p) + 1))
                return table;
        }
    }
    return std::nullopt;
}

} // namespace vx::HeaderLineLayout
