#include "ingest/PDFVectorInk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "ingest/PageResources.h"

namespace vx::PDFVectorInk {

namespace {

using ingest::ContentOp;
using ingest::ContentWalk;
using ingest::Operands;
using pdf::AffineTransform;
using pdf::Point;
using pdf::Rect;

// Thrown inside the scan when the page paints what the model does not hold.
struct InkUnknown {};

// The scan reads a pixel as ink below this grey level of a white page.
constexpr double inkThreshold = 204;
// Paint lighter than this grey level is no paint at all (white).
constexpr double whiteLevel = 254.5;
// Bounds on work: the overlap tests of light paint over ink, the rectangles
// whose overlaps are tested, and the entries of a dash pattern.
constexpr int mostOverlapTests = 20'000'000;
constexpr int mostOverlapRectangles = 1000;
constexpr int mostDashes = 64;
// Dashes a page's strokes are cut into, one by one, before its dashed segments
// are only bounded instead: a dashed rule across a page takes a few hundred.
constexpr double mostDashSteps = 1'000'000;
// A segment is horizontal or vertical when it departs from the axis by less
// than this (device pixels). Reason for the value not recorded.
constexpr double axisSlack = 0.01;
// Paint less opaque than this is not modelled.
constexpr double opaque = 0.999;

enum class InkClass { dark, uncertain, bounded, tinted, none };

// The class of paint of `kind` known only by a box it lies within: any of the
// box may be ink when the paint would be.
InkClass withinBounds(InkClass kind) {
    return kind == InkClass::dark || kind == InkClass::uncertain ? InkClass::bounded : kind;
}

// A grey level (0...255) as the scan sees it; `margin` around the threshold
// stays uncertain, wider for colours whose conversion is only approximated.
InkClass classOfGrey(double grey, double margin) {
    if (grey < inkThreshold - margin)
        return InkClass::dark;
    if (grey < inkThreshold + margin || (margin > 0 && grey == inkThreshold + margin))
        return InkClass::uncertain;
    return grey < whiteLevel ? InkClass::tinted : InkClass::none;
}

// A colour component as the drawing's byte: 16.16 fixed point, rounded.
double unitByte(double v) {
    const auto fixed = static_cast<std::int64_t>(std::clamp(v, 0.0, 1.0) * 65536);
    return static_cast<double>(((fixed << 8) - fixed + 0x8000) >> 16);
}

// The scan's grey level of a drawn red, green and blue, as its fixed-point
// conversion rounds it.
double greyOfBytes(double red, double green, double blue) {
    const auto level = static_cast<std::int64_t>(red) * 4899 +
                       static_cast<std::int64_t>(green) * 9617 +
                       static_cast<std::int64_t>(blue) * 1868;
    return static_cast<double>((level + 8192) >> 14);
}

struct Colour {
    int components = 1; // 1 gray, 3 RGB, 4 CMYK
    bool approximate = false;
    // The first `count` hold the colour: a colour is set with every graphics
    // state saved, and held in place it costs no allocation.
    std::array<double, 4> values{};
    std::size_t count = 1;

    // A space's starting colour: black, in as many components as it has.
    void startBlack(int spaceComponents) {
        components = spaceComponents;
        count = static_cast<std::size_t>(spaceComponents);
        values = {0, 0, 0, spaceComponents == 4 ? 1.0 : 0.0};
    }

