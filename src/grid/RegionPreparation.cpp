#include "grid/RegionPreparation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellText.h"
#include "grid/GridBuilder.h"
#include "grid/RegionBoxGrowth.h"

namespace vx::RegionTables {
namespace {

// Distances are fractions of the page. The reasons for the values are not
// recorded.

// Two regions stacked one under the other continue one table when their
// column centres agree within this, the gap between them lies within
// (smallestStackGap, largestStackGap) and they overlap across by this share of
// the narrower.
constexpr double columnCentreTolerance = 0.03;
constexpr double largestStackGap = 0.03;
constexpr double smallestStackGap = -0.01;
constexpr double minimumStackOverlap = 0.8;
// How far a region may reach past a neighbour's edge and still be beside it.
constexpr double neighbourSlack = 0.008;
// A word's centre within this of another region's box belongs to that region;
// within ownRegionMargin of its own box, to its own.
constexpr double otherRegionMargin = 0.004;
constexpr double ownRegionMargin = 0.008;
// A table covers a region across when they overlap by this share of the
// narrower.
using threshold::regionCoversPageTable::minimumCoverOverlap;
// A region is a neighbour beside another when they overlap vertically by more
// than this share of the shorter.
using threshold::regionWideColumn::besideOverlap;

bool centreWithin(const TextFragment& fragment, const BoundingBox& box, double margin) {
    const double x = fragment.bbox().midX();
    const double y = fragment.bbox().midY();
    return x >= box.x - margin && x <= box.maxX() + margin && y >= box.y - margin &&
           y <= box.maxY() + margin;
}

bool continues(const Region& previous, const std::optional<BoundingBox>& previousBox,
               const Region& current, const std::optional<BoundingBox>& currentBox) {
    if (!previousBox || !currentBox)
        return false;
    if (previous.table.columnCount() != current.table.columnCount())
        return false;
    if (previous.cells.empty() || current.cells.empty())
        return false;
    const auto above = regionColumnCentres(previous);
    const auto below = regionColumnCentres(current);
    if (above.size() != below.size())
        return false;
    for (std::size_t i = 0; i < above.size(); ++i) {
        if (!(std::abs(above[i] - below[i]) < columnCentreTolerance))
            return false;
    }
    const double gap = currentBox->y - previousBox->maxY();
    if (!(gap > smallestStackGap && gap < largestStackGap))
        return false;
    const double overlap =
        std::min(previousBox->maxX(), currentBox->maxX()) - std::max(previousBox->x, currentBox->x);
    return overlap >= minimumStackOverlap * std::min(previousBox->width, currentBox->width);
}

// A region box under `above` (a gap of the stacked regions' size) within it
// across, with no word over its middle, where the gutter of a sheet of two
// pages runs: a page's last lines, and maybe prose under the other page.
bool runsOnUnderTheHalves(const BoundingBox& above, const BoundingBox& below,
                          const std::vector<TextFragment>& belowWords) {
    const double gap = below.y - above.maxY();
    if (!(gap > smallestStackGap && gap < largestStackGap) || belowWords.empty())
        return false;
    if (below.x < above.x - neighbourSlack || below.maxX() > above.maxX() + neighbourSlack)
        return false;
    const double middle = above.midX();
    return std::none_of(belowWords.begin(), belowWords.end(), [middle](const TextFragment& word) {
        return word.bbox().x < middle && word.bbox().maxX() > middle;
    });
}

void appendRegion(Region& previous, const BoundingBox& previousBox, Region current,
                  const BoundingBox& currentBox) {
    const int offset = previous.table.rowCount();
    ExtractedTable& table = previous.table;
    std::move(current.table.rows.begin(), current.table.rows.end(), std::back_inserter(table.rows));
    table.bbox = BoundingBox::unionOf(previousBox, currentBox);
    if (current.table.spans) {
        if (!table.spans)
            table.spans.emplace();
        for (CellSpan span : *current.table.spans) {
            span.row += offset;
            table.spans->push_back(span);
        }
    }
    for (VisionCell cell : current.cells) {
        cell.row += offset;
        previous.cells.push_back(cell);
    }
}

struct Limits {
    double left = 0;
    double right = 1;
};

Limits neighbourLimits(std::size_t index, const std::vector<std::optional<BoundingBox>>& boxes) {
    Limits limits;
    if (!RuleSwitch::isRuleEnabled(Rule::regionWideColumn))
        return limits;
    const BoundingBox& own = *boxes[index];
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i == index || !boxes[i])
            continue;
        const BoundingBox& other = *boxes[i];
        const double overlap = std::min(own.maxY(), other.maxY()) - std::max(own.y, other.y);
        if (!(overlap > besideOverlap * std::min(own.height, other.height)))
            continue;
        if (other.maxX() <= own.x + neighbourSlack)
            limits.left = std::max(limits.left, other.maxX());
        if (other.x >= own.maxX() - neighbourSlack)
            limits.right = std::min(limits.right, other.x);
    }
    return limits;
}

