// Header lines of a region: up to three leading text rows whose segments may
// span or be split over the columns the data rows use.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "grid/HeaderRules.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

// A table keeps at most this many header lines. Reason for the value not
// recorded.
constexpr std::size_t maximumHeaderLines = 3;

// A year heading (1900 to 2100) reads as a label, not as a figure.
// Whether the line's first segment is a date.
bool isDatedSegment(const GridBuilder::TextRow& row) {
    const auto first = std::min_element(
        row.begin(), row.end(), [](const auto& a, const auto& b) { return a.bbox.x < b.bbox.x; });
    if (first == row.end())
        return false;
    return CellText::isDateLikeText(joinedText(first->fragments));
}

// A number of more digits than this is not read as an integer (and so never
// as a year).
constexpr int mostIntegerDigits = 12;

bool isNumericSegment(const GridBuilder::Segment& segment) {
    const std::string joined = joinedText(segment.fragments);
    if (!HeaderRules::isNumericCellText(joined))
        return false;
    long long value = 0;
    int digits = 0;
    for (std::size_t offset = 0; offset < joined.size();) {
        const char32_t c = text::detail::decodeAt(joined, offset);
        if (!text::isNumeric(c))
            continue;
        const int digit = text::decimalDigitValue(c);
        if (digit < 0 || ++digits > mostIntegerDigits)
            return true; // not readable as an integer
        value = value * 10 + digit;
    }
    return value < StatementDate::earliestYear || value > StatementDate::latestYear;
}

// Whether every word of the line is set in a known face, all bold (`bold`)
// or all regular.
bool setInFace(const GridBuilder::TextRow& row, bool bold) {
    bool any = false;
    for (const auto& segment : row)
        for (const auto& fragment : segment.fragments) {
            if (!fragment.style || fragment.style->bold != bold)
                return false;
            any = true;
        }
    return any;
}

using HeaderGroups = std::vector<std::pair<int, std::vector<TextFragment>>>;

// Words set close together still part when each group names its own column
// role. Dates may repeat: card statements head two date columns side by side
// ("Trans date", "Post date").
bool eachNamesItsOwnRole(const HeaderGroups& groups) {
    std::set<ColumnRole> roles;
    for (const auto& [column, members] : groups) {
        const auto role = HeaderKeywords::roleForHeaderText(joinedText(members));
        if (!role || (!roles.insert(*role).second && *role != ColumnRole::date))
            return false;
    }
    return true;
}

// The words (left to right) cut into `parts` groups at their widest gaps, each
// group over the column it covers most; nothing unless every cut is wider
// than every gap left inside a group.
std::optional<HeaderGroups> cutAtWidestGaps(const std::vector<TextFragment>& words,
                                            std::size_t parts,
                                            const std::vector<ClosedRange>& columns) {
    if (parts < 2 || words.size() < parts)
        return std::nullopt;
    std::vector<std::pair<double, std::size_t>> gaps; // (width, index of the word after it)
    for (std::size_t i = 1; i < words.size(); ++i)
        gaps.emplace_back(words[i].bbox().x - words[i - 1].bbox().maxX(), i);
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    if (gaps.size() >= parts && !(gaps[parts - 2].first > gaps[parts - 1].first))
        return std::nullopt;
    std::vector<std::size_t> starts{0};
    for (std::size_t g = 0; g + 1 < parts; ++g)
        starts.push_back(gaps[g].second);
    std::sort(starts.begin(), starts.end());
    starts.push_back(words.size());
    HeaderGroups groups;
    for (std::size_t p = 0; p + 1 < starts.size(); ++p) {
        std::vector<TextFragment> members(words.begin() + static_cast<std::ptrdiff_t>(starts[p]),
                                          words.begin() +
                                              static_cast<std::ptrdiff_t>(starts[p + 1]));
        BoundingBox box = members.front().bbox();
        for (const auto& member : members)
            box = BoundingBox::unionOf(box, member.bbox());
        groups.emplace_back(GridBuilder::bestColumn(box, columns), std::move(members));
    }
    return groups;
}

} // namespace

int GridBuilder::headerLineCount(const std::vector<TextRow>& rows) {
    for (std::size_t i = 0; i < maximumHeaderLines && i < rows.size(); ++i) {
        const auto numeric = static_cast<std::size_t>(
            std::count_if(rows[i].begin(), rows[i].end(), isNumericSegment));
        if (numeric >= 1 && 2 * numeric >= rows[i].size())
            return static_cast<int>(i);
        // A line that opens with a date and carries a figure is a body line,
        // however few figures it has ("01 Sep  BALANCE BROUGHT FORWARD  3,298.05").
        if (i > 0 && numeric >= 1 && isDatedSegment(rows[i]) &&
            RuleSwitch::isRuleEnabled(Rule::datedLineEndsHeader))
            return static_cast<int>(i);
        // Column names set in bold end at a line set in regular face: the
        // first line of an entry that prints its figures on a later line.
        if (i > 0 && setInFace(rows[0], true) && setInFace(rows[i], false) &&
            RuleSwitch::isRuleEnabled(Rule::regularLineEndsBoldHeader))
            return static_cast<int>(i);
    }
    return rows.size() > maximumHeaderLines ? static_cast<int>(maximumHeaderLines) : 0;
}

