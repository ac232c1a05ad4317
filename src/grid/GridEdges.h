#pragma once

// The movable column and row lines of a table under review. The lines are
// straight and axis-parallel in the grid frame: the page turned back by
// skewRadians about its centre (0.5, 0.5), x scaled by aspectRatio during the
// turn. Angles of at most 0.002 radians count as no skew, and the grid frame is
// then the page frame.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Table.h"

namespace vx {

struct GridEdges {
    // Column c lies between xs[c] and xs[c+1]; strictly increasing.
    std::vector<double> xs;
    // Row r lies between ys[r] and ys[r+1]; strictly increasing.
    std::vector<double> ys;
    double skewRadians = 0;
    double aspectRatio = 1; // page width over page height

    // Neighbouring edges stay this far apart under the edit operations.
    static constexpr double minimumEdgeGap = 0.004;

    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // One edge: a column edge (index into xs) or a row edge (index into ys).
    struct Vertical {
        int index = 0;
        friend bool operator==(const Vertical&, const Vertical&) = default;
    };
    struct Horizontal {
        int index = 0;
        friend bool operator==(const Horizontal&, const Horizontal&) = default;
    };
    using Line = std::variant<Vertical, Horizontal>;

    // 0 for fewer than two edges.
    int columnCount() const;
    int rowCount() const;

    // The axis-parallel page box around cell (row, column); the indexes must lie
    // inside the grid.
    BoundingBox cellBox(int row, int column) const;
    // An edge's end points on the page; the index must be valid.
    std::pair<Point, Point> columnLine(int index) const;
    std::pair<Point, Point> rowLine(int index) const;

    Point pageToGrid(Point point) const;
    Point gridToPage(Point point) const;

    GridGeometry gridGeometry() const;

    // Edits keep the edges increasing, at least minimumEdgeGap apart and inside
    // 0...1; a request that cannot be met is ignored.
    void moveColumnEdge(int index, double x);
    void moveRowEdge(int index, double y);
    // The new edge's index, or nothing when it would come too close to another.
    std::optional<int> insertColumnEdge(double x);
    std::optional<int> insertRowEdge(double y);
    // Only inner edges can go: the outer ones bound the table.
    void removeColumnEdge(int index);
    void removeRowEdge(int index);

    // The edge within `tolerance` of a grid-frame point; a column edge wins a tie.
    std::optional<Line> lineNear(Point point, double tolerance) const;

    friend bool operator==(const GridEdges&, const GridEdges&) = default;
};

// Edges between consecutive ranges (the midpoint of each gap), spread so that
// every edge lies at least 0.0001 above the one before.
std::vector<double> edgesFromRanges(const std::vector<ClosedRange>& ranges);
// (xs, ys) of a grid geometry's column and row ranges.
std::pair<std::vector<double>, std::vector<double>>
edgesFromGridGeometry(const std::vector<ClosedRange>& columns,
                      const std::vector<ClosedRange>& rows);
// The table's own grid geometry, else the extent of its fragments for a
// one-page table; nothing when a column or row holds no fragment.
std::optional<GridEdges> gridEdgesOfTable(const ExtractedTable& table);

void to_json(Json& json, const GridEdges& edges);
void from_json(const Json& json, GridEdges& edges);

} // namespace vx

template <> struct std::hash<vx::GridEdges> {
    std::size_t operator()(const vx::GridEdges& edges) const noexcept {
        return vx::Hasher()
            .add(edges.xs)
            .add(edges.ys)
            .add(edges.skewRadians)
            .add(edges.aspectRatio)
            .value();
    }
};
