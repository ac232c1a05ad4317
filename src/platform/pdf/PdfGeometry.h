#pragma once

// Points, rectangles and affine transforms in PDF page space (points, y growing
// upward), with the conventions PDF readers share: a transform (a b c d tx ty)
// maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).

#include <algorithm>
#include <cmath>

namespace vx::pdf {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return (minX() + maxX()) * 0.5; }
    double midY() const { return (minY() + maxY()) * 0.5; }
    // Non-negative width and height, the origin moved to the lower-left corner.
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    // The minimum edges belong to the rectangle, the maximum edges do not.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    Rect grownBy(double d) const {
        const Rect s = standardized();
        return {s.x - d, s.y - d, s.width + 2 * d, s.height + 2 * d};
    }
    bool isEmpty() const { return !(std::fabs(width) > 0) || !(std::fabs(height) > 0); }
    static Rect fromPoint(Point p) { return {p.x, p.y, 0, 0}; }
    static Rect unionOf(const Rect& a, const Rect& b) {
        const double x0 = std::min(a.minX(), b.minX());
        const double y0 = std::min(a.minY(), b.minY());
        return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the mapped rectangle.
    Rect apply(const Rect& r) const {
        const Rect s = r.standardized();
        const Point p1 = apply(Point{s.x, s.y});
        Rect out = Rect::fromPoint(p1);
        out = Rect::unionOf(out, Rect::fromPoint(apply(Point{s.x + s.width, s.y})));
        out = Rect::unionOf(out, Rect::fromPoint(apply(Point{s.x, s.y + s.height})));
        out = Rect::unionOf(out, Rect::fromPoint(apply(Point{s.x + s.width, s.y + s.height})));
        return out;
    }
    // `first` then `second`: the product that applies `first` before `second`.
    static AffineTransform concat(const AffineTransform& first, const AffineTransform& second) {
        return {first.a * second.a + first.b * second.c,
                first.a * second.b + first.b * second.d,
                first.c * second.a + first.d * second.c,
                first.c * second.b + first.d * second.d,
                first.tx * second.a + first.ty * second.c + second.tx,
                first.tx * second.b + first.ty * second.d + second.ty};
    }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace vx::pdf
