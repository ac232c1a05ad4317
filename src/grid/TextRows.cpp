// Text rows, segments and table regions: the first steps of the grid builder.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

#include "core/RuleSwitch.h"
#include "grid/HeaderKeywords.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;

// The largest measure of a segment box of the row; 0 for an empty row.
template <typename Measure> double extremeOverSegments(const TextRow& row, Measure measure) {
    double extreme = row.empty() ? 0 : measure(row.front().bbox);
    for (const auto& segment : row)
        extreme = std::max(extreme, measure(segment.bbox));
    return extreme;
}

// At most this many wrapped lines follow the first line of a description.
constexpr std::size_t maxWrappedLines = 3;

// Segments of a full table line: a date or description, an amount and a
// balance. A row without a balance may have two; a region is still a table
// when one of its lines has this many.
constexpr int fullLineSegments = 3;

// A line is close under the one above when the gap between them is less than
// this many median text heights: nearer than a table's entries stand to one
// another, as the wrapped lines of one entry are. Reason for the value not
// recorded.
constexpr double closeGapHeights = 0.5;

// How far apart (in page widths) two left edges may be and still start at the
// same place: the lines of one wrapped description. Reason for the value not
// recorded.
constexpr double sameStartSlack = 0.01;

// How far (in page widths) past a column's segment or heading a line may reach
// and still stand under it. Reason for the value not recorded.
constexpr double underColumnSlack = 0.01;

// Whether a table line of three segments or more follows the single-segment
// row `row`, past at most maxWrappedLines - 1 further lines that also start in
// the anchor's first column, each close under the one above: a description
// that wraps twice must not end its table.
bool tableLineFollows(const std::vector<TextRow>& rows, std::size_t row, const TextRow& anchorRow,
                      double gapLimit) {
    const double firstColumnEnd = anchorRow.front().bbox.maxX();
    for (std::size_t next = row + 1; next < rows.size() && next <= row + maxWrappedLines; ++next) {
        // A line set over a column header line is the table's caption.
        if (rows[next].size() >= fullLineSegments)
            return !GridBuilder::isColumnHeaderLine(rows[next]);
        const bool wrapsToo =
            rows[next].size() == 1 && rows[next].front().bbox.x <= firstColumnEnd &&
            GridBuilder::lineTop(rows[next]) - GridBuilder::lineBottom(rows[next - 1]) < gapLimit;
        if (!wrapsToo)
            return false;
    }
    return false;
}

// Whether the single-segment row `row` is the first line of an entry whose
// lines follow close under it, each starting where it starts, the last of
// them a line of the table's columns: a description wrapped over lines set
// closer together than the table's entries, its amounts on its last line.
bool entryEndsCloseBelow(const std::vector<TextRow>& rows, std::size_t row, double medianHeight) {
    const double left = rows[row].front().bbox.x;
    for (std::size_t next = row + 1; next < rows.size() && next <= row + maxWrappedLines; ++next) {
        const bool close =
            GridBuilder::lineTop(rows[next]) - GridBuilder::lineBottom(rows[next - 1]) <
            closeGapHeights * medianHeight;
        if (!close || rows[next].empty() ||
            std::abs(rows[next].front().bbox.x - left) > sameStartSlack)
            return false;
        if (rows[next].size() >= 2)
            return !GridBuilder::isColumnHeaderLine(rows[next]);
    }
    return false;
}

// Whether every segment of the row holds a word that names a column, as a
// line of column headings does whose words run together into fewer segments
// than the table has columns ("Trans date Post date Description | Amount").
bool namesColumnsByWord(const TextRow& row) {
    return row.size() >= 2 && std::all_of(row.begin(), row.end(), [](const auto& segment) {
               return std::any_of(
                   segment.fragments.begin(), segment.fragments.end(),
                   [](const TextFragment& fragment) {
                       return HeaderKeywords::roleForHeaderText(fragment.text).has_value();
                   });
           });
}

