/*
 * Searches the page text just over a table for its printed heading line and returns a copy of the
 * table with that line as its first row. withHeaderLineAbove measures the table from its
 * fragments, gathers the text above it into lines, nearest first, and steps past figures to reach
 * the candidate line. The candidate's word groups are then matched to columns by their overlap
 * with the text those columns already hold. A check that fails returns nothing. Neither argument
 * is changed.
 */
#include "columns/HeaderLineAbove.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "columns/ContinuationRegrid.h"
#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Text.h"

namespace vx::HeaderLineAbove {

namespace {

using threshold::headerLineAbove::dataLinesPassed;
using threshold::headerLineAbove::fewestTableRows;
using threshold::headerLineAbove::headingsNeeded;
using threshold::headerLineAbove::reachHeights;

// An amount must also hold a digit from 0 to 9, so amount-like text without one does not make its
// line a data line.
bool isDataText(std::string_view text) {
    const auto trimmed = text::trimWhitespace(text);
    return CellText::isDateLikeText(trimmed) ||
           (CellText::isAmountText(trimmed) &&
            std::any_of(trimmed.begin(), trimmed.end(),
                        [](char c) { return c >= '0' && c <= '9'; }));
}

// The infinities are starting values that the first usable box replaces. shapeOf hands the shape
// out only once such a box was found.
struct TableShape {
    double top = std::numeric_limits<double>::infinity();
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double lineHeight = 0;
};

std::optional<TableShape> shapeOf(const ExtractedTable& table) {
    TableShape shape;
    std::vector<double> heights;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments) {
                const BoundingBox& box = fragment.bbox();
                // Written as a negated comparison so that a height that is not a number is refused
                // too.
                if (!std::isfinite(box.y) || !std::isfinite(box.x) || !(box.height > 0))
                    continue;
                shape.top = std::min(shape.top, box.y);
                shape.left = std::min(shape.left, box.x);
                shape.right = std::max(shape.right, box.maxX());
                heights.push_back(box.height);
            }
    if (heights.empty())
        return std::nullopt;
    // The median keeps one oversized fragment from stretching the distances derived from the line
    // height. Of four heights it takes the third smallest.
    const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    shape.lineHeight = *middle;
    return shape;
}

// The page's lines above the table, within reach and across its width,
// nearest first.
std::vector<std::vector<TextFragment>> linesAbove(const TableShape& shape,
                                                  const std::vector<TextFragment>& pageFragments) {
    const double h = shape.lineHeight;
    std::vector<TextFragment> candidates;
    for (const auto& fragment : pageFragments) {
        const BoundingBox& box = fragment.bbox();
        if (!std::isfinite(box.midY()) || !std::isfinite(box.x))
            continue;
        // y grows down the page. With the table's top at 0.30 and a line height of 0.01, a box may
        // end as low as 0.305, provided its middle is above 0.30. The slack admits headings whose
        // boxes slightly overlap the first row.
        if (box.midY() < shape.top && box.maxY() <= shape.top + h / 2 &&
            shape.top - box.maxY() <= reachHeights * h && box.maxX() > shape.left &&
            box.x < shape.right)
            candidates.push_back(fragment);
    }
    // The largest middle is the lowest on the page, hence nearest to the table. Fragments at equal
    // height keep their page order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.bbox().midY() > b.bbox().midY();
    });
    std::vector<std::vector<TextFragment>> lines;
    std::size_t start = 0;
    // Runs one step past the end so that the last line is closed as well. Each fragment is
    // compared with the first of its line, not the previous one, so a line cannot drift: at h =
    // 0.01, middles 0.200 and 0.196 share a line, while 0.194 opens the next.
    for (std::size_t i = 1; i <= candidates.size(); ++i) {
        if (i < candidates.size() &&
            std::abs(candidates[start].bbox().midY() - candidates[i].bbox().midY()) <= h / 2)
            continue;
        lines.emplace_back(candidates.begin() + static_cast<std::ptrdiff_t>(start),
                           candidates.begin() + static_cast<std::ptrdiff_t>(i));
        start = i;
    }
    return lines;
}

bool isDataLine(const std::vector<TextFragment>& line) {
    return std::any_of(line.begin(), line.end(),
                       [](const TextFragment& fragment) { return isDataText(fragment.text); });
}

// Negative when there is a gap between the ranges, and zero when they only touch.
double overlap(const ClosedRange& a, const ClosedRange& b) {
    return std::min(a.upper, b.upper) - std::max(a.lower, b.lower);
}

// The column whose figures the span overlaps most, or nothing without overlap.
std::optional<std::size_t>
overlappedColumn(const ClosedRange& span, const std::vector<std::optional<ClosedRange>>& extents) {
    std::optional<std::size_t> best;
    // Starting from 0 with a strict comparison means that touching is no overlap and that a tie
    // goes to the column further left.
    double most = 0;
    for (std::size_t c = 0; c < extents.size(); ++c) {
        if (!extents[c])
            continue;
        if (const double shared = overlap(span, *extents[c]); shared > most) {
            most = shared;
            best = c;
        }
    }
    return best;
}

