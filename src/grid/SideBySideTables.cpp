// Pages printed two-up: a landscape sheet holding two pages of a statement
// side by side, each with its own column header line. Text rows grouped across
// the whole width hold a line of each half; the halves are parted at the
// gutter between their header lines and read one after the other.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;
using Segment = GridBuilder::Segment;

std::string segmentText(const Segment& segment) {
    std::string text;
    for (const auto& fragment : segment.fragments)
        text += (text.empty() ? "" : " ") + fragment.text;
    return text;
}

// Whether headings [first, last) of a line whose every segment names a column
// head a statement table of their own: three or more, among them a date, a
// money column and a description (or, for a table of checks, the check
// number). Pairs of dates and balances printed side by side head no
// transactions.
bool headsATable(const std::vector<ColumnRole>& roles, std::size_t first, std::size_t last) {
    if (last - first < 3)
        return false;
    bool date = false;
    bool description = false;
    bool number = false;
    bool money = false;
    for (std::size_t k = first; k < last; ++k) {
        date = date || roles[k] == ColumnRole::date;
        description = description || roles[k] == ColumnRole::description;
        number = number || roles[k] == ColumnRole::reference;
        money = money || isMoneyRole(roles[k]);
    }
    const bool checkNumbers = number && RuleSwitch::isRuleEnabled(GridBuilder::checkGroupsRuleName);
    return date && money && (description || checkNumbers);
}

// The lines between the column groups of a header row that heads tables side
// by side: two pages printed on one sheet head their halves alike, and a
// table of checks repeats its number, date and amount two or three times
// across the page, so the row parts into runs of the same headings. (A gap
// inside a group, between the description and the amounts, may be wider than
// the gutter.) The most groups that repeat win: four runs of three headings
// also read as two runs of six.
struct Gutters {
    std::vector<double> cuts;
    // Groups of checks (number, date, amount) rather than whole pages.
    bool checks = false;
};

Gutters guttersOf(const TextRow& row) {
    if (row.size() < 6)
        return {};
    std::vector<ColumnRole> roles;
    roles.reserve(row.size());
    for (const auto& segment : row) {
        const auto role = HeaderKeywords::roleForHeaderText(segmentText(segment));
        if (!role)
            return {};
        roles.push_back(*role);
    }
    const std::size_t mostGroups =
        RuleSwitch::isRuleEnabled(GridBuilder::checkGroupsRuleName) ? row.size() / 3 : 2;
    for (std::size_t groups = mostGroups; groups >= 2; --groups) {
        if (row.size() % groups != 0)
            continue;
        const std::size_t size = row.size() / groups;
        bool alike = headsATable(roles, 0, size);
        for (std::size_t g = 1; g < groups && alike; ++g)
            alike = std::equal(roles.begin(), roles.begin() + static_cast<std::ptrdiff_t>(size),
                               roles.begin() + static_cast<std::ptrdiff_t>(g * size));
        if (!alike)
            continue;
        Gutters gutters;
        for (std::size_t g = 1; g < groups; ++g)
            gutters.cuts.push_back((row[g * size - 1].bbox.maxX() + row[g * size].bbox.x) / 2);
        // A group with a check number and no running balance lists checks.
        const auto first = roles.begin();
        const auto last = first + static_cast<std::ptrdiff_t>(size);
        gutters.checks = RuleSwitch::isRuleEnabled(GridBuilder::checkGroupsRuleName) &&
                         std::find(first, last, ColumnRole::reference) != last &&
                         std::find(first, last, ColumnRole::balance) == last;
        return gutters;
    }
    return {};
}

bool crosses(const TextRow& row, const std::vector<double>& cuts) {
    for (const auto& segment : row)
        for (const auto& fragment : segment.fragments)
            for (const double cut : cuts)
                if (fragment.bbox().x < cut && fragment.bbox().maxX() > cut)
                    return true;
    return false;
}

