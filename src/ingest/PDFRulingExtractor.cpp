/*
 * Collects the straight lines a page paints, in two stages. While the content is walked, path
 * operators gather segments and rectangles in page space, and a painting operator turns them into
 * candidate lines and empties the path. Once the walk is over, finishing keeps the candidates that
 * are level or upright and long enough, and scales them to fractions of the media box.
 */
#include "ingest/PDFRulingExtractor.h"

#include <cmath>

namespace vx::PDFRulingExtractor {

namespace {

using ingest::ContentOp;
using ingest::ContentWalk;
using ingest::Operands;
using pdf::AffineTransform;
using pdf::Point;
using pdf::Rect;

using Segment = std::pair<Point, Point>;

// In points: a ruling is at least shortestRuling long, drawn as a rectangle at
// most thickestRulingRect thick or as a line whose ends lie within levelLine
// of level. Reasons for the values not recorded.
constexpr int shortestRuling = 4;
constexpr double thickestRulingRect = 2.5;
constexpr double levelLine = 0.6;

// segments and rects hold the path not yet painted, out the lines painted so far. All are in page
// space, and each stops growing at maxSegments, further entries being dropped silently.
struct State {
    Point current;
    Point subpathStart;
    std::vector<Segment> segments;
    std::vector<Rect> rects;
    std::vector<Segment> out;

    void addSegment(Point a, Point b) {
        if (segments.size() < maxSegments)
            segments.emplace_back(a, b);
    }
    void addRect(const Rect& r) {
        if (rects.size() < maxSegments)
            rects.push_back(r);
    }
    void strokeRulings() {
        if (out.size() < maxSegments) {
            const std::size_t take = std::min(segments.size(), maxSegments - out.size());
            out.insert(out.end(), segments.begin(),
                       segments.begin() + static_cast<std::ptrdiff_t>(take));
        }
        for (const Rect& r : rects) {
            // A rectangle adds four sides or none: at 9996 entries they still fit the limit of
            // 10000, at 9997 they would not.
            if (out.size() > maxSegments - 4)
                break;
            out.emplace_back(Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()});
            out.emplace_back(Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()});
            out.emplace_back(Point{r.minX(), r.minY()}, Point{r.minX(), r.maxY()});
            out.emplace_back(Point{r.maxX(), r.minY()}, Point{r.maxX(), r.maxY()});
        }
        segments.clear();
        rects.clear();
    }
    // A thin filled rectangle stands for one line along its middle: 200 wide and 1 high at y 100
    // becomes a line at y 100.5. Segments add nothing to a fill and are cleared with the path.
    void fillRulings() {
        for (const Rect& r : rects) {
            const double shorter = std::min(r.width, r.height);
            const double longer = std::max(r.width, r.height);
            if (!(shorter <= thickestRulingRect && longer >= shortestRuling))
                continue;
            if (out.size() >= maxSegments)
                break;
            if (r.width >= r.height)
                out.emplace_back(Point{r.minX(), r.midY()}, Point{r.maxX(), r.midY()});
            else
                out.emplace_back(Point{r.midX(), r.minY()}, Point{r.midX(), r.maxY()});
        }
        segments.clear();
        rects.clear();
    }
};

void handle(State& s, ContentOp op, Operands& operands, const AffineTransform& ctm) {
    switch (op) {
    case ContentOp::m:
        // The matrix is applied as each point arrives, so a later change of matrix leaves the
        // stored path where it was. If the operands can't be read, the operator is skipped and the
        // current point stays.
        if (auto v = ingest::popNumbers<2>(operands))
            s.current = s.subpathStart = ctm.apply(Point{(*v)[0], (*v)[1]});
        break;
    case ContentOp::l:
        if (auto v = ingest::popNumbers<2>(operands)) {
            const Point p = ctm.apply(Point{(*v)[0], (*v)[1]});
            s.addSegment(s.current, p);
            s.current = p;
        }
        break;
    case ContentOp::h:
        s.addSegment(s.current, s.subpathStart);
        s.current = s.subpathStart;
        break;
    case ContentOp::re:
        if (auto v = ingest::popNumbers<4>(operands))
            s.addRect(ctm.apply(Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}).standardized());
        break;
    case ContentOp::S:
    case ContentOp::s:
        s.strokeRulings();
        break;
    case ContentOp::f:
    case ContentOp::F:
    case ContentOp::fStar:
        s.fillRulings();
        break;
    case ContentOp::B:
    case ContentOp::BStar:
    case ContentOp::b:
    case ContentOp::bStar: {
        // Filling empties the path, so copies are kept for the stroke that follows. A thin bar
        // thus gives its middle line as well as its four sides; sides under 4 points are dropped
        // in finish.
        auto segments = s.segments;
        auto rects = s.rects;
        s.fillRulings();
        s.segments = std::move(segments);
        s.rects = std::move(rects);
        s.strokeRulings();
        break;
    }
    case ContentOp::n:
        // The path ends unpainted, as after setting a clip, so it must leave no lines and not leak
        // into the next path.
        s.segments.clear();
        s.rects.clear();
        break;
    default:
        break;
    }
}

} // namespace

struct RulingScan::Impl {
    State state;
};

RulingScan::RulingScan()
    : impl_(std::make_unique<Impl>()) {}

RulingScan::~RulingScan() = default;

void RulingScan::handle(ContentOp op, Operands operands, const ContentWalk& walk) {
    // The qualified name is needed, since a plain handle here would find the member function
    // instead of the free one.
    vx::PDFRulingExtractor::handle(impl_->state, op, operands, walk.state().ctm);
}

// Reads the gathered lines without consuming them. The page must be the one that was walked, as
// its media box sets the scale; a box without positive sides gives no rulings.
std::vector<RulingLine> RulingScan::finish(const pdf::PdfPage& page) const {
    const Rect box = page.document->mediaBox(page.index);
    const double x0 = box.x, y0 = box.y, w = box.width, h = box.height;
    if (!(w > 0) || !(h > 0))
        return {};
    std::vector<RulingLine> lines;
    for (const auto& [a, b] : impl_->state.out) {
        const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
        // Small tilts are averaged out: ends at y 700 and 700.4 give 700.2, which on an 800-high
        // box starting at 0 becomes 1 - 0.87525 = 0.12475. Slanted lines fit neither case and are
        // dropped.
        if (dy < levelLine && dx >= shortestRuling)
            lines.push_back(makeRulingLine(RulingLine::Axis::horizontal,
                                           1 - ((a.y + b.y) / 2 - y0) / h, (a.x - x0) / w,
                                           (b.x - x0) / w));
        else if (dx < levelLine && dy >= shortestRuling)
            lines.push_back(makeRulingLine(RulingLine::Axis::vertical, ((a.x + b.x) / 2 - x0) / w,
                                           1 - (a.y - y0) / h, 1 - (b.y - y0) / h));
    }
    return lines;
}

std::vector<RulingLine> extractRulings(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    RulingScan scan;
    ContentWalk::walkOne(page, scan);
    return scan.finish(page);
}

} // namespace vx::PDFRulingExtractor