// Columns without text are left out of the ranges, so the position found is translated back
// through `columns`: with text only in columns 0 and 2, position 1 means column 2. At least one
// extent must be present.
std::size_t nearestColumn(const ClosedRange& span,
                          const std::vector<std::optional<ClosedRange>>& extents) {
    std::vector<ClosedRange> ranges;
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < extents.size(); ++c)
        if (extents[c]) {
            ranges.push_back(*extents[c]);
            columns.push_back(c);
        }
    const double centre = (span.lower + span.upper) / 2;
    return columns[ContinuationRegrid::placeInExtents(centre, ranges).column];
}

bool holdsAmounts(const ExtractedTable& table, std::size_t column) {
    return std::any_of(table.rows.begin(), table.rows.end(), [&](const auto& row) {
        return column < row.size() && row[column].text && CellText::isAmountText(*row[column].text);
    });
}

// A lone money heading is taken above tables of at least this many rows.
constexpr int fewestLoneHeadingTableRows = threshold::loneAmountHeadingAbove::fewestTableRows;

} // namespace

std::optional<ExtractedTable> withHeaderLineAbove(const ExtractedTable& table,
                                                  const std::vector<TextFragment>& pageFragments) {
    // Only the lower row minimum can be applied here, because whether the line is a lone money
    // heading is not known yet. The stricter one follows further down.
    if (table.columnCount() < 2 || table.rowCount() < fewestLoneHeadingTableRows)
        return std::nullopt;
    const auto shape = shapeOf(table);
    if (!shape)
        return std::nullopt;
    const auto lines = linesAbove(*shape, pageFragments);
    std::size_t at = 0;
    // Stops at the first line without data or at the limit. If the limit is one, figures followed
    // by headings leave `at` on the headings, while two lines of figures leave it on the second,
    // which the next check refuses.
    while (at < lines.size() && static_cast<int>(at) < dataLinesPassed && isDataLine(lines[at]))
        ++at;
    if (at == lines.size() || isDataLine(lines[at]))
        return std::nullopt;
    const auto& line = lines[at];

    const auto extents = ContinuationRegrid::columnTextExtents(table, 0);
    std::vector<std::vector<TextFragment>> buckets(extents.size());
    std::set<std::size_t> named;
    int headings = 0;
    bool money = false;
    const auto groups = ContinuationRegrid::wordGroups(line);
    for (const auto& group : groups) {
        const ClosedRange span = ContinuationRegrid::groupSpan(group);
        const auto role = HeaderKeywords::roleForHeaderText(ContinuationRegrid::joinedTexts(group));
        const auto column = overlappedColumn(span, extents);
        if (role && *role != ColumnRole::other) {
            // A heading over no column names a column this part of the table
            // does not fill (credits on a page of debits only); it is left out.
            if (!column)
                continue;
            // Each heading stands over a column of its own.
            if (!named.insert(*column).second)
                return std::nullopt;
            if (isMoneyRole(*role)) {
                // A money heading over a column without amounts suggests that the line belongs to
                // something else, so the whole line is refused, not just this heading.
                if (!holdsAmounts(table, *column))
                    return std::nullopt;
                money = true;
            }
            ++headings;
        }
        // Text that names no role is kept as well, in the nearest column if it overlaps none.
        // Several groups can therefore share a bucket, though only one of them may name a role.
        auto& bucket = buckets[column ? *column : nearestColumn(span, extents)];
        bucket.insert(bucket.end(), group.begin(), group.end());
    }
    // A line of one money heading and nothing else heads the amounts of a table
    // whose other columns print no headings.
    const bool loneMoneyHeading = headings == 1 && money && groups.size() == 1 &&
                                  RuleSwitch::isRuleEnabled(Rule::loneAmountHeadingAbove);
    if (!loneMoneyHeading &&
        (headings < headingsNeeded || !money || table.rowCount() < fewestTableRows))
        return std::nullopt;

    std::vector<Cell> header;
    for (auto& bucket : buckets)
        header.push_back(bucket.empty()
                             ? emptyCell()
                             : ContinuationRegrid::cellInReadingOrder(std::move(bucket)));
    ExtractedTable grown = table;
    grown.rows.insert(grown.rows.begin(), std::move(header));
    // Covers the whole line, including headings left out for want of a column.
    BoundingBox lineBox = line.front().bbox();
    for (const auto& fragment : line)
        lineBox = BoundingBox::unionOf(lineBox, fragment.bbox());
    if (grown.bbox)
        grown.bbox = BoundingBox::unionOf(*grown.bbox, lineBox);
    // The new row takes index 0, so a span recorded at row 2 now belongs at row 3.
    if (grown.spans)
        for (auto& span : *grown.spans)
            ++span.row;
    // The bands are extended only if there was one for each row before the insertion; otherwise
    // they stay as they were.
    if (grown.geometry && grown.geometry->rows.size() == table.rows.size() &&
        !grown.geometry->rows.empty()) {
        const auto& rows = table.geometry->rows;
        const double bottom = rows.front().lower;
        // The new band runs from the top of the heading line to the start of the first row, such
        // as 0.27 to 0.30. The minimum keeps it from turning upside down: a line top of 0.31 gives
        // an empty band at 0.30.
        std::vector<ClosedRange> bands{ClosedRange{std::min(lineBox.y, bottom), bottom}};
        bands.insert(bands.end(), rows.begin(), rows.end());
        grown.geometry->rows = std::move(bands);
    }
    return grown;
}

} // namespace vx::HeaderLineAbove
