// Prose block exclusion: wide paragraph lines cut into several segments can
// pass for table lines, so stacks of left-aligned, wide, wordy, mostly
// digit-free segments are removed before regions are sought.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "platform/text/Text.h"

namespace vx {
namespace {

using Segment = GridBuilder::Segment;
using Line = GridBuilder::Line;

// Distances are fractions of the page. The reasons for the values are not
// recorded.

// Prose candidates whose left edges lie closer than this align.
constexpr double alignmentTolerance = 0.012;
// A wordy segment has fewer digit-bearing fragments than this share of its
// fragments.
constexpr double wordyDigitShare = 0.2;
// A row of segments that are all wordy with at least this many fragments and
// this width is prose; a segment of a row that is not must be wordier.
constexpr int rowProseFragments = 5;
constexpr double rowProseWidth = 0.18;
constexpr int segmentProseFragments = 6;
constexpr double segmentProseWidth = 0.25;
// A prose block's band reaches this far above its top and below its bottom.
constexpr double bandAbove = 0.005;
constexpr double bandBelow = 0.02;

bool bearsDigit(const TextFragment& fragment) {
    const std::string_view value = fragment.text;
    for (std::size_t offset = 0; offset < value.size();)
        if (text::isNumeric(text::detail::decodeAt(value, offset)))
            return true;
    return false;
}

bool isWordy(const Segment& segment, std::size_t minimumFragments, double minimumWidth) {
    if (segment.fragments.size() < minimumFragments || segment.bbox.width < minimumWidth)
        return false;
    const auto digits =
        std::count_if(segment.fragments.begin(), segment.fragments.end(), bearsDigit);
    return static_cast<double>(digits) <
           wordyDigitShare * static_cast<double>(segment.fragments.size());
}

std::vector<Line> proseCandidates(const std::vector<GridBuilder::TextRow>& rows) {
    std::vector<Line> candidates;
    for (const auto& row : rows) {
        if (row.size() >= 2 && std::all_of(row.begin(), row.end(), [](const Segment& segment) {
                return isWordy(segment, rowProseFragments, rowProseWidth);
            })) {
            for (const auto& segment : row)
                candidates.push_back({segment, true});
            continue;
        }
        for (const auto& segment : row)
            if (isWordy(segment, segmentProseFragments, segmentProseWidth))
                candidates.push_back({segment, row.size() == 1});
    }
    return candidates;
}

// Every segment of the page, ordered by vertical centre, to find those that
// fall inside a block without walking every row for every block.
struct PlacedSegment {
    double centre = 0;
    std::size_t row = 0;
    const Segment* segment = nullptr;
};

struct ProseMarker {
    const std::vector<GridBuilder::TextRow>& rows;
    std::vector<PlacedSegment> byCentre;
    std::unordered_set<TextFragment> prose;

    explicit ProseMarker(const std::vector<GridBuilder::TextRow>& pageRows)
        : rows(pageRows) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (const auto& segment : rows[r])
                byCentre.push_back({segment.bbox.midY(), r, &segment});
        std::stable_sort(byCentre.begin(), byCentre.end(),
                         [](const auto& a, const auto& b) { return a.centre < b.centre; });
    }

    // Marks the segments of the band [left, right] whose centre lies in the
    // block, and those just below it on a row with a single band segment.
    void mark(double top, double bottom, double left, double right) {
        const auto inBand = [&](const Segment& segment) {
            return segment.bbox.x >= left && segment.bbox.maxX() <= right;
        };
        auto it = std::lower_bound(byCentre.begin(), byCentre.end(), top - bandAbove,
                                   [](const PlacedSegment& p, double y) { return p.centre < y; });
        for (; it != byCentre.end() && it->centre <= bottom + bandBelow; ++it) {
            const Segment& segment = *it->segment;
            if (!inBand(segment))
                continue;
            if (it->centre > bottom) {
                const auto& row = rows[it->row];
                if (std::count_if(row.begin(), row.end(), inBand) >= 2)
                    continue;
            }
            prose.insert(segment.fragments.begin(), segment.fragments.end());
        }
    }
};

} // namespace