    InkClass inkClass() const {
        double grey = 0;
        // Device grey and RGB convert exactly; other spaces only roughly.
        double margin = approximate ? 14 : 0;
        if (components == 1 && count == 1) {
            grey = unitByte(values[0]);
        } else if (components == 3 && count == 3) {
            grey = greyOfBytes(unitByte(values[0]), unitByte(values[1]), unitByte(values[2]));
        } else if (components == 4 && count == 4) {
            const double k = values[3];
            const auto channel = [k](double c) { return unitByte((1 - c) * (1 - k)); };
            grey = greyOfBytes(channel(values[0]), channel(values[1]), channel(values[2]));
            margin = 20;
        } else {
            throw InkUnknown{};
        }
        return classOfGrey(grey, margin);
    }
};

struct GraphicsState {
    double lineWidth = 1;
    int cap = 0;
    std::vector<double> dashes;
    double dashPhase = 0;
    Colour stroke;
    Colour fill;
    std::optional<Rect> clip; // device points; none: the whole page
};

// A vertex of a subpath in user and device space; `curved` marks a vertex
// reached by a curve, whose control points and ends lie in `controls`.
struct Vertex {
    Point user;
    Point device;
    bool curved = false;
    Rect controls;
};

struct Subpath {
    std::vector<Vertex> vertices;
    bool closed = false;
    bool curved = false;
    Rect bounds; // device points, control points included
};

// Twice the signed area the subpath's vertices enclose in device space.
double signedArea(const Subpath& subpath) {
    double area = 0;
    const auto& v = subpath.vertices;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Point a = v[i].device, b = v[(i + 1) % v.size()].device;
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

Rect boundsOf(Point a, Point b) {
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
}

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
    const double y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
    if (!(x1 > x0) || !(y1 > y0))
        return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The subpath as an axis-aligned rectangle in device space, when it is one.
std::optional<Rect> rectangleOf(const Subpath& subpath) {
    if (subpath.curved)
        return std::nullopt;
    std::vector<Point> points;
    for (const Vertex& v : subpath.vertices)
        if (points.empty() || !(points.back() == v.device))
            points.push_back(v.device);
    if (points.size() == 5 && points.front() == points.back())
        points.pop_back();
    if (points.size() != 4)
        return std::nullopt;
    // Points this close (device pixels) are the same.
    constexpr double same = 0.01;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point a = points[i], b = points[(i + 1) % 4];
        if (std::fabs(a.x - b.x) > same && std::fabs(a.y - b.y) > same)
            return std::nullopt;
    }
    Rect box = boundsOf(points[0], points[2]);
    for (const Point& p : points)
        box = Rect::unionOf(box, Rect::fromPoint(p));
    // Each corner lies on the bounding box's corners.
    for (const Point& p : points)
        if ((std::fabs(p.x - box.minX()) > same && std::fabs(p.x - box.maxX()) > same) ||
            (std::fabs(p.y - box.minY()) > same && std::fabs(p.y - box.maxY()) > same))
            return std::nullopt;
    return box;
}

class InkScanner {
public:
    InkScanner(const pdf::PdfPage& page, double pixelsPerPoint)
        : pixelsPerPoint_(pixelsPerPoint)
        , resources_(ingest::pageResources(page)) {}

    void handle(ContentOp op, Operands& operands, const ContentWalk& walk);
    // Boxes in device points.
    struct Boxes {
        std::vector<Rect> dark;
        std::vector<Rect> uncertain;
        std::vector<Rect> bounded;
        std::vector<Rect> tinted;
        std::vector<Rect> hidden;
    };
    const Boxes& boxes() const { return ink_; }

private:
    void add(InkClass kind, const Rect& box);
    void fillPath(bool evenOdd);
    void strokePath();
    void strokeSubpath(const Subpath& subpath, InkClass kind);
    void paint(bool fill, bool stroke, bool close, bool evenOdd = false);
    void applyClip();
    void setDash(const std::vector<pdf::ContentOperand>& array, double phase);
    void setColourSpace(Colour& colour, std::string_view name);
    void setColour(Colour& colour, Operands& operands);
    void applyExtGState(std::string_view name);

    const AffineTransform& ctm() const { return walk_->state().ctm; }

