// Grid repairs after cell assignment: two numbers that ended up in one cell,
// description lines wrapped onto the next row, and first-column labels set
// beside a block of rows.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <cmath>

#include "grid/HeaderRules.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using Cells = std::vector<TextFragment>;

// A predicate for text::trim in shouldSplit: it strips spaces, tabs and these marks from both ends
// of a cell text.
bool isFootnoteMarkerOrSpace(char32_t c) {
    static constexpr std::u32string_view markers = U"*＊†‡§¹²³⁴⁵⁶⁷⁸⁹⁰";
    return markers.find(c) != std::u32string_view::npos || c == U'\t' || text::isSpaceSeparator(c);
}

bool isNumericFragment(const TextFragment& fragment) {
    return HeaderRules::isNumericCellText(fragment.text);
}

// True for an empty string too, so callers that need a digit must rule that out themselves. The
// loop has no step of its own and relies on decodeAt to move offset past the character it reads.
bool allNumberCharacters(std::string_view value) {
    for (std::size_t offset = 0; offset < value.size();)
        if (!text::isNumeric(text::detail::decodeAt(value, offset)))
            return false;
    return true;
}

// Digits in a group of thousands ("1 234").
constexpr int groupDigits = 3;
// The widest digit-group space: this share of the text height, or a fixed gap
// for text this small or smaller. Reason for the values not recorded.
constexpr double groupSpaceHeights = 0.8;
constexpr double smallTextHeight = 0.01;
constexpr double smallTextGroupSpace = 0.008;
// Two numbers stand on one line when their centres lie within this share of
// the taller height. Reason for the value not recorded.
constexpr double sameLineHeights = 0.5;
// How far (in page widths) a number may reach past the column's rightmost
// left edge and still end in it, and start before its leftmost right edge and
// still begin the next. Reason for the values not recorded.
constexpr double columnEndSlack = 0.005;
constexpr double nextColumnSlack = 0.008;

// "1 234.50" printed with a digit-group space comes out as two fragments.
bool isOneNumberWithGroupSpace(const TextFragment& a, const TextFragment& b) {
    // Lengths are counted in graphemes, not bytes, because the group-size tests below are about
    // characters.
    const auto aCharacters = text::graphemes(a.text);
    const auto bCharacters = text::graphemes(b.text);
    // The left part may hold at most one group and the right part must open with a full one: "1"
    // and "234.50" can be one number, "1" and "23" cannot. Whatever follows the first three digits
    // of the right part is not looked at.
    if (!allNumberCharacters(a.text) || aCharacters.size() > groupDigits ||
        bCharacters.size() < groupDigits)
        return false;
    for (std::size_t i = 0; i < groupDigits; ++i)
        if (!allNumberCharacters(bCharacters[i]))
            return false;
    // The fixed value acts as a floor, as both rules give 0.008 at a height of 0.01. A height of
    // 0.02 allows a gap below 0.016, while a height of 0.005 still allows 0.008. Overlapping
    // fragments have a negative gap and pass.
    const double height = a.bbox().height;
    const double limit =
        height <= smallTextHeight ? smallTextGroupSpace : groupSpaceHeights * height;
    return b.bbox().x - a.bbox().maxX() < limit;
}

// Expects a to be the left fragment of the pair. Both must be numbers on one line, must not be
// halves of one number, and must fit the measured edges of the two columns.
bool shouldSplit(const TextFragment& a, const TextFragment& b, double rightmostLeft,
                 double leftmostRight) {
    // The trimmed views serve the emptiness and number tests alone. A fragment made up of nothing
    // but marks becomes empty and blocks the split.
    const std::string_view aText = text::trim(a.text, isFootnoteMarkerOrSpace);
    const std::string_view bText = text::trim(b.text, isFootnoteMarkerOrSpace);
    if (aText.empty() || bText.empty() || !HeaderRules::isNumericCellText(aText) ||
        !HeaderRules::isNumericCellText(bText))
        return false;
    if (std::abs(a.bbox().midY() - b.bbox().midY()) >
        sameLineHeights * std::max(a.bbox().height, b.bbox().height))
        return false;
    if (isOneNumberWithGroupSpace(a, b))
        return false;
    // With rightmostLeft 0.600 and leftmostRight 0.650, the left number must end at or before
    // 0.605 and the right one must start at or after 0.642. The middle test matters when the
    // columns nearly touch, since it keeps the right number clear of the left column's reach.
    return a.bbox().maxX() <= rightmostLeft + columnEndSlack &&
           b.bbox().x > rightmostLeft + columnEndSlack &&
           b.bbox().x >= leftmostRight - nextColumnSlack;
}