namespace {

// The headings of one header segment split between columns only when the
// gaps between them are at least this many text heights. Reason for the value
// not recorded.
constexpr double wellApartHeights = 1.5;

} // namespace

std::optional<std::vector<std::pair<int, std::vector<TextFragment>>>>
GridBuilder::splitHeaderSegment(const Segment& segment, const TextRow& row,
                                const std::vector<ClosedRange>& columns) {
    if (segment.fragments.size() < 2 || columns.size() < 2)
        return std::nullopt;
    std::set<int> otherColumns;
    for (const auto& other : row)
        if (!(other.bbox == segment.bbox))
            otherColumns.insert(bestColumn(other.bbox, columns));

    std::vector<TextFragment> fragments = segment.fragments;
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
    std::vector<std::pair<int, std::vector<TextFragment>>> groups;
    for (const auto& fragment : fragments) {
        const int column = bestColumn(fragment.bbox(), columns);
        if (groups.empty() || groups.back().first != column)
            groups.push_back({column, {}});
        groups.back().second.push_back(fragment);
    }
    if (groups.size() < 2)
        return std::nullopt;
    std::set<int> seen;
    for (const auto& [column, members] : groups)
        if (!seen.insert(column).second || otherColumns.contains(column))
            return std::nullopt;

    std::vector<double> heights;
    for (const auto& fragment : fragments)
        heights.push_back(fragment.bbox().height);
    const double typicalHeight = upperMedian(std::move(heights));
    bool wellApart = true;
    for (std::size_t g = 1; g < groups.size() && wellApart; ++g) {
        double leftEdge = groups[g - 1].second.front().bbox().maxX();
        for (const auto& fragment : groups[g - 1].second)
            leftEdge = std::max(leftEdge, fragment.bbox().maxX());
        double rightStart = groups[g].second.front().bbox().x;
        for (const auto& fragment : groups[g].second)
            rightStart = std::min(rightStart, fragment.bbox().x);
        wellApart = rightStart - leftEdge >= wellApartHeights * typicalHeight;
    }
    if (wellApart)
        return groups;

    if (eachNamesItsOwnRole(groups))
        return groups;
    // Headings wider than the figures under them ("Trans date" over "08/23")
    // reach word by word into the next column; the heading's words part
    // instead at its widest gaps, one cut for each column its words reach.
    auto cut = cutAtWidestGaps(fragments, groups.size(), columns);
    if (!cut || !eachNamesItsOwnRole(*cut))
        return std::nullopt;
    for (std::size_t g = 0; g < cut->size(); ++g) {
        const int column = (*cut)[g].first;
        if (otherColumns.contains(column) || (g > 0 && column <= (*cut)[g - 1].first))
            return std::nullopt;
    }
    return cut;
}

namespace {

// A spanning heading lies within this (in page widths) of the columns it
// spans, its centre within centredOffset of their width from their middle;
// of two candidate spans whose offsets differ by less than offsetTie the
// wider wins. Reason for the values not recorded.
constexpr double spanSlack = 0.005;
constexpr double centredOffset = 0.12;
constexpr double offsetTie = 0.01;

} // namespace

std::optional<std::pair<int, int>>
GridBuilder::spannedColumns(const TextRow& row, const std::vector<ClosedRange>& columns,
                            const BoundingBox& box) {
    const std::size_t n = columns.size();
    if (row.size() >= n || n < 2)
        return std::nullopt;
    std::vector<double> otherCentres;
    for (const auto& other : row)
        if (!(other.bbox == box))
            otherCentres.push_back(other.bbox.midX());

    std::optional<std::pair<int, int>> best;
    double bestOffset = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double u = j == 0 ? columns[0].lower : (columns[j - 1].upper + columns[j].lower) / 2;
        for (std::size_t k = j + 1; k < n; ++k) {
            const double r =
                k == n - 1 ? columns[n - 1].upper : (columns[k].upper + columns[k + 1].lower) / 2;
            if (!(box.x + spanSlack >= u && box.maxX() <= r + spanSlack))
                continue;
            const bool crowded = std::any_of(otherCentres.begin(), otherCentres.end(),
                                             [&](double c) { return c > u && c < r; });
            if (crowded)
                continue;
            const double offset = std::abs((u + r) / 2 - box.midX()) / (r - u);
            if (!(offset <= centredOffset))
                continue;
            const bool wider = best && static_cast<int>(k - j) > best->second - best->first;
            if (!best || offset < bestOffset - offsetTie ||
                (std::abs(offset - bestOffset) <= offsetTie && wider)) {
                best = std::pair{static_cast<int>(j), static_cast<int>(k)};
                bestOffset = offset;
            }
        }
    }
    return best;
}

} // namespace vx