// A line under groups of checks that starts with a total word ("Total Checks
// Paid ... 8,131.48") sums the groups above it: it belongs to none of them.
// (Inside a page printed two-up, a section's total is a row of its half.)
bool startsWithTotal(const TextRow& row) {
    if (row.empty() || !RuleSwitch::isRuleEnabled(GridBuilder::checkGroupsRuleName))
        return false;
    const std::string first = text::lowercased(segmentText(row.front()));
    return first.starts_with("total") || first.starts_with("subtotal") ||
           first.starts_with("sub-total");
}

bool endsBand(const TextRow& row, const Gutters& gutters) {
    return crosses(row, gutters.cuts) || (gutters.checks && startsWithTotal(row));
}

// The index of the group a fragment lies in, left to right.
std::size_t groupOf(const TextFragment& fragment, const std::vector<double>& cuts) {
    const double middle = fragment.bbox().midX();
    return static_cast<std::size_t>(
        std::count_if(cuts.begin(), cuts.end(), [middle](double cut) { return middle >= cut; }));
}

void append(std::vector<TextFragment>& part, const TextRow& row) {
    for (const auto& segment : row)
        part.insert(part.end(), segment.fragments.begin(), segment.fragments.end());
}

} // namespace

std::vector<std::vector<TextFragment>>
GridBuilder::sideBySideParts(const std::vector<TextRow>& rows) {
    // Most pages hold no band: that is known before any fragment is copied. A
    // band is a line with a gutter and a line under it that does not cross it.
    bool anyBand = false;
    for (std::size_t r = 0; r + 1 < rows.size() && !anyBand; ++r)
        if (const auto gutters = guttersOf(rows[r]); !gutters.cuts.empty())
            anyBand = !endsBand(rows[r + 1], gutters);
    if (!anyBand)
        return {};

    std::vector<std::vector<TextFragment>> parts;
    std::vector<TextFragment> across; // lines outside any band, since the last band
    bool banded = false;
    for (std::size_t r = 0; r < rows.size();) {
        const auto gutters = guttersOf(rows[r]);
        const auto& cuts = gutters.cuts;
        if (cuts.empty()) {
            append(across, rows[r++]);
            continue;
        }
        std::size_t end = r + 1;
        // Checks are listed line under line: a gap of one and a half steps
        // between lines ends their groups (daily balances may follow with no
        // total between).
        std::vector<double> steps;
        while (end < rows.size() && !endsBand(rows[end], gutters)) {
            const double step = lineTop(rows[end]) - lineTop(rows[end - 1]);
            if (gutters.checks && !steps.empty()) {
                std::vector<double> sorted = steps;
                std::nth_element(sorted.begin(),
                                 sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                                 sorted.end());
                if (step > 1.5 * sorted[sorted.size() / 2])
                    break;
            }
            steps.push_back(step);
            ++end;
        }
        // A header line with nothing under it heads no tables.
        if (end - r < 2) {
            append(across, rows[r++]);
            continue;
        }
        std::vector<std::vector<TextFragment>> groups(cuts.size() + 1);
        for (std::size_t k = r; k < end; ++k)
            for (const auto& segment : rows[k])
                for (const auto& fragment : segment.fragments)
                    groups[groupOf(fragment, cuts)].push_back(fragment);
        if (!across.empty())
            parts.push_back(std::move(across));
        across.clear();
        for (auto& group : groups)
            parts.push_back(std::move(group));
        banded = true;
        r = end;
    }
    if (!banded)
        return {};
    if (!across.empty())
        parts.push_back(std::move(across));
    return parts;
}

bool GridBuilder::holdsSideBySideTables(const std::vector<TextFragment>& fragments,
                                        const Options& options) {
    if (!RuleSwitch::isRuleEnabled(sideBySideRuleName))
        return false;
    std::vector<TextFragment> placeable;
    std::copy_if(fragments.begin(), fragments.end(), std::back_inserter(placeable), isPlaceable);
    return !placeable.empty() && !sideBySideParts(textRows(placeable, options)).empty();
}

} // namespace vx