bool hasNumericFragment(const std::vector<Cells>& row) {
    return std::any_of(row.begin(), row.end(), [](const Cells& cell) {
        return std::any_of(cell.begin(), cell.end(), isNumericFragment);
    });
}

// A filled cell needs some non-numeric text directly above it, so one standing under an empty or
// purely numeric cell rejects the row. A row without any filled cell is no continuation either.
// The row above must have at least as many cells as this one.
bool continuesRowAbove(const std::vector<Cells>& row, const std::vector<Cells>& above) {
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c].empty())
            continue;
        any = true;
        const Cells& cellAbove = above[c];
        if (std::none_of(cellAbove.begin(), cellAbove.end(),
                         [](const auto& f) { return !isNumericFragment(f); }))
            return false;
    }
    return any && !hasNumericFragment(row);
}

double bandCentre(const ClosedRange& band) {
    return (band.lower + band.upper) / 2;
}

// The lower bound stays as it is, and the maximum keeps the band from shrinking when the other one
// ends earlier.
void extendBand(ClosedRange& band, const ClosedRange& below) {
    band.upper = std::max(band.upper, below.upper);
}

} // namespace

// An empty first cell also counts as having no number. The row must exist and have at least one
// cell.
bool GridBuilder::firstCellHasNoNumber(int row, const Grid& grid) {
    const Cells& first = grid[static_cast<std::size_t>(row)].front();
    return std::none_of(first.begin(), first.end(), isNumericFragment);
}

