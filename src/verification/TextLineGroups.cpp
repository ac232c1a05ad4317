#include "verification/TextLineGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace vx {

namespace {

// Boxes come from files: a centre that is not a number sorts last instead of
// breaking the order of the sort.
double verticalCentre(const TextFragment& fragment) {
    const double centre = fragment.bbox().y + fragment.bbox().height / 2;
    return std::isnan(centre) ? std::numeric_limits<double>::infinity() : centre;
}

double left(const TextFragment& fragment) {
    const double x = fragment.bbox().x;
    return std::isnan(x) ? std::numeric_limits<double>::infinity() : x;
}

void orderByX(std::vector<TextFragment>& fragments) {
    std::stable_sort(
        fragments.begin(), fragments.end(),
        [](const TextFragment& a, const TextFragment& b) { return left(a) < left(b); });
}

long long bandKey(double centre) {
    // Fragments fall into bands of this height by their centres (page heights).
    constexpr double bandHeight = 0.006;
    const double key = std::trunc(centre / bandHeight);
    if (!std::isfinite(key))
        return std::isnan(key) || key > 0 ? std::numeric_limits<long long>::max()
                                          : std::numeric_limits<long long>::min();
    return static_cast<long long>(std::clamp(key, -1e15, 1e15));
}

} // namespace

std::vector<std::vector<TextFragment>> groupIntoLines(std::vector<TextFragment> fragments) {
    // Fragments stand on one line when their centres lie within this.
    constexpr double lineTolerance = 0.004;
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const TextFragment& a, const TextFragment& b) {
                         return verticalCentre(a) < verticalCentre(b);
                     });
    std::vector<std::vector<TextFragment>> lines;
    for (TextFragment& fragment : fragments) {
        if (!lines.empty() && std::abs(verticalCentre(fragment) -
                                       verticalCentre(lines.back().front())) <= lineTolerance)
            lines.back().push_back(std::move(fragment));
        else
            lines.push_back({std::move(fragment)});
    }
    for (auto& line : lines)
        orderByX(line);
    return lines;
}

std::vector<std::vector<TextFragment>> splitIntoWordGroups(std::vector<TextFragment> line) {
    // Fragments of one word group lie at most this far apart (page widths).
    constexpr double wordGap = 0.008;
    std::map<long long, std::vector<TextFragment>> bands;
    for (TextFragment& fragment : line)
        bands[bandKey(verticalCentre(fragment))].push_back(std::move(fragment));
    std::vector<std::vector<TextFragment>> groups;
    for (auto& [key, band] : bands) {
        orderByX(band);
        bool first = true;
        for (TextFragment& fragment : band) {
            const bool joins = !first && fragment.bbox().x - (groups.back().back().bbox().x +
                                                              groups.back().back().bbox().width) <=
                                             wordGap;
            if (joins)
                groups.back().push_back(std::move(fragment));
            else
                groups.push_back({std::move(fragment)});
            first = false;
        }
    }
    return groups;
}

} // namespace vx
