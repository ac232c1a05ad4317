// A box of labelled figures printed beside a table (an account summary at the
// right or the left of the first rows): its lines share the rows' heights but
// none of their columns, and it is read as a table of its own.

#include <algorithm>
#include <optional>
#include <utility>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/GridBuilder.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;

// Whether no segment of the row crosses x.
bool partsAt(const TextRow& row, double x) {
    return std::none_of(row.begin(), row.end(), [x](const GridBuilder::Segment& segment) {
        return segment.bbox.x < x && segment.bbox.maxX() > x;
    });
}

enum class Side { left, right };

// The segments of a row that lie on one side of x, in order.
std::vector<const GridBuilder::Segment*> sideOf(const TextRow& row, double x, Side side) {
    std::vector<const GridBuilder::Segment*> found;
    for (const auto& segment : row)
        if (side == Side::right ? segment.bbox.x >= x : segment.bbox.maxX() <= x)
            found.push_back(&segment);
    return found;
}

// A label in words followed, further right, by a figure.
bool isLabelledFigure(const std::vector<const GridBuilder::Segment*>& side) {
    return side.size() >= 2 && !CellText::isAmountText(joinedText(side.front()->fragments)) &&
           CellText::isAmountText(joinedText(side.back()->fragments));
}

// Whether what lies on one side of x is a box beside the table: no segment
// crosses x, the rows the box reaches run without a break, hold a label and
// its figure on two of them at least, and are fewer than the rest; and the
// table goes on above or below them, two or more rows with two or more
// segments.
bool isSideBoxAt(const std::vector<TextRow>& rows, double x, Side side) {
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
    int labelled = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!partsAt(rows[r], x))
            return false;
        const auto box = sideOf(rows[r], x, side);
        if (box.empty())
            continue;
        if (last && *last + 1 != r)
            return false;
        first = first.value_or(r);
        last = r;
        labelled += isLabelledFigure(box) ? 1 : 0;
    }
    if (!first || labelled < 2 || 2 * (*last - *first + 1) > rows.size())
        return false;
    int tableRowsBeyond = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if ((r < *first || r > *last) && rows[r].size() >= 2)
            ++tableRowsBeyond;
    return tableRowsBeyond >= 2;
}

// The rows parted at x into what lies left and right of it; rows left empty
// on a side are dropped from it.
std::pair<std::vector<TextRow>, std::vector<TextRow>> partAt(std::vector<TextRow> rows, double x) {
    std::vector<TextRow> left;
    std::vector<TextRow> right;
    for (auto& row : rows) {
        TextRow leftPart;
        TextRow rightPart;
        for (auto& segment : row)
            (segment.bbox.maxX() <= x ? leftPart : rightPart).push_back(std::move(segment));
        if (!leftPart.empty())
            left.push_back(std::move(leftPart));
        if (!rightPart.empty())
            right.push_back(std::move(rightPart));
    }
    return {std::move(left), std::move(right)};
}

} // namespace

std::optional<std::pair<std::vector<TextRow>, std::vector<TextRow>>>
GridBuilder::splitSideSummary(std::vector<TextRow>& rows) {
    if (!RuleSwitch::isRuleEnabled(Rule::summaryBesideTable) || rows.size() < 4)
        return std::nullopt;
    // The gaps no segment crosses: a box at the right stands beyond the
    // table's last column, one at the left before its first.
    std::vector<ClosedRange> spans;
    for (const auto& row : rows)
        for (const auto& segment : row)
            spans.push_back({segment.bbox.x, segment.bbox.maxX()});
    const std::vector<ClosedRange> merged = mergeIntervals(std::move(spans));
    const auto gap = [&](std::size_t k) { return (merged[k - 1].upper + merged[k].lower) / 2; };
    for (std::size_t k = merged.size(); k-- > 1;)
        if (isSideBoxAt(rows, gap(k), Side::right))
            return partAt(std::move(rows), gap(k));
    for (std::size_t k = 1; k < merged.size(); ++k)
        if (isSideBoxAt(rows, gap(k), Side::left))
            return partAt(std::move(rows), gap(k));
    return std::nullopt;
}

} // namespace vx