    double pixelsPerPoint_;
    pdf::PdfObject resources_;
    const ContentWalk* walk_ = nullptr;
    GraphicsState state_;
    std::vector<GraphicsState> saved_;
    std::vector<Subpath> path_;
    Point current_;
    bool clipPending_ = false;
    std::size_t pathVertices_ = 0; // of the path being built
    std::size_t overlapTests_ = 0;
    double dashStepsLeft_ = mostDashSteps;
    Boxes ink_;
};

void InkScanner::add(InkClass kind, const Rect& box) {
    std::optional<Rect> clipped = box.standardized();
    if (state_.clip)
        clipped = intersection(*clipped, *state_.clip);
    if (!clipped)
        return;
    if (kind == InkClass::tinted || kind == InkClass::none) {
        // Light paint over ink hides it, which the boxes cannot hold: what
        // shows where they meet is left to a drawing.
        std::vector<Rect> hidden;
        for (const auto* inked : {&ink_.dark, &ink_.uncertain, &ink_.bounded})
            for (const Rect& earlier : *inked) {
                if (++overlapTests_ > mostOverlapTests)
                    throw InkUnknown{};
                if (const auto meeting = intersection(earlier, *clipped))
                    hidden.push_back(*meeting);
            }
        if (ink_.hidden.size() + hidden.size() >= maxBoxes)
            throw InkUnknown{};
        ink_.hidden.insert(ink_.hidden.end(), hidden.begin(), hidden.end());
        if (kind == InkClass::none)
            return;
    }
    auto& into = kind == InkClass::dark        ? ink_.dark
                 : kind == InkClass::uncertain ? ink_.uncertain
                 : kind == InkClass::bounded   ? ink_.bounded
                                               : ink_.tinted;
    if (ink_.dark.size() + ink_.uncertain.size() + ink_.bounded.size() + ink_.tinted.size() >=
        maxBoxes)
        throw InkUnknown{};
    into.push_back(*clipped);
}

void InkScanner::fillPath(bool evenOdd) {
    const InkClass kind = state_.fill.inkClass();
    std::vector<Rect> rectangles;
    std::vector<Rect> others;
    bool clockwise = false, anticlockwise = false;
    for (const Subpath& subpath : path_) {
        if (subpath.vertices.size() < 2)
            continue;
        if (auto box = rectangleOf(subpath)) {
            rectangles.push_back(*box);
            (signedArea(subpath) < 0 ? clockwise : anticlockwise) = true;
        } else {
            others.push_back(subpath.bounds);
        }
    }
    // Overlapping rectangles of one fill cut holes under the even-odd rule,
    // or when they turn both ways (a frame): only their bounds are known.
    // Turning one way under the nonzero rule, they paint their union.
    bool overlap = false;
    if (evenOdd || (clockwise && anticlockwise)) {
        overlap = rectangles.size() > mostOverlapRectangles;
        for (std::size_t i = 0; i < rectangles.size() && !overlap; ++i)
            for (std::size_t j = i + 1; j < rectangles.size() && !overlap; ++j)
                overlap = intersection(rectangles[i], rectangles[j]).has_value();
    }
    const InkClass bounded = withinBounds(kind);
    for (const Rect& box : rectangles)
        add(overlap ? bounded : kind, box);
    for (const Rect& box : others)
        add(bounded, box);
}

void InkScanner::strokeSubpath(const Subpath& subpath, InkClass kind) {
    const AffineTransform& m = ctm();
    // Half the pen's extent across a horizontal and a vertical stroke, at
    // least half a pixel: thinner strokes are drawn one pixel wide.
    const double minimum = 0.5 / pixelsPerPoint_;
    const double acrossHorizontal = std::max(state_.lineWidth / 2 * std::hypot(m.b, m.d), minimum);
    const double acrossVertical = std::max(state_.lineWidth / 2 * std::hypot(m.a, m.c), minimum);
    const double capExtension = state_.cap == 0 ? 0 : 1;
    std::vector<Vertex> vertices = subpath.vertices;
    if (subpath.closed && vertices.size() > 1 &&
        !(vertices.back().device == vertices.front().device))
        vertices.push_back(vertices.front());
    if (vertices.size() == 1 && state_.cap != 0) {
        // A lone point draws a dot with round or square caps.
        add(kind,
            Rect{vertices[0].device.x - acrossVertical, vertices[0].device.y - acrossHorizontal,
                 2 * acrossVertical, 2 * acrossHorizontal});
        return;
    }
    // The dash pattern runs on along the subpath.
    double dashTotal = 0;
    for (double d : state_.dashes)
        dashTotal += d;
    const bool dashed = !state_.dashes.empty() && dashTotal > 0;
    std::size_t dashIndex = 0;
    double dashLeft = 0;
    bool on = true;
    if (dashed) {
        double phase = std::fmod(std::max(state_.dashPhase, 0.0), dashTotal);
        while (phase > 0 && phase >= state_.dashes[dashIndex]) {
            phase -= state_.dashes[dashIndex];
            dashIndex = (dashIndex + 1) % state_.dashes.size();
            on = !on;
        }
        dashLeft = state_.dashes[dashIndex] - phase;
    }
    const std::size_t segments = vertices.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vertex& a = vertices[i];
        const Vertex& b = vertices[i + 1];
        const double dx = b.device.x - a.device.x, dy = b.device.y - a.device.y;
        const bool horizontal = std::fabs(dy) < axisSlack;
        const bool vertical = std::fabs(dx) < axisSlack;
        const double halfAcross = horizontal ? acrossHorizontal : acrossVertical;
        const double halfAlong = horizontal ? acrossVertical : acrossHorizontal;
        if (b.curved || (!horizontal && !vertical)) {
            // Only bounded: a curve within its control points, a slanted line
            // within its ends, each grown by the pen.
            const Rect bounds = b.curved ? b.controls : boundsOf(a.device, b.device);
            add(withinBounds(kind), bounds.grownBy(std::max(acrossHorizontal, acrossVertical)));
            continue;
        }
        const double length = std::hypot(b.user.x - a.user.x, b.user.y - a.user.y);
        // Ends met by another segment of the subpath get the join's square
        // corner; open ends get the cap.
        const bool joinedBefore = i > 0 || (subpath.closed && segments > 1);
        const bool joinedAfter = i + 1 < segments || (subpath.closed && segments > 1);
        const auto piece = [&](double from, double to, bool startsAtVertex, bool endsAtVertex) {
            const double t0 = length > 0 ? from / length : 0;
            const double t1 = length > 0 ? to / length : 0;
            Point p{a.device.x + dx * t0, a.device.y + dy * t0};
            Point q{a.device.x + dx * t1, a.device.y + dy * t1};
            const double before = (startsAtVertex && joinedBefore) ? 1 : capExtension;
            const double after = (endsAtVertex && joinedAfter) ? 1 : capExtension;
            if (to <= from && before == 0 && after == 0)
                return;
            if (horizontal) {
                const double sign = q.x >= p.x ? 1 : -1;
                p.x -= sign * before * halfAlong;
                q.x += sign * after * halfAlong;
                add(kind, Rect{std::min(p.x, q.x), p.y - halfAcross, std::fabs(q.x - p.x),
                               2 * halfAcross});
            } else {
                const double sign = q.y >= p.y ? 1 : -1;
                p.y -= sign * before * halfAlong;
                q.y += sign * after * halfAlong;
                add(kind, Rect{p.x - halfAcross, std::min(p.y, q.y), 2 * halfAcross,
                               std::fabs(q.y - p.y)});
            }
        };
        if (!dashed) {
            piece(0, length, true, true);
            continue;
        }
        // Walks the pattern along `along` of the segment, drawing its dashes
        // when asked to.
        const auto walkDashes = [&](double along, bool draw) {
            double at = 0;
            while (at < along) {
                const double step = std::min(dashLeft, along - at);
                if (on && draw)
                    piece(at, at + step, at == 0, at + step >= along);
                at += step;
                dashLeft -= step;
                if (dashLeft <= 0) {
                    dashIndex = (dashIndex + 1) % state_.dashes.size();
                    dashLeft = state_.dashes[dashIndex];
                    on = !on;
                }
            }
        };
        const double steps = (length / dashTotal + 1) * static_cast<double>(state_.dashes.size());
        if (steps <= dashStepsLeft_) {
            dashStepsLeft_ -= steps;
            walkDashes(length, true);
            continue;
        }
        // Too many dashes to cut one by one: the segment's ink lies within its
        // ends, grown by the pen, and so does every later dashed segment's on
        // the page. Whole turns of the pattern leave it where it was, so the
        // next segment goes on from the rest.
        dashStepsLeft_ = 0;
        add(withinBounds(kind),
            boundsOf(a.device, b.device).grownBy(std::max(acrossHorizontal, acrossVertical)));
        walkDashes(std::isfinite(length) ? std::fmod(length, dashTotal) : 0, false);
    }
}

void InkScanner::strokePath() {
    const InkClass kind = state_.stroke.inkClass();
    for (const Subpath& subpath : path_)
        if (!subpath.vertices.empty())
            strokeSubpath(subpath, kind);
}

void InkScanner::applyClip() {
    if (!clipPending_)
        return;
    clipPending_ = false;
    std::vector<const Subpath*> parts;
    for (const Subpath& subpath : path_)
        if (subpath.vertices.size() > 1)
            parts.push_back(&subpath);
    if (parts.size() != 1)
        throw InkUnknown{};
    const auto box = rectangleOf(*parts.front());
    if (!box)
        throw InkUnknown{};
    state_.clip = state_.clip ? intersection(*state_.clip, *box) : std::optional<Rect>(*box);
    if (!state_.clip)
        state_.clip = Rect{0, 0, 0, 0}; // nothing shows through an empty clip
}

void InkScanner::paint(bool fill, bool stroke, bool close, bool evenOdd) {
    if (close && !path_.empty())
        path_.back().closed = true;
    if (fill)
        fillPath(evenOdd);
    if (stroke)
        strokePath();
    applyClip();
    path_.clear();
    pathVertices_ = 0;
}

void InkScanner::setDash(const std::vector<pdf::ContentOperand>& array, double phase) {
    std::vector<double> dashes;
    for (const auto& element : array) {
        if (!element.isNumber() || !std::isfinite(element.number) || element.number < 0)
            throw InkUnknown{};
        dashes.push_back(element.number);
    }
    if (dashes.size() > mostDashes)
        throw InkUnknown{};
    if (dashes.size() % 2 == 1) {
        const auto copy = dashes;
        dashes.insert(dashes.end(), copy.begin(), copy.end());
    }
    double total = 0;
    for (double d : dashes)
        total += d;
    state_.dashes = total > 0 ? dashes : std::vector<double>{};
    state_.dashPhase = std::isfinite(phase) ? phase : 0;
}

void InkScanner::setColourSpace(Colour& colour, std::string_view name) {
    colour.approximate = false;
    if (name == "DeviceGray" || name == "G") {
        colour.startBlack(1);
        return;
    }
    if (name == "DeviceRGB" || name == "RGB") {
        colour.startBlack(3);
        return;
    }
    if (name == "DeviceCMYK" || name == "CMYK") {
        colour.startBlack(4);
        return;
    }
    const pdf::PdfObject space = resources_.get("ColorSpace").get(name);
    const auto family = space.isArray() ? space.at(0).name() : space.name();
    int components = 0;
    if (family == "ICCBased")
        components =
            static_cast<int>(space.at(1).streamDictionary().get("N").integer().value_or(0));
    else if (family == "CalRGB")
        components = 3;
    else if (family == "CalGray")
        components = 1;
    else if (family == "DeviceGray" || family == "DeviceRGB" || family == "DeviceCMYK")
        return setColourSpace(colour, *family);
    if (components != 1 && components != 3 && components != 4)
        throw InkUnknown{};
    colour.startBlack(components);
    colour.approximate = true;
}

void InkScanner::setColour(Colour& colour, Operands& operands) {
    const auto all = operands.remaining();
    if (!all.empty() && all.back().kind == pdf::ContentOperand::Kind::name)
        throw InkUnknown{}; // a pattern
    for (const auto& operand : all)
        if (!operand.isNumber())
            throw InkUnknown{};
    if (all.size() != static_cast<std::size_t>(colour.components))
        throw InkUnknown{};
    colour.count = 0;
    for (const auto& operand : all)
        colour.values[colour.count++] = operand.number;
    operands.clear();
}

void InkScanner::applyExtGState(std::string_view name) {
    const pdf::PdfObject parameters = resources_.get("ExtGState").get(name);
    if (!parameters.isDictionary())
        return;
    for (const std::string& key : parameters.keys()) {
        const pdf::PdfObject value = parameters.get(key);
        if (key == "LW") {
            state_.lineWidth = value.number().value_or(state_.lineWidth);
        } else if (key == "LC") {
            state_.cap = static_cast<int>(value.integer().value_or(state_.cap));
        } else if (key == "D") {
            std::vector<pdf::ContentOperand> array;
            const pdf::PdfObject dashes = value.at(0);
            for (int i = 0; i < dashes.count(); ++i)
                array.push_back(
                    {pdf::ContentOperand::Kind::real, dashes.at(i).number().value_or(-1), {}, {}});
            setDash(array, value.at(1).number().value_or(0));
        } else if (key == "CA" || key == "ca") {
            if (value.number().value_or(1) < opaque)
                throw InkUnknown{};
        } else if (key == "SMask") {
            if (value.name() != "None")
                throw InkUnknown{};
        } else if (key == "BM") {
            const auto mode = value.isArray() ? value.at(0).name() : value.name();
            if (mode != "Normal" && mode != "Compatible")
                throw InkUnknown{};
        } else if (key != "Type" && key != "LJ" && key != "ML" && key != "RI" && key != "OP" &&
                   key != "op" && key != "OPM" && key != "SA" && key != "FL" && key != "SM" &&
                   key != "AIS" && key != "TK") {
            throw InkUnknown{};
        }
    }
}

void InkScanner::handle(ContentOp op, Operands& operands, const ContentWalk& walk) {
    walk_ = &walk;
    GraphicsState& s = state_;
    const auto startSubpath = [this](Point user) {
        const Point device = ctm().apply(user);
        if (++pathVertices_ > maxBoxes * 4)
            throw InkUnknown{};
        path_.push_back({{{user, device, false, Rect::fromPoint(device)}},
                         false,
                         false,
                         Rect::fromPoint(device)});
        current_ = user;
    };
    const auto lineTo = [this, &startSubpath](Point user, bool curved, const Rect& controls) {
        if (path_.empty() || path_.back().closed)
            startSubpath(current_);
        const Point device = ctm().apply(user);
        if (++pathVertices_ > maxBoxes * 4)
            throw InkUnknown{};
        Subpath& subpath = path_.back();
        subpath.vertices.push_back({user, device, curved, controls});
        subpath.curved = subpath.curved || curved;
        subpath.bounds =
            Rect::unionOf(Rect::unionOf(subpath.bounds, Rect::fromPoint(device)), controls);
        current_ = user;
    };
    if (op == ContentOp::q) {
        if (!walk.isStateSaved())
            throw InkUnknown{};
        saved_.push_back(s);
    } else if (op == ContentOp::Q) {
        if (walk.isStateRestored() && !saved_.empty()) {
            state_ = std::move(saved_.back());
            saved_.pop_back();
        }
    } else if (op == ContentOp::cm) {
        if (walk.isMatrixMalformed())
            throw InkUnknown{};
    } else if (op == ContentOp::w) {
        if (const auto v = operands.popNumber())
            s.lineWidth = std::fabs(*v);
    } else if (op == ContentOp::J) {
        if (const auto v = operands.popNumber())
            s.cap = static_cast<int>(*v);
    } else if (op == ContentOp::d) {
        const auto phase = operands.popNumber();
        const auto array = operands.popArray();
        if (!phase || !array)
            throw InkUnknown{};
        setDash(*array, *phase);
    } else if (op == ContentOp::gs) {
        if (const auto name = operands.popName())
            applyExtGState(*name);
    } else if (op == ContentOp::g || op == ContentOp::G) {
        Colour& colour = op == ContentOp::g ? s.fill : s.stroke;
        setColourSpace(colour, "DeviceGray");
        setColour(colour, operands);
    } else if (op == ContentOp::rg || op == ContentOp::RG) {
        Colour& colour = op == ContentOp::rg ? s.fill : s.stroke;
        setColourSpace(colour, "DeviceRGB");
        setColour(colour, operands);
    } else if (op == ContentOp::k || op == ContentOp::K) {
        Colour& colour = op == ContentOp::k ? s.fill : s.stroke;
        setColourSpace(colour, "DeviceCMYK");
        setColour(colour, operands);
    } else if (op == ContentOp::cs || op == ContentOp::CS) {
        const auto name = operands.popName();
        if (!name)
            throw InkUnknown{};
        setColourSpace(op == ContentOp::cs ? s.fill : s.stroke, *name);
    } else if (op == ContentOp::sc || op == ContentOp::scn || op == ContentOp::SC ||
               op == ContentOp::SCN) {
        setColour(op == ContentOp::sc || op == ContentOp::scn ? s.fill : s.stroke, operands);
    } else if (op == ContentOp::m) {
        if (const auto v = ingest::popNumbers<2>(operands))
            startSubpath({(*v)[0], (*v)[1]});
    } else if (op == ContentOp::l) {
        if (const auto v = ingest::popNumbers<2>(operands)) {
            const Point user{(*v)[0], (*v)[1]};
            lineTo(user, false, Rect::fromPoint(ctm().apply(user)));
        }
    } else if (op == ContentOp::c || op == ContentOp::v || op == ContentOp::y) {
        Rect controls = Rect::fromPoint(ctm().apply(current_));
        Point end;
        if (op == ContentOp::c) {
            const auto v = ingest::popNumbers<6>(operands);
            if (!v)
                throw InkUnknown{};
            controls =
                Rect::unionOf(controls, Rect::fromPoint(ctm().apply(Point{(*v)[0], (*v)[1]})));
            controls =
                Rect::unionOf(controls, Rect::fromPoint(ctm().apply(Point{(*v)[2], (*v)[3]})));
            end = {(*v)[4], (*v)[5]};
        } else {
            const auto v = ingest::popNumbers<4>(operands);
            if (!v)
                throw InkUnknown{};
            controls =
                Rect::unionOf(controls, Rect::fromPoint(ctm().apply(Point{(*v)[0], (*v)[1]})));
            end = {(*v)[2], (*v)[3]};
        }
        controls = Rect::unionOf(controls, Rect::fromPoint(ctm().apply(end)));
        lineTo(end, true, controls);
    } else if (op == ContentOp::h) {
        if (!path_.empty()) {
            path_.back().closed = true;
            current_ = path_.back().vertices.front().user;
        }
    } else if (op == ContentOp::re) {
        if (const auto v = ingest::popNumbers<4>(operands)) {
            const double x = (*v)[0], y = (*v)[1], w = (*v)[2], h = (*v)[3];
            startSubpath({x, y});
            for (const Point p : {Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}})
                lineTo(p, false, Rect::fromPoint(ctm().apply(p)));
            path_.back().closed = true;
            current_ = {x, y};
        }
    } else if (op == ContentOp::S) {
        paint(false, true, false);
    } else if (op == ContentOp::s) {
        paint(false, true, true);
    } else if (op == ContentOp::f || op == ContentOp::F || op == ContentOp::fStar) {
        paint(true, false, true, op == ContentOp::fStar);
    } else if (op == ContentOp::B || op == ContentOp::BStar) {
        paint(true, true, false, op == ContentOp::BStar);
    } else if (op == ContentOp::b || op == ContentOp::bStar) {
        paint(true, true, true, op == ContentOp::bStar);
    } else if (op == ContentOp::n) {
        paint(false, false, false);
    } else if (op == ContentOp::W || op == ContentOp::WStar) {
        clipPending_ = true;
    } else if (op == ContentOp::Tr) {
        if (operands.popNumber().value_or(0) >= 4)
            throw InkUnknown{}; // text added to the clip
    } else if (op == ContentOp::Do || op == ContentOp::BI || op == ContentOp::sh ||
               op == ContentOp::d0 || op == ContentOp::d1) {
        throw InkUnknown{};
    } else if (op == ContentOp::BDC) {
        // Content of an optional layer may be hidden.
        operands.drop();
        if (operands.popName() == "OC")
            throw InkUnknown{};
    }
}

} // namespace

