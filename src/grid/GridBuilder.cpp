#include "grid/GridBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "grid/RuledGrid.h"
#include "platform/text/Text.h"

namespace vx {
// Blank texts carry nothing to place. A box with a non-finite side cannot be
// ordered or measured, so a damaged text layer loses that word, not the page.
bool GridBuilder::isPlaceable(const TextFragment& fragment) {
    const BoundingBox& box = fragment.bbox();
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height) && !text::trimWhitespace(fragment.text).empty();
}

std::vector<ExtractedTable> GridBuilder::buildTables(const std::vector<TextFragment>& fragments,
                                                     int page) const {
    std::vector<TextFragment> kept;
    kept.reserve(fragments.size());
    for (const auto& fragment : fragments)
        if (isPlaceable(fragment))
            kept.push_back(fragment);
    // The text rows built to find prose serve again when there is none.
    std::vector<TextRow> rows;
    if (options.excludeProseBlocks && !kept.empty()) {
        rows = textRows(kept, options);
        const auto prose = proseFragmentSet(rows);
        if (!prose.empty()) {
            std::erase_if(kept, [&](const TextFragment& f) { return prose.contains(f); });
            rows.clear();
        }
    }
    const long long needed = static_cast<long long>(options.minRows) * options.minColumns;
    if (static_cast<long long>(kept.size()) < needed || kept.empty())
        return {};
    if (rows.empty())
        rows = textRows(kept, options);
    if (auto halves = twoUpTables(kept, rows, page))
        return std::move(*halves);
    return tablesOfRows(std::move(rows), page);
}

std::vector<ExtractedTable> GridBuilder::tablesOfRows(std::vector<TextRow> rows, int page) const {
    const std::vector<Region> regions = tableRegions(rows, options);
    if (regions.empty())
        return {};

    std::size_t longest = 0;
    for (std::size_t i = 1; i < regions.size(); ++i)
        if (regions[i].end - regions[i].start > regions[longest].end - regions[longest].start)
            longest = i;

    std::vector<double> heights;
    heights.reserve(rows.size());
    for (const auto& row : rows)
        heights.push_back(rowHeight(row));
    const double closenessLimit = 3 * medianOf(std::move(heights)).value_or(0);

    std::vector<ExtractedTable> tables;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Region& region = regions[i];
        const bool closeToNext =
            i + 1 < regions.size() &&
            lineTop(rows[static_cast<std::size_t>(regions[i + 1].start)]) -
                    lineBottom(rows[static_cast<std::size_t>(region.end - 1)]) <
                closenessLimit;
        if (i != longest && !closeToNext && region.end - region.start < options.minRows + 1)
            continue;
        // Later regions only look at their own rows and the next region's, so
        // this region's rows can be handed over.
        std::vector<TextRow> regionRows(std::make_move_iterator(rows.begin() + region.start),
                                        std::make_move_iterator(rows.begin() + region.end));
        if (options.splitAtRivers)
            regionRows = splitAtRivers(std::move(regionRows), options);
        if (auto parts = splitSideSummary(regionRows)) {
            for (auto* part : {&parts->first, &parts->second})
                if (auto table = buildRegionTable(std::move(*part), page, options))
                    tables.push_back(std::move(*table));
            continue;
        }
        if (auto table = buildRegionTable(std::move(regionRows), page, options))
            tables.push_back(std::move(*table));
    }
    return tables;
}

std::vector<ExtractedTable>
GridBuilder::buildPageTables(const std::vector<TextFragment>& fragments, int page,
                             const std::vector<RulingLine>& rulings) const {
    std::vector<ExtractedTable> tables = buildTables(fragments, page);
    if (rulings.empty() || !options.useRulings)
        return tables;
    for (auto& table : tables)
        table = RuledGrid::buildRuledGrid(table, rulings, false);
    return tables;
}

std::optional<ExtractedTable>
GridBuilder::buildLargestTable(const std::vector<TextFragment>& fragments, int page) const {
    std::vector<ExtractedTable> tables = buildTables(fragments, page);
    std::optional<ExtractedTable> largest;
    long long largestCells = -1;
    for (auto& table : tables) {
        const long long cells = static_cast<long long>(table.rowCount()) * table.columnCount();
        if (cells > largestCells) {
            largestCells = cells;
            largest = std::move(table);
        }
    }
    return largest;
}

std::optional<double> GridBuilder::medianOf(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

double GridBuilder::upperMedian(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

namespace {

// A cell's fragments stand on one line when their centres lie within this
// share of the upper median height. Reason for the value not recorded.
constexpr double cellLineHeights = 0.5;

} // namespace

std::vector<TextFragment> GridBuilder::orderCellFragments(std::vector<TextFragment> fragments) {
    if (fragments.size() < 2)
        return fragments;
    std::vector<double> heights;
    heights.reserve(fragments.size());
    for (const auto& fragment : fragments)
        heights.push_back(fragment.bbox().height);
    const double lineTolerance = cellLineHeights * upperMedian(std::move(heights));

    std::stable_sort(fragments.begin(), fragments.end(), [](const auto& a, const auto& b) {
        return a.bbox().midY() < b.bbox().midY();
    });
    std::vector<TextFragment> ordered;
    ordered.reserve(fragments.size());
    std::size_t lineStart = 0;
    const auto closeLine = [&](std::size_t end) {
        const auto first = fragments.begin() + static_cast<std::ptrdiff_t>(lineStart);
        const auto last = fragments.begin() + static_cast<std::ptrdiff_t>(end);
        std::stable_sort(first, last,
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
        std::move(first, last, std::back_inserter(ordered));
        lineStart = end;
    };
    for (std::size_t i = 1; i < fragments.size(); ++i)
        if (!(std::abs(fragments[i].bbox().midY() - fragments[i - 1].bbox().midY()) <
              lineTolerance))
            closeLine(i);
    closeLine(fragments.size());
    return ordered;
}

} // namespace vx