std::vector<TextFragment>
GridBuilder::removeProseFragments(const std::vector<TextFragment>& fragments,
                                  const Options& options) {
    const auto prose = proseFragmentSet(textRows(fragments, options));
    if (prose.empty())
        return fragments;
    std::vector<TextFragment> kept;
    kept.reserve(fragments.size());
    for (const auto& fragment : fragments)
        if (!prose.contains(fragment))
            kept.push_back(fragment);
    return kept;
}

namespace {

// A page has prose only with at least this many candidates. A group of
// aligned candidates is prose when at least this many of them, and at least
// aloneShare of them, have their row to themselves, and at least wideShare are
// nearly as wide as the widest (wideOfWidest of its width).
constexpr int fewestProseCandidates = 3;
constexpr int fewestAloneCandidates = 3;
constexpr double aloneShare = 0.4;
constexpr double wideShare = 0.7;
constexpr double wideOfWidest = 0.8;
// Candidates further apart than this many line pitches make separate blocks.
constexpr int blockGapPitches = 3;

} // namespace

std::unordered_set<TextFragment> GridBuilder::proseFragmentSet(const std::vector<TextRow>& rows) {
    const std::vector<Line> candidates = proseCandidates(rows);
    if (candidates.size() < fewestProseCandidates)
        return {};

    // Candidates by left edge, so that each group is one contiguous range.
    std::vector<std::size_t> byX(candidates.size());
    std::iota(byX.begin(), byX.end(), std::size_t{0});
    std::stable_sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].seg.bbox.x < candidates[b].seg.bbox.x;
    });
    const auto xOf = [&](std::size_t index) { return candidates[index].seg.bbox.x; };

    ProseMarker marker(rows);
    std::vector<bool> visited(candidates.size(), false);
    for (std::size_t q = 0; q < candidates.size(); ++q) {
        if (visited[q])
            continue;
        const double x = xOf(q);
        auto first = std::partition_point(byX.begin(), byX.end(), [&](std::size_t index) {
            return xOf(index) <= x - alignmentTolerance;
        });
        std::vector<std::size_t> group;
        for (auto it = first; it != byX.end() && xOf(*it) < x + alignmentTolerance; ++it)
            if (std::abs(xOf(*it) - x) < alignmentTolerance)
                group.push_back(*it);
        std::sort(group.begin(), group.end());

        double widest = 0;
        std::size_t alone = 0;
        for (const std::size_t member : group) {
            visited[member] = true;
            widest = std::max(widest, candidates[member].seg.bbox.width);
            if (candidates[member].alone)
                ++alone;
        }
        const auto wide = std::count_if(group.begin(), group.end(), [&](std::size_t member) {
            return candidates[member].seg.bbox.width >= wideOfWidest * widest;
        });
        const auto n = static_cast<double>(group.size());
        if (alone < fewestAloneCandidates || static_cast<double>(alone) < aloneShare * n ||
            static_cast<double>(wide) < wideShare * n)
            continue;

        std::vector<BoundingBox> boxes;
        for (const std::size_t member : group)
            boxes.push_back(candidates[member].seg.bbox);
        std::stable_sort(boxes.begin(), boxes.end(),
                         [](const auto& a, const auto& b) { return a.y < b.y; });
        std::vector<double> steps;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            steps.push_back(boxes[i].y - boxes[i - 1].y);
        const double pitch = upperMedian(std::move(steps));

        const double left = x - alignmentTolerance;
        const double right = x + widest + alignmentTolerance;
        double blockTop = boxes.front().y;
        double blockBottom = boxes.front().maxY();
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            if (boxes[i].y - blockBottom <= blockGapPitches * pitch) {
                blockBottom = boxes[i].maxY();
            } else {
                marker.mark(blockTop, blockBottom, left, right);
                blockTop = boxes[i].y;
                blockBottom = boxes[i].maxY();
            }
        }
        marker.mark(blockTop, blockBottom, left, right);
    }

    return std::move(marker.prose);
}

} // namespace vx
