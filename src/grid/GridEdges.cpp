#include "grid/GridEdges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "grid/Deskew.h"

namespace vx {
namespace {

// Edges derived from ranges lie at least this far apart (page fractions).
constexpr double spreadGap = 0.0001;

int edgeCount(const std::vector<double>& edges) {
    return static_cast<int>(edges.size());
}

int bandCount(const std::vector<double>& edges) {
    return edges.size() < 2 ? 0 : edgeCount(edges) - 1;
}

bool isSkewed(double skewRadians) {
    return std::abs(skewRadians) > Deskew::noSkewRadians;
}

// The point turned by the angle about the page centre, in the square frame in
// which both axes measure page heights.
GridEdges::Point turned(GridEdges::Point point, double angle, double aspectRatio) {
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    const double u = (point.x - 0.5) * aspectRatio;
    const double v = point.y - 0.5;
    return {(u * cosine - v * sine) / aspectRatio + 0.5, u * sine + v * cosine + 0.5};
}

void spreadEdges(std::vector<double>& edges) {
    for (std::size_t i = 1; i < edges.size(); ++i)
        edges[i] = std::max(edges[i], edges[i - 1] + spreadGap);
}

void moveEdge(std::vector<double>& edges, int index, double position) {
    const int count = edgeCount(edges);
    if (index < 0 || index >= count)
        return;
    const auto at = static_cast<std::size_t>(index);
    const double lower = index == 0 ? 0.0 : edges[at - 1] + GridEdges::minimumEdgeGap;
    const double upper = index == count - 1 ? 1.0 : edges[at + 1] - GridEdges::minimumEdgeGap;
    if (lower > upper)
        return;
    edges[at] = std::clamp(position, lower, upper);
}

std::optional<int> insertEdge(std::vector<double>& edges, double position) {
    if (edges.empty())
        return std::nullopt;
    const double gap = GridEdges::minimumEdgeGap;
    if (!(position > edges.front() + gap && position < edges.back() - gap))
        return std::nullopt;
    for (const double edge : edges) {
        if (std::abs(edge - position) < gap)
            return std::nullopt;
    }
    const auto next = std::upper_bound(edges.begin(), edges.end(), position);
    const auto index = next - edges.begin();
    edges.insert(next, position);
    return static_cast<int>(index);
}

void removeEdge(std::vector<double>& edges, int index) {
    if (index <= 0 || index >= edgeCount(edges) - 1)
        return;
    edges.erase(edges.begin() + index);
}

std::vector<ClosedRange> rangesBetween(const std::vector<double>& edges) {
    std::vector<ClosedRange> ranges;
    for (std::size_t i = 1; i < edges.size(); ++i)
        ranges.push_back({edges[i - 1], edges[i]});
    return ranges;
}

// The nearest edge and its distance; the lowest index wins a tie.
std::pair<int, double> nearestEdge(const std::vector<double>& edges, double position) {
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const double distance = std::abs(edges[i] - position);
        if (distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return {best, bestDistance};
}

// Whether a position lies along the span of the crossing edges, or along the
// whole page when there are none.
bool withinSpan(const std::vector<double>& crossing, double position, double tolerance) {
    const double low = crossing.empty() ? 0.0 : crossing.front();
    const double high = crossing.empty() ? 1.0 : crossing.back();
    return position >= low - tolerance && position <= high + tolerance;
}

enum class Axis { horizontal, vertical };

// The extent of the boxes along one axis.
std::optional<ClosedRange> rangeOfBoxes(const std::vector<BoundingBox>& boxes, Axis axis) {
    if (boxes.empty())
        return std::nullopt;
    const auto extent = [axis](const BoundingBox& box) {
        return axis == Axis::horizontal ? ClosedRange{box.x, box.maxX()}
                                        : ClosedRange{box.y, box.maxY()};
    };
    ClosedRange range = extent(boxes.front());
    for (const auto& box : boxes) {
        const ClosedRange own = extent(box);
        range.lower = std::min(range.lower, own.lower);
        range.upper = std::max(range.upper, own.upper);
    }
    return range;
}

void appendBoxes(const Cell& cell, std::vector<BoundingBox>& boxes) {
    for (const auto& fragment : cell.fragments)
        boxes.push_back(fragment.bbox());
}

std::optional<GridEdges> edgesOfFragmentExtent(const ExtractedTable& table) {
    const int columns = table.columnCount();
    std::vector<ClosedRange> columnRanges;
    for (int c = 0; c < columns; ++c) {
        std::vector<BoundingBox> boxes;
        for (const auto& row : table.rows) {
            // A row shorter than the first adds nothing to the columns it lacks.
            if (c < static_cast<int>(row.size()))
                appendBoxes(row[static_cast<std::size_t>(c)], boxes);
        }
        const auto range = rangeOfBoxes(boxes, Axis::horizontal);
        if (!range)
            return std::nullopt;
        columnRanges.push_back(*range);
    }
    std::vector<ClosedRange> rowRanges;
    for (const auto& row : table.rows) {
        std::vector<BoundingBox> boxes;
        for (const auto& cell : row)
            appendBoxes(cell, boxes);
        const auto range = rangeOfBoxes(boxes, Axis::vertical);
        if (!range)
            return std::nullopt;
        rowRanges.push_back(*range);
    }
    return GridEdges{edgesFromRanges(columnRanges), edgesFromRanges(rowRanges), 0.0, 1.0};
}

} // namespace

int GridEdges::columnCount() const {
    return bandCount(xs);
}

int GridEdges::rowCount() const {
    return bandCount(ys);
}

BoundingBox GridEdges::cellBox(int row, int column) const {
    const auto c = static_cast<std::size_t>(column);
    const auto r = static_cast<std::size_t>(row);
    const BoundingBox box{xs[c], ys[r], xs[c + 1] - xs[c], ys[r + 1] - ys[r]};
    if (!isSkewed(skewRadians))
        return box;
    return Deskew::rotateBox(box.x, box.y, box.width, box.height, skewRadians, aspectRatio);
}

std::pair<GridEdges::Point, GridEdges::Point> GridEdges::columnLine(int index) const {
    const double x = xs[static_cast<std::size_t>(index)];
    const double top = ys.empty() ? 0.0 : ys.front();
    const double bottom = ys.empty() ? 1.0 : ys.back();
    return {gridToPage({x, top}), gridToPage({x, bottom})};
}

std::pair<GridEdges::Point, GridEdges::Point> GridEdges::rowLine(int index) const {
    const double y = ys[static_cast<std::size_t>(index)];
    const double left = xs.empty() ? 0.0 : xs.front();
    const double right = xs.empty() ? 1.0 : xs.back();
    return {gridToPage({left, y}), gridToPage({right, y})};
}

GridEdges::Point GridEdges::pageToGrid(Point point) const {
    return isSkewed(skewRadians) ? turned(point, -skewRadians, aspectRatio) : point;
}

GridEdges::Point GridEdges::gridToPage(Point point) const {
    return isSkewed(skewRadians) ? turned(point, skewRadians, aspectRatio) : point;
}

GridGeometry GridEdges::gridGeometry() const {
    return GridGeometry{rangesBetween(xs), rangesBetween(ys), skewRadians, aspectRatio};
}

void GridEdges::moveColumnEdge(int index, double x) {
    moveEdge(xs, index, x);
}

void GridEdges::moveRowEdge(int index, double y) {
    moveEdge(ys, index, y);
}

std::optional<int> GridEdges::insertColumnEdge(double x) {
    return insertEdge(xs, x);
}

std::optional<int> GridEdges::insertRowEdge(double y) {
    return insertEdge(ys, y);
}

void GridEdges::removeColumnEdge(int index) {
    removeEdge(xs, index);
}

void GridEdges::removeRowEdge(int index) {
    removeEdge(ys, index);
}

std::optional<GridEdges::Line> GridEdges::lineNear(Point point, double tolerance) const {
    const bool verticalCandidates = withinSpan(ys, point.y, tolerance);
    const bool horizontalCandidates = withinSpan(xs, point.x, tolerance);
    const auto [vertical, verticalDistance] = nearestEdge(xs, point.x);
    const auto [horizontal, horizontalDistance] = nearestEdge(ys, point.y);
    const bool horizontalHit = horizontalCandidates && !ys.empty();
    if (verticalCandidates && !xs.empty() && verticalDistance <= tolerance) {
        if (horizontalHit && horizontalDistance < verticalDistance)
            return Horizontal{horizontal};
        return Vertical{vertical};
    }
    if (horizontalHit && horizontalDistance <= tolerance)
        return Horizontal{horizontal};
    return std::nullopt;
}

std::vector<double> edgesFromRanges(const std::vector<ClosedRange>& ranges) {
    std::vector<double> edges;
    if (ranges.empty())
        return edges;
    edges.push_back(ranges.front().lower);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        edges.push_back((ranges[i - 1].upper + ranges[i].lower) / 2);
    edges.push_back(ranges.back().upper);
    spreadEdges(edges);
    return edges;
}

std::pair<std::vector<double>, std::vector<double>>
edgesFromGridGeometry(const std::vector<ClosedRange>& columns,
                      const std::vector<ClosedRange>& rows) {
    return {edgesFromRanges(columns), edgesFromRanges(rows)};
}

std::optional<GridEdges> gridEdgesOfTable(const ExtractedTable& table) {
    if (table.geometry && !table.geometry->columns.empty() && !table.geometry->rows.empty()) {
        auto [xs, ys] = edgesFromGridGeometry(table.geometry->columns, table.geometry->rows);
        return GridEdges{std::move(xs), std::move(ys), table.geometry->skewRadians,
                         table.geometry->aspectRatio};
    }
    if (table.pages.size() != 1 || table.rowCount() < 1 || table.columnCount() < 1)
        return std::nullopt;
    return edgesOfFragmentExtent(table);
}

void to_json(Json& json, const GridEdges& edges) {
    json = Json::object();
    json::put(json, "xs", edges.xs);
    json::put(json, "ys", edges.ys);
    json::put(json, "skewRadians", edges.skewRadians);
    json::put(json, "aspectRatio", edges.aspectRatio);
}

void from_json(const Json& json, GridEdges& edges) {
    json::expectObject(json, "grid edges");
    edges.xs = json::required<std::vector<double>>(json, "xs");
    edges.ys = json::required<std::vector<double>>(json, "ys");
    edges.skewRadians = json::required<double>(json, "skewRadians");
    edges.aspectRatio = json::required<double>(json, "aspectRatio");
}

} // namespace vx