// Whether a single-segment row continues the open region [start, row) as a
// wrapped description line or a continuation under one of its columns.
bool isWrappedRow(const std::vector<TextRow>& rows, std::size_t row, std::size_t start,
                  double gapLimit, double medianHeight, const GridBuilder::Options& options) {
    const auto minColumns = static_cast<std::size_t>(std::max(options.minColumns, 0));
    std::size_t anchor = start;
    for (std::size_t j = row - 1; j > start; --j) {
        if (rows[j].size() >= minColumns) {
            anchor = j;
            break;
        }
    }
    const TextRow& anchorRow = rows[anchor];
    // A row with no balance printed may have two segments only; the region
    // is still a table when one of its lines has three.
    const auto hasThreeSegments = [](const TextRow& line) {
        return line.size() >= fullLineSegments;
    };
    // A section heading between the column headings and the first table line
    // does not cut the table off its headings.
    const bool headingUnderHeadings = row == start + 1 && namesColumnsByWord(rows[start]) &&
                                      row + 1 < rows.size() && hasThreeSegments(rows[row + 1]);
    if (anchorRow.size() < fullLineSegments && !headingUnderHeadings &&
        std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(start),
                     rows.begin() + static_cast<std::ptrdiff_t>(row), hasThreeSegments))
        return false;
    const GridBuilder::Segment& single = rows[row].front();
    const double left = single.bbox.x;
    const double top = single.bbox.y;
    const double distance = top - GridBuilder::lineBottom(rows[row - 1]);
    if (left <= anchorRow.front().bbox.maxX()) {
        if (distance < gapLimit && tableLineFollows(rows, row, anchorRow, gapLimit))
            return true;
        // A date set close to its description makes them one segment; a line
        // indented to where that description starts, close under it, is its
        // wrapped end even when no table line follows (the table's last row).
        const bool underDescription =
            std::any_of(anchorRow.front().fragments.begin() + 1, anchorRow.front().fragments.end(),
                        [&](const TextFragment& fragment) {
                            return std::abs(fragment.bbox().x - left) <= sameStartSlack;
                        });
        return underDescription && left > anchorRow.front().bbox.x + sameStartSlack &&
               !rows[row - 1].empty() && distance < closeGapHeights * medianHeight;
    }
    for (const auto& segment : anchorRow) {
        if (!(segment.bbox.x - underColumnSlack <= left &&
              left <= segment.bbox.maxX() + underColumnSlack))
            continue;
        if (!rows[row - 1].empty() && distance < closeGapHeights * medianHeight)
            return true;
        // Under a dated row, the first line of an undated entry whose
        // description wraps: its last line carries the amounts.
        return distance < gapLimit && RuleSwitch::isRuleEnabled(Rule::undatedEntryUnderDatedRow) &&
               entryEndsCloseBelow(rows, row, medianHeight);
    }
    return false;
}

// Whether every segment of the line stands under one of the headings.
bool standsUnderHeadings(const TextRow& line, const TextRow& header) {
    return std::all_of(line.begin(), line.end(), [&](const GridBuilder::Segment& segment) {
        return std::any_of(header.begin(), header.end(), [&](const GridBuilder::Segment& heading) {
            return segment.bbox.x <= heading.bbox.maxX() + underColumnSlack &&
                   heading.bbox.x - underColumnSlack <= segment.bbox.maxX();
        });
    });
}

// Whether the single-segment row `row` opens an entry of the table headed by
// the column header line `header`: an undated first line whose code and text
// run together ("TFR 001122 87654321"), followed by at most maxWrappedLines
// more such lines and then a line of the table's columns with the entry's
// amounts. Every line stands under the headings and at the table's own line
// pitch, without a blank line between.
bool opensEntryUnderHeadings(const std::vector<TextRow>& rows, std::size_t row,
                             const TextRow& header, double medianHeight) {
    for (std::size_t next = row; next < rows.size() && next <= row + maxWrappedLines + 1; ++next) {
        const double distance =
            GridBuilder::lineTop(rows[next]) - GridBuilder::lineBottom(rows[next - 1]);
        if (distance >= medianHeight || !standsUnderHeadings(rows[next], header))
            return false;
        if (rows[next].size() >= 2)
            return !GridBuilder::isColumnHeaderLine(rows[next]);
        if (rows[next].size() != 1)
            return false;
    }
    return false;
}

// The least distance (in page heights) within which a fragment's centre joins a
// text row, for pages whose fragments have no height. Reason for the value not
// recorded.
constexpr double smallestRowTolerance = 0.0001;

// A line of column headings has at least this many segments, each naming a
// column. Reason for the value not recorded.
constexpr int headerLineHeadings = 3;

} // namespace