bool insideOtherRegion(const TextFragment& fragment, std::size_t index,
                       const std::vector<std::optional<BoundingBox>>& boxes) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (i != index && boxes[i] && centreWithin(fragment, *boxes[i], otherRegionMargin))
            return true;
    }
    return false;
}

// Whether `inner` lies within `outer` (a slack of neighbourSlack on each edge)
// and is the smaller of the two.
bool holds(const BoundingBox& outer, const BoundingBox& inner) {
    return inner.x >= outer.x - neighbourSlack && inner.maxX() <= outer.maxX() + neighbourSlack &&
           inner.y >= outer.y - neighbourSlack && inner.maxY() <= outer.maxY() + neighbourSlack &&
           inner.width * inner.height < outer.width * outer.height;
}

// A region drawn round others (a frame ruled round the whole page, the real
// table's region inside it) leaves the words of the regions it holds to them:
// read by both, each of their rows would come out twice.
std::vector<TextFragment>
withoutHeldRegionWords(const std::vector<TextFragment>& fragments, std::size_t index,
                       const std::vector<std::optional<BoundingBox>>& boxes) {
    if (!RuleSwitch::isRuleEnabled(Rule::heldRegionWords))
        return fragments;
    std::vector<BoundingBox> held;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (i != index && boxes[i] && holds(*boxes[index], *boxes[i]))
            held.push_back(*boxes[i]);
    if (held.empty())
        return fragments;
    std::vector<TextFragment> own;
    for (const auto& fragment : fragments)
        if (std::none_of(held.begin(), held.end(), [&](const BoundingBox& box) {
                return centreWithin(fragment, box, otherRegionMargin);
            }))
            own.push_back(fragment);
    return own;
}

bool overlapsAcross(const BoundingBox& a, const BoundingBox& b) {
    const double across = std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x);
    return across >= minimumCoverOverlap * std::min(a.width, b.width);
}

// A table level with the box, or stacked on it within the gap one table's
// parts leave between them.
bool reachesRegion(const BoundingBox& table, const BoundingBox& box) {
    const double gap = std::max(table.y - box.maxY(), box.y - table.maxY());
    return gap < largestStackGap && overlapsAcross(table, box);
}

// Whether a row of the table holds both a date and an amount cell, its words
// centred above or below the box.
bool holdsDatedAmountLineOutside(const ExtractedTable& table, const BoundingBox& box) {
    for (const auto& row : table.rows) {
        bool dated = false;
        bool amount = false;
        std::optional<BoundingBox> extent;
        for (const auto& cell : row) {
            if (!cell.text)
                continue;
            dated = dated || CellText::isDateLikeText(*cell.text);
            amount = amount || CellText::isAmountText(*cell.text);
            for (const auto& fragment : cell.fragments)
                extent = extent ? BoundingBox::unionOf(*extent, fragment.bbox()) : fragment.bbox();
        }
        if (dated && amount && extent && (extent->midY() < box.y || extent->midY() > box.maxY()))
            return true;
    }
    return false;
}

} // namespace

std::optional<BoundingBox> regionBox(const Region& region) {
    if (region.table.bbox)
        return region.table.bbox;
    std::optional<BoundingBox> box;
    for (const auto& row : region.table.rows) {
        for (const auto& cell : row) {
            for (const auto& fragment : cell.fragments)
                box = box ? BoundingBox::unionOf(*box, fragment.bbox()) : fragment.bbox();
        }
    }
    return box;
}

std::vector<double> regionColumnCentres(const Region& region) {
    const std::map<int, ClosedRange> columns = cellColumnSpans(region.cells);
    std::vector<double> centres;
    for (const auto& [column, span] : columns)
        centres.push_back((span.lower + span.upper) / 2);
    return centres;
}

