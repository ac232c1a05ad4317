// A box of labelled figures printed beside a table (an account summary at the
// right of the first rows): its lines share the rows' heights but none of
// their columns, and it is read as a table of its own.

#include <algorithm>
#include <optional>
#include <utility>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/GridBuilder.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;

std::string segmentText(const GridBuilder::Segment& segment) {
    std::string text;
    for (const auto& fragment : segment.fragments) {
        if (!text.empty())
            text += ' ';
        text += fragment.text;
    }
    return text;
}

// A label in words followed, further right, by a figure.
bool isLabelledFigure(const TextRow& side) {
    return side.size() >= 2 && !CellText::isAmountText(segmentText(side.front())) &&
           CellText::isAmountText(segmentText(side.back()));
}

struct Parted {
    TextRow left;
    TextRow right;
};

// The row cut at x; nothing when a segment crosses it.
std::optional<Parted> cutAt(const TextRow& row, double x) {
    Parted parted;
    for (const auto& segment : row) {
        if (segment.bbox.maxX() <= x)
            parted.left.push_back(segment);
        else if (segment.bbox.x >= x)
            parted.right.push_back(segment);
        else
            return std::nullopt;
    }
    return parted;
}

// The rows parted at x when what lies right of it is a box beside the table:
// the rows it reaches run without a break, hold a label and its figure on two
// of them at least, and are fewer than the rest; and the table goes on above
// or below them, two or more rows with two or more segments left of x.
std::optional<std::pair<std::vector<TextRow>, std::vector<TextRow>>>
partedAt(const std::vector<TextRow>& rows, double x) {
    std::vector<TextRow> left;
    std::vector<TextRow> right;
    std::optional<std::size_t> first;
    std::optional<std::size_t> last;
    int labelled = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto parted = cutAt(rows[r], x);
        if (!parted)
            return std::nullopt;
        if (!parted->right.empty()) {
            if (last && *last + 1 != r)
                return std::nullopt;
            first = first.value_or(r);
            last = r;
            labelled += isLabelledFigure(parted->right) ? 1 : 0;
            right.push_back(std::move(parted->right));
        }
        if (!parted->left.empty())
            left.push_back(std::move(parted->left));
    }
    if (!first || labelled < 2 || 2 * right.size() > rows.size())
        return std::nullopt;
    int tableRowsBeyond = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if ((r < *first || r > *last) && rows[r].size() >= 2)
            ++tableRowsBeyond;
    if (tableRowsBeyond < 2)
        return std::nullopt;
    return std::pair{std::move(left), std::move(right)};
}

} // namespace

std::optional<std::pair<std::vector<TextRow>, std::vector<TextRow>>>
GridBuilder::splitSideSummary(const std::vector<TextRow>& rows) {
    if (!RuleSwitch::isRuleEnabled(Rule::summaryBesideTable) || rows.size() < 4)
        return std::nullopt;
    // The gaps no segment crosses, from the right: the box stands beyond the
    // table's last column.
    std::vector<ClosedRange> spans;
    for (const auto& row : rows)
        for (const auto& segment : row)
            spans.push_back({segment.bbox.x, segment.bbox.maxX()});
    const std::vector<ClosedRange> merged = mergeIntervals(std::move(spans));
    for (std::size_t k = merged.size(); k-- > 1;)
        if (auto parted = partedAt(rows, (merged[k - 1].upper + merged[k].lower) / 2))
            return parted;
    return std::nullopt;
}

} // namespace vx