std::vector<std::vector<TextFragment>>
GridBuilder::groupRows(const std::vector<TextFragment>& fragments, const Options& options) {
    if (fragments.empty())
        return {};
    std::vector<double> heights;
    heights.reserve(fragments.size());
    for (const auto& fragment : fragments)
        heights.push_back(fragment.bbox().height);
    const double tolerance =
        std::max(options.rowTolerance * *medianOf(std::move(heights)), smallestRowTolerance);

    // Sort keys rather than fragments: comparisons then stay in one small array.
    struct Key {
        double centre;
        double x;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(fragments.size());
    for (std::size_t i = 0; i < fragments.size(); ++i)
        keys.push_back({fragments[i].bbox().midY(), fragments[i].bbox().x, i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.centre < b.centre; });

    std::vector<std::pair<std::size_t, std::size_t>> ranges; // [begin, end) in keys
    double mean = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const double centre = keys[k].centre;
        if (!ranges.empty() && std::abs(centre - mean) <= tolerance) {
            const auto members = static_cast<double>(++ranges.back().second - ranges.back().first);
            mean += (centre - mean) / members;
        } else {
            ranges.push_back({k, k + 1});
            mean = centre;
        }
    }
    std::vector<std::vector<TextFragment>> groups;
    groups.reserve(ranges.size());
    for (const auto& [begin, end] : ranges) {
        const auto first = keys.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto last = keys.begin() + static_cast<std::ptrdiff_t>(end);
        std::stable_sort(first, last, [](const Key& a, const Key& b) { return a.x < b.x; });
        auto& group = groups.emplace_back();
        group.reserve(end - begin);
        for (auto it = first; it != last; ++it)
            group.push_back(fragments[it->index]);
    }
    return groups;
}

GridBuilder::TextRow GridBuilder::segmentsOfRow(const std::vector<TextFragment>& group,
                                                const Options& options) {
    TextRow segments;
    for (const auto& fragment : group) {
        if (!segments.empty() &&
            options.cellGap > fragment.bbox().x - segments.back().bbox.maxX()) {
            Segment& segment = segments.back();
            segment.fragments.push_back(fragment);
            segment.bbox = BoundingBox::unionOf(segment.bbox, fragment.bbox());
        } else {
            segments.push_back({{fragment}, fragment.bbox()});
        }
    }
    return segments;
}

std::vector<GridBuilder::TextRow> GridBuilder::textRows(const std::vector<TextFragment>& fragments,
                                                        const Options& options) {
    std::vector<TextRow> rows;
    for (const auto& group : groupRows(fragments, options))
        rows.push_back(segmentsOfRow(group, options));
    return rows;
}

bool GridBuilder::isColumnHeaderLine(const TextRow& row) {
    return row.size() >= headerLineHeadings &&
           std::all_of(row.begin(), row.end(), [](const Segment& segment) {
               return HeaderKeywords::roleForHeaderText(joinedText(segment.fragments)).has_value();
           });
}

double GridBuilder::lineTop(const TextRow& row) {
    return -extremeOverSegments(row, [](const BoundingBox& b) { return -b.y; });
}

double GridBuilder::lineBottom(const TextRow& row) {
    return extremeOverSegments(row, [](const BoundingBox& b) { return b.maxY(); });
}

double GridBuilder::rowHeight(const TextRow& row) {
    return extremeOverSegments(row, [](const BoundingBox& b) { return b.height; });
}

std::vector<GridBuilder::Region> GridBuilder::tableRegions(const std::vector<TextRow>& rows,
                                                           const Options& options) {
    if (rows.empty())
        return {};
    std::vector<double> heights;
    heights.reserve(rows.size());
    for (const auto& row : rows)
        heights.push_back(rowHeight(row));
    const double medianHeight = *medianOf(std::move(heights));
    const double gapLimit = medianHeight * options.maxRowGap;
    const auto minColumns = static_cast<long long>(options.minColumns);

    std::vector<Region> regions;
    std::optional<std::size_t> start;
    std::optional<std::size_t> headed; // the open region's first column header line
    const auto close = [&](std::size_t end) {
        if (start && static_cast<long long>(end - *start) >= options.minRows)
            regions.push_back({static_cast<int>(*start), static_cast<int>(end)});
        start.reset();
        headed.reset();
    };
    const bool entriesUnderHeadings = RuleSwitch::isRuleEnabled(Rule::entryLinesUnderHeadings);
    const auto continueAsTableLine = [&](std::size_t i) {
        const bool header = GridBuilder::isColumnHeaderLine(rows[i]);
        if (!start) {
            start = i;
        } else if (*start < i) {
            // The first column header line of a region starts the table it
            // heads: a summary box printed above it is another table.
            const bool startsTable =
                header && !headed.has_value() && !GridBuilder::isColumnHeaderLine(rows[i - 1]);
            if (startsTable || lineTop(rows[i]) - lineBottom(rows[i - 1]) > gapLimit) {
                close(i);
                start = i;
            }
        }
        if (header && !headed)
            headed = i;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto segments = static_cast<long long>(rows[i].size());
        if (segments >= minColumns)
            continueAsTableLine(i);
        else if (segments == 1 && options.joinWrappedLines && start && *start < i &&
                 (isWrappedRow(rows, i, *start, gapLimit, medianHeight, options) ||
                  (entriesUnderHeadings && headed &&
                   opensEntryUnderHeadings(rows, i, rows[*headed], medianHeight))))
            continueAsTableLine(i);
        else
            close(i);
    }
    close(rows.size());
    return regions;
}

} // namespace vx
