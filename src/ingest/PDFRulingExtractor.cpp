#include "ingest/PDFRulingExtractor.h"

#include <cmath>
#include <unordered_map>

#include "ingest/ContentOperands.h"

namespace vx::PDFRulingExtractor {

namespace {

using pdf::AffineTransform;
using pdf::OperandStack;
using pdf::Point;
using pdf::Rect;

using Segment = std::pair<Point, Point>;

// In points: a ruling is at least shortestRuling long, drawn as a rectangle at
// most thickestRulingRect thick or as a line whose ends lie within levelLine
// of level. Reasons for the values not recorded.
constexpr int shortestRuling = 4;
constexpr double thickestRulingRect = 2.5;
constexpr double levelLine = 0.6;

struct State {
    AffineTransform ctm;
    std::vector<AffineTransform> stack;
    int excessDepth = 0;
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

void handle(State& s, std::string_view op, OperandStack& operands) {
    if (op == "q") {
        if (s.stack.size() < ingest::maxSavedStates)
            s.stack.push_back(s.ctm);
        else
            ++s.excessDepth;
    } else if (op == "Q") {
        if (s.excessDepth > 0) {
            --s.excessDepth;
        } else if (!s.stack.empty()) {
            s.ctm = s.stack.back();
            s.stack.pop_back();
        }
    } else if (op == "cm") {
        if (auto v = ingest::popNumbers<6>(operands); v && s.excessDepth == 0)
            s.ctm = AffineTransform::concat({(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]},
                                            s.ctm);
    } else if (op == "m") {
        if (auto v = ingest::popNumbers<2>(operands))
            s.current = s.subpathStart = s.ctm.apply(Point{(*v)[0], (*v)[1]});
    } else if (op == "l") {
        if (auto v = ingest::popNumbers<2>(operands)) {
            const Point p = s.ctm.apply(Point{(*v)[0], (*v)[1]});
            s.addSegment(s.current, p);
            s.current = p;
        }
    } else if (op == "h") {
        s.addSegment(s.current, s.subpathStart);
        s.current = s.subpathStart;
    } else if (op == "re") {
        if (auto v = ingest::popNumbers<4>(operands))
            s.addRect(s.ctm.apply(Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}).standardized());
    } else if (op == "S" || op == "s") {
        s.strokeRulings();
    } else if (op == "f" || op == "F" || op == "f*") {
        s.fillRulings();
    } else if (op == "B" || op == "B*" || op == "b" || op == "b*") {
        auto segments = s.segments;
        auto rects = s.rects;
        s.fillRulings();
        s.segments = std::move(segments);
        s.rects = std::move(rects);
        s.strokeRulings();
    } else if (op == "n") {
        s.segments.clear();
        s.rects.clear();
    }
}

} // namespace

std::vector<RulingLine> extractRulings(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    State state;
    try {
        page.document->scanContents(page.index, [&](std::string_view op, OperandStack& operands) {
            handle(state, op, operands);
        });
    } catch (...) {
    }
    const Rect box = page.document->mediaBox(page.index);
    const double x0 = box.x, y0 = box.y, w = box.width, h = box.height;
    if (!(w > 0) || !(h > 0))
        return {};
    std::vector<RulingLine> lines;
    for (const auto& [a, b] : state.out) {
        const double dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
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

} // namespace vx::PDFRulingExtractor
