// Splitting at white-space rivers: columns set close together can touch inside
// single rows, but a vertical strip that almost no row of the region covers
// still shows where they part.

#include "grid/GridBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "grid/HeaderRules.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;

// The reasons for the values below are not recorded.

// The page's width is cut into this many bins to find the open ones.
constexpr int binCount = 1000;
// A fragment lies left (right) of a river when it ends (starts) within this
// of the river's edge, in page widths.
constexpr double edgeSlack = 0.001;
// A bin is open when at most one row in this many covers it.
constexpr int rowsPerOpenBin = 20;
// Rivers are looked for in regions of at least this many rows.
constexpr int fewestRiverRows = 5;
// A river is a column gap when it cuts segments on at least two rows, when
// rows reach across it on at least half the rows and it cuts segments on at
// least cutTenths tenths of them.
constexpr int cutTenths = 3;
// Values are mostly aligned when alignedTenths tenths of them lie within
// alignedSlack (in page widths) of their median.
constexpr double alignedSlack = 0.01;
constexpr int alignedTenths = 9;
// A row starts at a river when its first fragment starts within this of the
// river's right edge. A river is a column gap when more than
// fewestTwoSidedRows rows have text on both sides of it, at least a quarter of
// the rows start at it, and the two kinds together make at least placedTenths
// tenths of the rows.
constexpr double riverStartSlack = 0.01;
constexpr int fewestTwoSidedRows = 2;
constexpr int placedTenths = 9;

struct River {
    double lo = 0;
    double hi = 0;

    bool isLeftOf(const TextFragment& f) const { return f.bbox().maxX() <= lo + edgeSlack; }
    bool isRightOf(const TextFragment& f) const { return f.bbox().x >= hi - edgeSlack; }
};

// The bin index of a page-width fraction, truncated toward zero; far-off
// values are held to a range that still truncates as the small ones do.
long long binOf(double x) {
    return static_cast<long long>(std::clamp(x * binCount, -1e9, 1e9));
}

std::array<int, binCount> coverage(const std::vector<TextRow>& rows) {
    std::array<int, binCount> counts{};
    std::array<int, binCount> markedBy;
    markedBy.fill(-1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const auto& segment : rows[r]) {
            for (const auto& fragment : segment.fragments) {
                const long long a = binOf(fragment.bbox().x);
                long long b = binOf(fragment.bbox().maxX());
                if (b > binCount - 2) {
                    if (a > binCount - 1)
                        continue;
                    b = binCount - 1;
                }
                if (b < std::max(a, 0LL))
                    continue;
                for (long long bin = std::max(a, 0LL); bin <= b; ++bin) {
                    const auto index = static_cast<std::size_t>(bin);
                    if (markedBy[index] != static_cast<int>(r)) {
                        markedBy[index] = static_cast<int>(r);
                        ++counts[index];
                    }
                }
            }
        }
    }
    return counts;
}

// Whether a segment reaches across the river with a figure on its right:
// figures run together are the trailing-merged repair's to part, since it
// checks where that column's figures start.
bool cutsBeforeFigure(const GridBuilder::Segment& segment, const River& river) {
    const auto left = std::any_of(segment.fragments.begin(), segment.fragments.end(),
                                  [&](const TextFragment& f) { return river.isLeftOf(f); });
    return left && std::any_of(segment.fragments.begin(), segment.fragments.end(),
                               [&](const TextFragment& f) {
                                   return river.isRightOf(f) &&
                                          HeaderRules::isNumericCellText(f.text);
                               });
}

// The region opens with a column header line that names a column on either
// side of the river, and no fragment reaches into it: one body row whose
// first two cells touch is then enough to show the columns part there.
bool isNamedColumnGap(const std::vector<TextRow>& rows, const River& river) {
    const TextRow& first = rows.front();
    if (!GridBuilder::isColumnHeaderLine(first))
        return false;
    const auto namesLeft = [&](const GridBuilder::Segment& segment) {
        return segment.bbox.maxX() <= river.lo + edgeSlack;
    };
    const auto namesRight = [&](const GridBuilder::Segment& segment) {
        return segment.bbox.x >= river.hi - edgeSlack;
    };
    if (std::none_of(first.begin(), first.end(), namesLeft) ||
        std::none_of(first.begin(), first.end(), namesRight))
        return false;
    return std::all_of(rows.begin(), rows.end(), [&](const TextRow& row) {
        return std::all_of(row.begin(), row.end(), [&](const GridBuilder::Segment& segment) {
            return !cutsBeforeFigure(segment, river) &&
                   std::all_of(segment.fragments.begin(), segment.fragments.end(),
                               [&](const TextFragment& fragment) {
                                   return river.isLeftOf(fragment) || river.isRightOf(fragment);
                               });
        });
    });
}