struct InkScan::Impl {
    InkScanner scanner;
    Rect media;
};

InkScan::InkScan(const pdf::PdfPage& page, double pixelsPerPoint)
    : impl_(std::make_unique<Impl>(Impl{InkScanner(page, pixelsPerPoint),
                                        page.document->mediaBox(page.index).standardized()})) {}

InkScan::~InkScan() = default;

bool InkScan::isModelled(const pdf::PdfPage& page, double pixelsPerPoint) {
    if (!page.document || page.document->pageDictionary(page.index).isNull() ||
        !(pixelsPerPoint > 0) || page.document->rotation(page.index) % 360 != 0)
        return false;
    const Rect media = page.document->mediaBox(page.index).standardized();
    return media.width > 0 && media.height > 0;
}

void InkScan::handle(ContentOp op, Operands operands, const ContentWalk& walk) {
    impl_->scanner.handle(op, operands, walk);
}

std::optional<Ink> InkScan::finish(ContentWalk::Outcome outcome) const {
    if (outcome != ContentWalk::Outcome::complete)
        return std::nullopt;
    const Rect& media = impl_->media;
    const auto toPage = [&media](const std::vector<Rect>& boxes) {
        std::vector<BoundingBox> fractions;
        fractions.reserve(boxes.size());
        for (const Rect& box : boxes) {
            const double x0 = (box.minX() - media.x) / media.width;
            const double x1 = (box.maxX() - media.x) / media.width;
            const double top = 1 - (box.maxY() - media.y) / media.height;
            const double bottom = 1 - (box.minY() - media.y) / media.height;
            fractions.push_back({x0, top, x1 - x0, bottom - top});
        }
        return fractions;
    };
    const auto& boxes = impl_->scanner.boxes();
    return Ink{toPage(boxes.dark), toPage(boxes.uncertain), toPage(boxes.bounded),
               toPage(boxes.tinted), toPage(boxes.hidden)};
}

std::optional<Ink> extractVectorInk(const pdf::PdfPage& page, double pixelsPerPoint) {
    if (!InkScan::isModelled(page, pixelsPerPoint))
        return std::nullopt;
    try {
        InkScan scan(page, pixelsPerPoint);
        return scan.finish(ContentWalk::walkOne(page, scan));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace vx::PDFVectorInk
