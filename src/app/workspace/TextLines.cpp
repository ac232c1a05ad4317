/*
 * Rebuilds reading lines from loose text fragments. buildTextLines sorts them by vertical centre,
 * cuts that sequence into rows, then orders each row from left to right and joins its text. Gaps
 * between neighbours decide spacing and paragraph starts, so each pass depends on the sort before
 * it.
 */
#include "app/workspace/TextLines.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr double minimumLineDistance = 0.004;
constexpr double runGap = 0.04;
constexpr double paragraphFactor = 1.5;

double centreY(const TextFragment& fragment) {
    return fragment.bbox().y + fragment.bbox().height / 2;
}

BoundingBox enclosing(const std::vector<TextFragment>& fragments) {
    // Needs at least one fragment; rows are created with one.
    BoundingBox box = fragments.front().bbox();
    for (const TextFragment& fragment : fragments)
        box = BoundingBox::unionOf(box, fragment.bbox());
    return box;
}

} // namespace

bool isFurniture(const TextLine& line) {
    return line.role && *line.role != TextRole::body;
}

std::vector<TextLine> buildTextLines(std::vector<TextFragment> fragments, int page) {
    std::stable_sort(
        fragments.begin(), fragments.end(),
        [](const TextFragment& a, const TextFragment& b) { return centreY(a) < centreY(b); });
    std::vector<std::vector<TextFragment>> rows;
    for (TextFragment& fragment : fragments) {
        if (!rows.empty()) {
            // Fragments arrive by rising centre, so only the newest row can still take one. The
            // comparison is with its last member, which lets a slightly slanted row drift.
            const TextFragment& last = rows.back().back();
            // Half the smaller height, but at least the minimum: heights 0.012 and 0.010 give
            // 0.005, two heights of 0.006 give 0.004.
            const double tolerance = std::max(
                0.5 * std::min(fragment.bbox().height, last.bbox().height), minimumLineDistance);
            if (std::abs(centreY(fragment) - centreY(last)) < tolerance) {
                rows.back().push_back(std::move(fragment));
                continue;
            }
        }
        rows.push_back({std::move(fragment)});
    }

    std::vector<TextLine> lines;
    for (std::vector<TextFragment>& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const TextFragment& a, const TextFragment& b) {
            return a.bbox().x < b.bbox().x;
        });
        TextLine line;
        std::string run;
        double runRight = 0;
        for (std::size_t index = 0; index < row.size(); ++index) {
            const TextFragment& fragment = row[index];
            if (index > 0)
                line.text += fragment.bbox().x - runRight > runGap ? "    " : " ";
            line.text += fragment.text;
            runRight = fragment.bbox().maxX();
            if (!line.role && fragment.role && *fragment.role != TextRole::body)
                line.role = fragment.role;
        }
        line.bbox = enclosing(row);
        // A previous height of 0.012 needs a gap above 0.018. The first line compares 0.015 with
        // 1.0 and so starts a paragraph.
        const double previousHeight = lines.empty() ? 0.01 : lines.back().bbox.height;
        const double gap = lines.empty() ? 1.0 : line.bbox.y - lines.back().bbox.maxY();
        line.startsParagraph = paragraphFactor * previousHeight < gap;
        line.id = {page, static_cast<int>(lines.size())};
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vx
