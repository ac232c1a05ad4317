/*
 * Orders a page's loose fragments into text lines and compares amounts of money. Grouping runs in
 * three passes: sort by vertical centre, cut into lines, then sort within each line by x.
 * groupedLineTexts builds on that grouping, while meanVerticalCentre and lineText take a line that
 * is already grouped.
 */
#include "templates/TemplateExtractionResult.h"

#include <algorithm>
#include <cmath>

#include "platform/text/SpaceTrim.h"

namespace vx::TemplateExtractor {

namespace {

double verticalCentre(const TextFragment& fragment) {
    return fragment.provenance.bbox.y + fragment.provenance.bbox.height / 2;
}

// Fragments stand on one line when their centres lie within this share of the
// line's first fragment's height, and at least within smallestLineReach (page
// heights). Reasons for the values not recorded.
constexpr double lineHeightShare = 0.7;
constexpr double smallestLineReach = 0.008;

} // namespace

bool amountsAgree(double a, double b) {
    const double difference = std::fabs(a - b);
    return difference < moneyTolerance; // false for a NaN difference
}

std::vector<std::vector<TextFragment>>
groupFragmentsIntoLines(const std::vector<TextFragment>& fragments) {
    std::vector<TextFragment> ordered = fragments;
    // Stable, so fragments with the same centre and the same x keep the order they came in.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        const double ca = verticalCentre(a);
        const double cb = verticalCentre(b);
        if (ca != cb)
            return ca < cb;
        return a.provenance.bbox.x < b.provenance.bbox.x;
    });
    std::vector<std::vector<TextFragment>> lines;
    for (auto& fragment : ordered) {
        if (!lines.empty()) {
            // The reach is measured from the line's first fragment, not the latest, so small steps
            // downwards do not add up. A height of 0.020 gives a reach of 0.014; a height of 0.010
            // gives 0.007, which is raised to 0.008.
            const auto& first = lines.back().front();
            const double reach =
                std::max(lineHeightShare * first.provenance.bbox.height, smallestLineReach);
            if (std::fabs(verticalCentre(fragment) - verticalCentre(first)) <= reach) {
                lines.back().push_back(std::move(fragment));
                continue;
            }
        }
        lines.push_back({std::move(fragment)});
    }
    // The first sort may put a slightly higher fragment on the right ahead of one on its left, so
    // left-to-right order is restored here.
    for (auto& line : lines) {
        std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) {
            if (a.provenance.bbox.x != b.provenance.bbox.x)
                return a.provenance.bbox.x < b.provenance.bbox.x;
            return verticalCentre(a) < verticalCentre(b);
        });
    }
    return lines;
}

double meanVerticalCentre(const std::vector<TextFragment>& line) {
    if (line.empty())
        return 0;
    double sum = 0;
    for (const auto& fragment : line)
        sum += verticalCentre(fragment);
    return sum / static_cast<double>(line.size());
}

std::vector<std::string> groupedLineTexts(const std::vector<TextFragment>& fragments) {
    std::vector<std::string> texts;
    for (const auto& line : groupFragmentsIntoLines(fragments)) {
        std::string joined;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0)
                joined += ' ';
            joined += line[i].text;
        }
        texts.push_back(std::move(joined));
    }
    return texts;
}

// Taken by value so that sorting leaves the caller's order alone. The ends are trimmed, which
// groupedLineTexts does not do.
std::string lineText(std::vector<TextFragment> line) {
    std::stable_sort(line.begin(), line.end(), [](const auto& a, const auto& b) {
        return a.provenance.bbox.x < b.provenance.bbox.x;
    });
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += line[i].text;
    }
    return std::string(text::trimSpacesAndLineBreaks(text));
}

} // namespace vx::TemplateExtractor
