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
// description and a money column (pairs of dates and balances printed side
// by side head no transactions).
bool headsATable(const std::vector<ColumnRole>& roles, std::size_t first, std::size_t last) {
    if (last - first < 3)
        return false;
    bool date = false;
    bool description = false;
    bool money = false;
    for (std::size_t k = first; k < last; ++k) {
        date = date || roles[k] == ColumnRole::date;
        description = description || roles[k] == ColumnRole::description;
        money = money || isMoneyRole(roles[k]);
    }
    return date && description && money;
}

// The line between the halves of a header row that heads two tables side by
// side: two pages printed on one sheet head their halves alike, so the row
// parts in its middle, into two runs of the same headings. (A gap inside a
// half, between the description and the amounts, may be wider than the
// gutter.)
std::optional<double> gutterOf(const TextRow& row) {
    if (row.size() < 6 || row.size() % 2 != 0)
        return std::nullopt;
    std::vector<ColumnRole> roles;
    roles.reserve(row.size());
    for (const auto& segment : row) {
        const auto role = HeaderKeywords::roleForHeaderText(segmentText(segment));
        if (!role)
            return std::nullopt;
        roles.push_back(*role);
    }
    const std::size_t half = row.size() / 2;
    const auto middle = roles.begin() + static_cast<std::ptrdiff_t>(half);
    if (!std::equal(roles.begin(), middle, middle) || !headsATable(roles, 0, half))
        return std::nullopt;
    return (row[half - 1].bbox.maxX() + row[half].bbox.x) / 2;
}

bool crosses(const TextRow& row, double cut) {
    for (const auto& segment : row)
        for (const auto& fragment : segment.fragments)
            if (fragment.bbox().x < cut && fragment.bbox().maxX() > cut)
                return true;
    return false;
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
        if (const auto cut = gutterOf(rows[r]))
            anyBand = !crosses(rows[r + 1], *cut);
    if (!anyBand)
        return {};

    std::vector<std::vector<TextFragment>> parts;
    std::vector<TextFragment> across; // lines outside any band, since the last band
    bool banded = false;
    for (std::size_t r = 0; r < rows.size();) {
        const auto cut = gutterOf(rows[r]);
        if (!cut) {
            append(across, rows[r++]);
            continue;
        }
        std::size_t end = r + 1;
        while (end < rows.size() && !crosses(rows[end], *cut))
            ++end;
        // A header line with nothing under it heads no tables.
        if (end - r < 2) {
            append(across, rows[r++]);
            continue;
        }
        std::vector<TextFragment> left;
        std::vector<TextFragment> right;
        for (std::size_t k = r; k < end; ++k)
            for (const auto& segment : rows[k])
                for (const auto& fragment : segment.fragments)
                    (fragment.bbox().midX() < *cut ? left : right).push_back(fragment);
        if (!across.empty())
            parts.push_back(std::move(across));
        across.clear();
        parts.push_back(std::move(left));
        parts.push_back(std::move(right));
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
