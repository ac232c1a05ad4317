/*
 * Estimates how far a page's words are tilted, converts positions between the tilted page and an
 * upright frame, and runs a table builder on the upright words. deskewAndRegrid ties the steps
 * together: it takes or estimates an angle, turns the fragments, hands them to the builder, then
 * swaps the page's own fragments back into the cells. That swap relies on rotateFragments keeping
 * number and order, since one index serves both lists. The functions share no state beyond their
 * arguments.
 */
#include "grid/Deskew.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace vx::Deskew {
namespace {

struct Point {
    double x = 0;
    double y = 0;
};

Point pageToGrid(Point p, double sine, double cosine, double aspectRatio) {
    const double u = (p.x - 0.5) * aspectRatio;
    const double v = p.y - 0.5;
    return {(cosine * u + sine * v) / aspectRatio + 0.5, cosine * v - sine * u + 0.5};
}

// Exact inverse of pageToGrid apart from rounding: only the signs of the sine terms differ, so the
// two must be changed together.
Point gridToPage(Point p, double sine, double cosine, double aspectRatio) {
    const double u = (p.x - 0.5) * aspectRatio;
    const double v = p.y - 0.5;
    return {(cosine * u - sine * v) / aspectRatio + 0.5, cosine * v + sine * u + 0.5};
}

// A fragment's centre measured from the page centre, with both axes in page heights, so that a
// trial angle needs only a rotation.
struct WeightedPoint {
    double u = 0;
    double v = 0;
    double weight = 0;
};

// Scores how well the words fall into level rows at one trial angle. Squaring each bin's total
// rewards concentration: two weights of 0.1 score 0.04 in one bin but 0.02 in two. `bins` is
// scratch space owned by the caller, so its storage is reused from angle to angle.
double profileScore(const std::vector<WeightedPoint>& points, double angle, double band,
                    std::vector<std::pair<long long, double>>& bins) {
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    bins.clear();
    for (const auto& p : points) {
        // The same vertical coordinate as in pageToGrid, without the 0.5 offset; band must be
        // positive.
        const double position = std::floor((cosine * p.v - sine * p.u) / band);
        // Converting a double outside the integer's range is undefined behaviour, so the position
        // is limited first.
        bins.emplace_back(static_cast<long long>(std::clamp(position, -1e15, 1e15)), p.weight);
    }
    std::sort(bins.begin(), bins.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    double score = 0;
    // After the sort equal bin numbers are adjacent, so each pass sums one run and i jumps to the
    // start of the next.
    for (std::size_t i = 0; i < bins.size();) {
        double sum = 0;
        std::size_t j = i;
        for (; j < bins.size() && bins[j].first == bins[i].first; ++j)
            sum += bins[j].second;
        score += sum * sum;
        i = j;
    }
    return score;
}

void moveToTurnedCentre(BoundingBox& box, double sine, double cosine, double aspectRatio) {
    // The centre has to be taken before x and y are overwritten, as it is computed from them.
    const Point centre = pageToGrid({box.midX(), box.midY()}, sine, cosine, aspectRatio);
    box.x = centre.x - box.width / 2;
    box.y = centre.y - box.height / 2;
}

} // namespace

std::vector<TextFragment> rotateFragments(std::vector<TextFragment> fragments, double skewRadians,
                                          double aspectRatio) {
    if (std::abs(skewRadians) <= noSkewRadians)
        return fragments;
    const double sine = std::sin(skewRadians);
    const double cosine = std::cos(skewRadians);
    for (auto& fragment : fragments)
        moveToTurnedCentre(fragment.provenance.bbox, sine, cosine, aspectRatio);
    return fragments;
}

BoundingBox rotateFragmentBox(const BoundingBox& box, double skewRadians, double aspectRatio) {
    BoundingBox turned = box;
    if (std::abs(skewRadians) > noSkewRadians)
        moveToTurnedCentre(turned, std::sin(skewRadians), std::cos(skewRadians), aspectRatio);
    return turned;
}

// Turns all four corners because any of them can become an extreme. The result is generally larger
// than the input: at ratio 1 and 0.1 radians, a 0.2 by 0.1 box becomes about 0.209 by 0.119.
// Unlike the fragment functions, this applies even angles below noSkewRadians.
BoundingBox rotateBox(double x, double y, double width, double height, double skewRadians,
                      double aspectRatio) {
    const double sine = std::sin(skewRadians);
    const double cosine = std::cos(skewRadians);
    const Point corners[] = {{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}};
    Point low = gridToPage(corners[0], sine, cosine, aspectRatio);
    Point high = low;
    for (const Point& corner : corners) {
        const Point turned = gridToPage(corner, sine, cosine, aspectRatio);
        low = {std::min(low.x, turned.x), std::min(low.y, turned.y)};
        high = {std::max(high.x, turned.x), std::max(high.y, turned.y)};
    }
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

namespace {

// A skew is estimated from at least this many fragments. Reason for the value
// not recorded.
constexpr int fewestSkewFragments = 12;
// The profile's bins are this share of the median fragment height, but never
// smaller than the minimum (in page heights). Reason for the values not
// recorded.
constexpr double profileBandHeights = 0.25;
constexpr double smallestProfileBand = 0.001;
// The most trial angles either way, whatever the arguments: a bound on work.
constexpr double mostSkewSteps = 100000.0;
// The skew is the mean of the trial angles scoring within this share of the
// best. Reason for the value not recorded.
constexpr double nearBestScore = 0.999;

} // namespace

std::optional<double> estimateSkew(const std::vector<TextFragment>& fragments, double aspectRatio,
                                   double maxDegrees, double stepDegrees) {
    // The negated comparisons also turn away NaN arguments, which `<= 0` and `< 0` would let
    // through.
    if (fragments.size() < fewestSkewFragments || !(stepDegrees > 0) || !(maxDegrees >= 0))
        return std::nullopt;
    std::vector<double> heights;
    heights.reserve(fragments.size());
    for (const auto& fragment : fragments)
        heights.push_back(fragment.bbox().height);
    std::stable_sort(heights.begin(), heights.end());
    // For an even number of heights this takes the upper of the two middle values. A median height
    // of 0.02 gives bands of 0.005; below 0.004 the minimum takes over.
    const double band =
        std::max(profileBandHeights * heights[heights.size() / 2], smallestProfileBand);
    if (!std::isfinite(band))
        return std::nullopt;

    std::vector<WeightedPoint> points;
    points.reserve(fragments.size());
    for (const auto& fragment : fragments) {
        const BoundingBox& box = fragment.bbox();
        // The width as weight lets long fragments count for more than short ones. It is left
        // unscaled by the aspect ratio, which would multiply every score alike and not change
        // their ranking.
        const WeightedPoint p{aspectRatio * (box.midX() - 0.5), box.midY() - 0.5, box.width};
        if (std::isfinite(p.u) && std::isfinite(p.v) && std::isfinite(p.weight))
            points.push_back(p);
    }
    // Callers pass 5 and 0.1: the 101 angles from -5 to +5 degrees.
    const auto steps = static_cast<long long>(std::min(maxDegrees / stepDegrees, mostSkewSteps));
    std::vector<std::pair<double, double>> scores; // angle, score
    std::vector<std::pair<long long, double>> bins;
    double best = 0;
    // Counting in whole steps avoids accumulated rounding and keeps the angles symmetric about
    // zero, with zero itself among them.
    for (long long k = -steps; k <= steps; ++k) {
        const double angle = stepDegrees * static_cast<double>(k) * std::numbers::pi / 180;
        const double score = profileScore(points, angle, band, bins);
        best = std::max(best, score);
        scores.emplace_back(angle, score);
    }
    double sum = 0;
    int count = 0;
    for (const auto& [angle, score] : scores) {
        // Neighbouring angles often score nearly alike, so the middle of the plateau is taken:
        // 1.1, 1.2 and 1.3 degrees give 1.2. If all angles tie, as when no finite point was left,
        // the mean is about zero.
        if (score >= nearBestScore * best) {
            sum += angle;
            ++count;
        }
    }
    // A NaN score fails the comparison above, so this is reached only when every score is NaN.
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

std::vector<ExtractedTable> deskewAndRegrid(const std::vector<TextFragment>& fragments, int page,
                                            std::optional<double> skewRadians, double aspectRatio,
                                            const GridBuilder& builder) {
    if (!skewRadians)
        skewRadians = estimateSkew(fragments, aspectRatio, skewSearchDegrees, skewStepDegrees);
    // With no estimate or a negligible angle, the builder gets the page's fragments as they are,
    // and its tables are returned untouched.
    if (!skewRadians || std::abs(*skewRadians) <= noSkewRadians)
        return builder.buildTables(fragments, page);
    const double skew = *skewRadians;

    const std::vector<TextFragment> turned = rotateFragments(fragments, skew, aspectRatio);
    // Leads from a turned box back to the page fragments it came from. Several fragments can share
    // one box, hence a list of indices.
    std::unordered_map<BoundingBox, std::vector<std::size_t>> pageFragmentsByBox;
    for (std::size_t i = 0; i < turned.size(); ++i)
        pageFragmentsByBox[turned[i].bbox()].push_back(i);

    std::vector<ExtractedTable> tables = builder.buildTables(turned, page);
    for (auto& table : tables) {
        std::optional<BoundingBox> enclosing;
        for (auto& row : table.rows) {
            for (auto& cell : row) {
                // Works on a copy, since the cell is built anew from the restored fragments below.
                std::vector<TextFragment> restored = cell.fragments;
                for (auto& fragment : restored) {
                    const auto found = pageFragmentsByBox.find(fragment.bbox());
                    // A fragment whose box matches no turned one stays as the builder returned it.
                    if (found == pageFragmentsByBox.end())
                        continue;
                    for (const std::size_t index : found->second) {
                        // The text tells apart fragments sharing a box; where the text is equal
                        // too, the first on the page is used.
                        if (fragments[index].text == fragment.text) {
                            fragment = fragments[index];
                            break;
                        }
                    }
                }
                for (const auto& fragment : restored)
                    enclosing = enclosing ? BoundingBox::unionOf(*enclosing, fragment.bbox())
                                          : fragment.bbox();
                cell = cellFromFragments(std::move(restored));
            }
        }
        // The grid lines were found among upright words and stay in that frame; the angle and
        // ratio recorded with them are what is needed to relate them to page positions.
        if (table.geometry) {
            table.geometry->skewRadians = skew;
            table.geometry->aspectRatio = aspectRatio;
        }
        // Replaces the upright outline with the union of the restored fragments' boxes. A table
        // without a box gains none, and one without fragments keeps the builder's.
        if (table.bbox && enclosing)
            table.bbox = enclosing;
    }
    return tables;
}

} // namespace vx::Deskew