// Works through neighbouring column pairs from left to right, learning from rows that fill both
// columns where the figures end and begin, then splitting two-number cells whose right neighbour
// is empty. A number moved into a column is already there when that column becomes the left one of
// the next pair.
void GridBuilder::splitTrailingMerged(Grid& grid, int dataStart) {
    const auto rowCount = static_cast<int>(grid.size());
    const std::size_t columns = grid.empty() ? 0 : grid.front().size();
    if (rowCount - dataStart < 2 || columns < 2)
        return;
    const auto start = static_cast<std::size_t>(std::max(dataStart, 0));
    for (std::size_t u = 0; u + 1 < columns; ++u) {
        const std::size_t w = u + 1;
        // A two-fragment cell beside an empty one enters neither list, so the suspected merged
        // cells do not distort the edges they are measured against.
        std::vector<std::size_t> both;
        std::vector<std::size_t> single;
        for (std::size_t r = start; r < grid.size(); ++r) {
            if (!grid[r][u].empty() && !grid[r][w].empty())
                both.push_back(r);
            if (grid[r][u].size() == 1)
                single.push_back(r);
        }
        // One row with both columns filled is too little evidence of where the columns lie.
        if (both.size() < 2)
            continue;
        // g: where the left column's figures end; e: where the right one's begin.
        std::optional<double> rightmostLeft;
        for (const auto* rowsOf : {&single, &both})
            for (const std::size_t r : *rowsOf)
                for (const auto& fragment : grid[r][u])
                    rightmostLeft = std::max(rightmostLeft.value_or(fragment.bbox().maxX()),
                                             fragment.bbox().maxX());
        std::optional<double> leftmostRight;
        const auto noteRight = [&](std::size_t r) {
            for (const auto& fragment : grid[r][w])
                leftmostRight =
                    std::min(leftmostRight.value_or(fragment.bbox().x), fragment.bbox().x);
        };
        // Rows above the data count towards the right column's start, so a heading reaching
        // further left than the figures widens the range in which a split is accepted.
        for (std::size_t r = 0; r < start && r < grid.size(); ++r)
            noteRight(r);
        for (const std::size_t r : both)
            noteRight(r);
        if (!rightmostLeft || !leftmostRight)
            continue;
        for (std::size_t r = start; r < grid.size(); ++r) {
            Cells& left = grid[r][u];
            if (!grid[r][w].empty() || left.size() != 2)
                continue;
            // Sorting a copy leaves the cell's own fragment order untouched when the split is
            // refused.
            Cells pair = left;
            std::stable_sort(pair.begin(), pair.end(),
                             [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
            if (!shouldSplit(pair[0], pair[1], *rightmostLeft, *leftmostRight))
                continue;
            left = {pair[0]};
            grid[r][w] = {pair[1]};
        }
    }
}

void GridBuilder::joinWrappedRows(Grid& grid, std::vector<ClosedRange>& bands,
                                  std::vector<CellSpan>& spans, int dataStart,
                                  const Options& options) {
    // Three rows give at least two gaps to compare. The bands must match the rows one to one, as
    // both are indexed together below.
    if (grid.size() < 3 || bands.size() != grid.size())
        return;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < bands.size(); ++i) {
        const double gap = bands[i].lower - bands[i - 1].upper;
        // Touching or overlapping bands are left out, so they cannot pull the median down to zero
        // or below. If no positive gap remains there is no scale to judge by, and the grid stays
        // unchanged.
        if (gap > 0)
            gaps.push_back(gap);
    }
    const auto medianGap = medianOf(std::move(gaps));
    if (!medianGap)
        return;
    const double limit = options.continuationGap * *medianGap;

    // Rows are merged into the last kept row, so a second wrapped line is
    // tested against the row that already took the first.
    const auto start = static_cast<std::size_t>(std::max(dataStart, 1));
    // At least one row is kept from the start, so kept.back() exists in the loop. The rows are
    // moved out, which leaves grid unusable until it is replaced at the end.
    Grid kept(std::make_move_iterator(grid.begin()),
              std::make_move_iterator(grid.begin() +
                                      static_cast<std::ptrdiff_t>(std::min(start, grid.size()))));
    std::vector<ClosedRange> keptBands(bands.begin(),
                                       bands.begin() + static_cast<std::ptrdiff_t>(kept.size()));
    std::vector<std::size_t> mergedRows; // original indices, ascending
    for (std::size_t r = kept.size(); r < grid.size(); ++r) {
        auto& above = kept.back();
        // The gap is measured from the kept band's extended end, so a third line is compared with
        // the second line's bottom, not the first's.
        const bool merge =
            bands[r].lower - keptBands.back().upper < limit && continuesRowAbove(grid[r], above);
        if (!merge) {
            kept.push_back(std::move(grid[r]));
            keptBands.push_back(bands[r]);
            continue;
        }
        // Appending keeps the wrapped text after the text it continues.
        for (std::size_t c = 0; c < above.size(); ++c)
            above[c].insert(above[c].end(), grid[r][c].begin(), grid[r][c].end());
        extendBand(keptBands.back(), bands[r]);
        mergedRows.push_back(r);
    }
    // Spans below merged rows move up by the number of such rows above them: with rows 2 and 3
    // merged, a span on row 5 moves to row 3.
    for (auto& span : spans) {
        const auto before = std::lower_bound(mergedRows.begin(), mergedRows.end(),
                                             static_cast<std::size_t>(std::max(span.row, 0)));
        span.row -= static_cast<int>(before - mergedRows.begin());
    }
    grid = std::move(kept);
    bands = std::move(keptBands);
}

namespace {

// A label spans the rows whose middle lies within this many row pitches of its
// centre. Reason for the value not recorded.
constexpr double labelCentreSlack = 0.25;

} // namespace

// Assigns consecutive runs of detail rows to the first-column labels by position, then moves the
// labels to the top of their runs and records the spans. Matching is all or nothing: the grid is
// not touched until it has succeeded for the whole table.
void GridBuilder::attachRowSpanLabels(Grid& grid, std::vector<ClosedRange>& bands,
                                      std::vector<CellSpan>& spans, int dataStart) {
    const auto rowCount = static_cast<int>(grid.size());
    const std::size_t columns = grid.empty() ? 0 : grid.front().size();
    if (rowCount - dataStart <= 2 || columns <= 1 || bands.size() != grid.size())
        return;
    const auto start = static_cast<std::size_t>(std::max(dataStart, 0));
    // A row with a label and other content is in both detail and labelled. A fully empty row
    // counts as detail.
    std::vector<std::size_t> labelOnly;
    std::vector<std::size_t> detail;
    std::vector<std::size_t> labelled;
    for (std::size_t r = start; r < grid.size(); ++r) {
        const auto& row = grid[r];
        const bool hasLabel = !row.front().empty();
        const bool restEmpty =
            std::all_of(row.begin() + 1, row.end(), [](const Cells& c) { return c.empty(); });
        if (hasLabel && restEmpty)
            labelOnly.push_back(r);
        else
            detail.push_back(r);
        if (hasLabel)
            labelled.push_back(r);
    }
    // With as many labels as detail rows there is nothing to span, and a single label is not taken
    // as a pattern.
    if (!(1 < labelled.size() && labelled.size() < detail.size()))
        return;
    // A number in a labelled first cell suggests a column of values, so the whole repair is
    // dropped.
    for (const std::size_t r : labelled)
        if (!firstCellHasNoNumber(static_cast<int>(r), grid))
            return;
    std::vector<double> steps;
    for (std::size_t i = 1; i < detail.size(); ++i)
        steps.push_back(bandCentre(bands[detail[i]]) - bandCentre(bands[detail[i - 1]]));
    // The median centre distance is the unit for the label tolerance. The test below also stops
    // the case of no steps, where the pitch is 0.
    const double pitch = medianOf(std::move(steps)).value_or(0);
    if (!(pitch > 0))
        return;

    // Grid row indices from before any removal; first and last are both included in the run.
    struct Match {
        std::size_t label;
        std::size_t first;
        std::size_t last;
    };
    std::vector<Match> matches;
    std::size_t s = 0;
    for (const std::size_t label : labelled) {
        if (s >= detail.size())
            return;
        const Cells& labelCell = grid[label].front();
        double labelCentre = 0;
        // Averaging over the fragments puts the centre of a two-line label between its lines. The
        // cell is not empty, since labelled holds rows with a filled first cell.
        for (const auto& fragment : labelCell)
            labelCentre += fragment.bbox().midY();
        labelCentre /= static_cast<double>(labelCell.size());
        const std::size_t first = detail[s];
        bool matched = false;
        // The run grows until its middle meets the label. With centres 0.10, 0.12 and 0.14, a
        // pitch of 0.02 and a label at 0.12, the middles 0.10 and 0.11 miss by more than 0.005 and
        // 0.12 fits, so the label takes three rows. Tried rows are used up, and the next label
        // starts after them.
        while (s < detail.size()) {
            const std::size_t last = detail[s++];
            if (std::abs((bandCentre(bands[first]) + bandCentre(bands[last])) / 2 - labelCentre) <=
                labelCentreSlack * pitch) {
                matches.push_back({label, first, last});
                matched = true;
                break;
            }
        }
        if (!matched)
            return;
    }
    // Leftover detail rows mean the labels do not explain the table, and if all runs are one row
    // long there is nothing to span.
    if (s != detail.size() || std::none_of(matches.begin(), matches.end(),
                                           [](const Match& m) { return m.first != m.last; }))
        return;

    for (const Match& match : matches) {
        // Without this check the label would be cleared from the very cell it belongs in.
        if (match.label == match.first)
            continue;
        grid[match.first].front() = std::move(grid[match.label].front());
        grid[match.label].front().clear();
    }
    // Going from the bottom up keeps the remaining indices valid and lets adjoining label rows
    // hand their extent upwards one after another before they are erased.
    for (auto it = labelOnly.rbegin(); it != labelOnly.rend(); ++it) {
        const std::size_t i = *it;
        if (i >= 1)
            extendBand(bands[i - 1], bands[i]);
        grid.erase(grid.begin() + static_cast<std::ptrdiff_t>(i));
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Depends on labelOnly being in ascending order, which the scan from top to bottom gives.
    const auto removedAbove = [&](std::size_t row) {
        return static_cast<int>(std::lower_bound(labelOnly.begin(), labelOnly.end(), row) -
                                labelOnly.begin());
    };
    for (const Match& match : matches) {
        if (match.first == match.last)
            continue;
        // With label rows 1 and 4 removed, a run from row 2 to row 5 becomes rows 1 to 3, a span
        // of three rows.
        const int row = static_cast<int>(match.first) - removedAbove(match.first);
        const int last = static_cast<int>(match.last) - removedAbove(match.last);
        spans.push_back({row, 0, last - row + 1, 1});
    }
}

} // namespace vx