bool isAccepted(const std::vector<TextRow>& rows, const River& river) {
    std::size_t straddling = 0; // rows with text on both sides
    std::size_t cut = 0;        // rows with one segment on both sides
    for (const auto& row : rows) {
        bool left = false;
        bool right = false;
        bool segmentCut = false;
        for (const auto& segment : row) {
            bool segmentLeft = false;
            bool segmentRight = false;
            for (const auto& fragment : segment.fragments) {
                segmentLeft = segmentLeft || river.isLeftOf(fragment);
                segmentRight = segmentRight || river.isRightOf(fragment);
            }
            left = left || segmentLeft;
            right = right || segmentRight;
            segmentCut = segmentCut || (segmentLeft && segmentRight);
        }
        if (left && right)
            ++straddling;
        if (segmentCut)
            ++cut;
    }
    const std::size_t n = rows.size();
    if (cut == 1 && isNamedColumnGap(rows, river))
        return true;
    if (cut < 2)
        return false;
    if (2 * straddling >= n && 10 * cut >= cutTenths * n)
        return true;
    return GridBuilder::riverIsColumnGap(rows, river.lo, river.hi);
}

TextRow splitRow(TextRow row, const std::vector<River>& rivers) {
    TextRow pieces;
    for (auto& segment : row) {
        std::vector<TextFragment> fragments = std::move(segment.fragments);
        std::stable_sort(fragments.begin(), fragments.end(),
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
        std::vector<std::vector<TextFragment>> parts(1);
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            const bool parted =
                i > 0 && std::any_of(rivers.begin(), rivers.end(), [&](const River& r) {
                    return r.isLeftOf(fragments[i - 1]) && r.isRightOf(fragments[i]);
                });
            if (parted)
                parts.emplace_back();
            parts.back().push_back(fragments[i]);
        }
        for (auto& part : parts) {
            if (part.empty())
                continue;
            BoundingBox box = part.front().bbox();
            for (const auto& fragment : part)
                box = BoundingBox::unionOf(box, fragment.bbox());
            pieces.push_back({std::move(part), box});
        }
    }
    return pieces;
}

} // namespace

bool GridBuilder::mostlyAligned(std::vector<double> values) {
    if (values.empty())
        return false;
    const double middle = upperMedian(values);
    const auto aligned = std::count_if(values.begin(), values.end(), [&](double v) {
        return std::abs(v - middle) <= alignedSlack;
    });
    return 10 * static_cast<std::size_t>(aligned) >= alignedTenths * values.size();
}

bool GridBuilder::riverIsColumnGap(const std::vector<TextRow>& rows, double lo, double hi) {
    const River river{lo, hi};
    std::vector<double> lefts;
    std::vector<double> rights;
    std::size_t startingAtRiver = 0;
    for (const auto& row : rows) {
        std::optional<BoundingBox> leftPart;
        bool hasRight = false;
        double smallestX = 0;
        bool any = false;
        for (const auto& segment : row) {
            for (const auto& fragment : segment.fragments) {
                if (river.isLeftOf(fragment))
                    leftPart = leftPart ? BoundingBox::unionOf(*leftPart, fragment.bbox())
                                        : fragment.bbox();
                hasRight = hasRight || river.isRightOf(fragment);
                smallestX = any ? std::min(smallestX, fragment.bbox().x) : fragment.bbox().x;
                any = true;
            }
        }
        if (leftPart) {
            if (hasRight) {
                lefts.push_back(leftPart->x);
                rights.push_back(leftPart->maxX());
            }
        } else if (any && smallestX >= hi - edgeSlack && smallestX <= hi + riverStartSlack) {
            ++startingAtRiver;
        }
    }
    const std::size_t recorded = lefts.size();
    const std::size_t n = rows.size();
    if (!(recorded > fewestTwoSidedRows && 4 * startingAtRiver >= n &&
          10 * (startingAtRiver + recorded) >= placedTenths * n))
        return false;
    return mostlyAligned(lefts) || mostlyAligned(rights);
}

std::vector<GridBuilder::TextRow> GridBuilder::splitAtRivers(std::vector<TextRow> rows,
                                                             const Options& options) {
    if (rows.size() < fewestRiverRows)
        return rows;
    const std::array<int, binCount> counts = coverage(rows);
    const auto openLimit = static_cast<int>(rows.size() / rowsPerOpenBin);
    const auto isOpen = [&](int bin) { return counts[static_cast<std::size_t>(bin)] <= openLimit; };

    std::vector<River> rivers;
    for (int w = 0; w < binCount;) {
        if (!isOpen(w)) {
            ++w;
            continue;
        }
        int r = w + 1;
        while (r < binCount && isOpen(r))
            ++r;
        const River candidate{static_cast<double>(w) / binCount, static_cast<double>(r) / binCount};
        if (candidate.hi - candidate.lo >= options.minRiverWidth && isAccepted(rows, candidate))
            rivers.push_back(candidate);
        w = r;
    }
    if (rivers.empty())
        return rows;
    for (auto& row : rows)
        row = splitRow(std::move(row), rivers);
    return rows;
}

} // namespace vx