std::vector<Region> mergeStackedRegions(std::vector<Region> regions) {
    std::vector<std::pair<double, Region>> sorted;
    for (auto& region : regions) {
        const auto box = regionBox(region);
        sorted.emplace_back(box ? box->y : 0.0, std::move(region));
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Region> merged;
    for (auto& [top, region] : sorted) {
        if (!merged.empty()) {
            Region& previous = merged.back();
            const auto previousBox = regionBox(previous);
            const auto currentBox = regionBox(region);
            if (continues(previous, previousBox, region, currentBox)) {
                appendRegion(previous, *previousBox, std::move(region), *currentBox);
                continue;
            }
        }
        merged.push_back(std::move(region));
    }
    return merged;
}

std::vector<Region> mergeRegionsUnderSideBySide(std::vector<Region> regions,
                                                const std::vector<TextFragment>& words) {
    std::vector<Region> merged;
    // Whether merged.back() holds two pages side by side, once asked.
    enum class Known { unasked, no, yes };
    Known sideBySide = Known::unasked;
    for (auto& region : regions) {
        const auto box = regionBox(region);
        if (!merged.empty() && box) {
            Region& previous = merged.back();
            const auto previousBox = regionBox(previous);
            if (previousBox &&
                runsOnUnderTheHalves(*previousBox, *box, fragmentsInBox(words, *box))) {
                if (sideBySide == Known::unasked)
                    sideBySide = GridBuilder::holdsSideBySideTables(
                                     fragmentsInBox(words, *previousBox), GridBuilder::Options{})
                                     ? Known::yes
                                     : Known::no;
                if (sideBySide == Known::yes) {
                    appendRegion(previous, *previousBox, std::move(region), *box);
                    continue;
                }
            }
        }
        merged.push_back(std::move(region));
        sideBySide = Known::unasked;
    }
    return merged;
}

std::vector<Region> coverPageTables(std::vector<Region> regions,
                                    const std::vector<ExtractedTable>& pageTables) {
    std::vector<bool> used(pageTables.size(), false);
    for (std::size_t index = 0; index < regions.size(); ++index) {
        const auto start = regionBox(regions[index]);
        if (!start)
            continue;
        BoundingBox grown = *start;
        std::vector<ExtractedTable> covered;
        for (bool changed = true; changed;) {
            changed = false;
            for (std::size_t t = 0; t < pageTables.size(); ++t) {
                const auto& table = pageTables[t];
                if (used[t] || !table.bbox || !reachesRegion(*table.bbox, grown) ||
                    !holdsDatedAmountLineOutside(table, grown))
                    continue;
                grown = BoundingBox::unionOf(grown, *table.bbox);
                covered.push_back(table);
                used[t] = true;
                changed = true;
            }
        }
        if (grown == *start)
            continue;
        // The regions the grown box reaches over are parts of the same table.
        for (std::size_t other = regions.size(); other-- > index + 1;) {
            const auto box = regionBox(regions[other]);
            if (box && overlapsAcross(*box, grown) &&
                std::min(box->maxY(), grown.maxY()) > std::max(box->y, grown.y)) {
                grown = BoundingBox::unionOf(grown, *box);
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(other));
            }
        }
        // The page's tables within the box, in page order: those grown over and
        // those the region held from the start.
        for (std::size_t t = 0; t < pageTables.size(); ++t) {
            const auto& table = pageTables[t];
            if (!used[t] && table.bbox && reachesRegion(*table.bbox, grown) &&
                table.bbox->y >= grown.y && table.bbox->maxY() <= grown.maxY()) {
                covered.push_back(table);
                used[t] = true;
            }
        }
        std::stable_sort(
            covered.begin(), covered.end(),
            [](const ExtractedTable& a, const ExtractedTable& b) { return a.bbox->y < b.bbox->y; });
        regions[index].table.bbox = grown;
        regions[index].pageTables = std::move(covered);
    }
    return regions;
}

PreparedRegion prepareRegion(const Region& region, std::size_t index,
                             std::vector<std::optional<BoundingBox>>& boxes,
                             const std::vector<TextFragment>& pageFragments,
                             bool trustRegionBoxes) {
    const BoundingBox start = *boxes[index];
    if (trustRegionBoxes)
        return {pageFragments, start};
    const std::vector<TextFragment> fragments = withoutHeldRegionWords(pageFragments, index, boxes);
    std::vector<TextFragment> outside;
    for (const auto& fragment : fragments) {
        if (!insideOtherRegion(fragment, index, boxes))
            outside.push_back(fragment);
    }
    const Limits limits = neighbourLimits(index, boxes);
    BoundingBox grown = widenRegionBox(outside, start, limits.left, limits.right);
    grown = extendRegionBox(region.cells, outside, grown);
    if (!RuleSwitch::isRuleEnabled(Rule::regionWideColumn))
        return {fragments, grown};
    std::vector<TextFragment> pool;
    for (const auto& fragment : fragments) {
        if (centreWithin(fragment, start, ownRegionMargin) ||
            !insideOtherRegion(fragment, index, boxes))
            pool.push_back(fragment);
    }
    boxes[index] = grown;
    return {std::move(pool), grown};
}

std::vector<TextFragment> fragmentsInBox(const std::vector<TextFragment>& pool,
                                         const BoundingBox& box) {
    std::vector<TextFragment> inside;
    for (const auto& fragment : pool) {
        if (centreWithin(fragment, box, ownRegionMargin))
            inside.push_back(fragment);
    }
    return inside;
}

} // namespace vx::RegionTables
