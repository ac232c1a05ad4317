/*
 * Gathers what is needed to tell visible text from hidden text on a page: painted areas with their
 * luminance, strings shown in render mode 3, and money amounts that stand out from the paint under
 * them. Paths and rectangles collect until a paint operator turns them into background fills.
 * Strings collect into a run, and flushRun() tests that run against the fills painted so far, so a
 * run must be flushed before its colour or position changes. Reaching a limit sets a flag in the
 * result and the scan goes on.
 */
#include "ingest/PDFPageScanner.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include "ingest/ContentWalk.h"
#include "ingest/PageResources.h"
#include "platform/text/Text.h"

namespace vx::PDFPageScanner {

namespace {

using ingest::ContentOp;
using ingest::ContentWalk;
using ingest::Operands;
using pdf::AffineTransform;
using pdf::ContentOperand;
using pdf::Point;
using pdf::Rect;

// Text whose luminance differs from the paint under it by less than this is
// invisible.
constexpr double invisibleContrast = 0.08;
// Bounds on work: a path keeps at most this many points, a page this many
// pending rectangles, and a text run this many bytes.
constexpr int mostPathPoints = 100000;
constexpr int mostPendingRects = 10000;
constexpr std::size_t mostRunBytes = std::size_t{1} << 24;
// A path is a rectangle when its shorter side is at least smallestRectSide
// points, an open path ends within closedPathGap points of its start, and
// each corner has a point within closedPathGap (for a path of curves, within
// curvedCornerShare of its shorter side and at least curvedCornerReach).
// Reasons for the values not recorded.
constexpr int smallestRectSide = 2;
constexpr double closedPathGap = 1.5;
constexpr double curvedCornerShare = 0.35;
constexpr double curvedCornerReach = 16.0;
// A text adjustment of at least this many thousandths of an em parts words.
// Reason for the value not recorded.
constexpr int wordGapAdjustment = 200;
// U+00AD in UTF-8, the form in which readLatin1() returns the byte 0xAD.
const std::string softHyphen = "\xC2\xAD";

// What the scan keeps of the graphics state beyond what the walk shares.
struct PaintState {
    Color fillColor{0, 0, 0, true};
    int csComponents = 1;
    bool csIsSupported = true;
};

// The path being built, in page space: handle() transforms each point before it gets here. A paint
// operator or n replaces it with an empty one.
struct PathConstruction {
    int subpathCount = 0;
    std::vector<Point> points;
    bool isClosed = false;
    bool hasCurves = false;
    std::optional<Rect> bounds;
    std::optional<Point> firstPointOfSubpath;
    std::optional<Point> lastPointOfSubpath;

    void unite(Point p) {
        // The bounds take in every point, even those past mostPathPoints that the list no longer
        // keeps.
        bounds = bounds ? Rect::unionOf(*bounds, Rect::fromPoint(p)) : Rect::fromPoint(p);
        if (points.size() < mostPathPoints)
            points.push_back(p);
    }
    void moveTo(Point p) {
        ++subpathCount;
        firstPointOfSubpath = lastPointOfSubpath = p;
        unite(p);
    }
    void lineTo(Point p) {
        lastPointOfSubpath = p;
        unite(p);
    }
    // Control points count towards the bounds as well, so the bounds can reach beyond the curve
    // itself. The last point given must be the curve's end.
    void appendCurve(const std::vector<Point>& curve) {
        hasCurves = true;
        for (Point p : curve)
            unite(p);
        if (!curve.empty())
            lastPointOfSubpath = curve.back();
    }

    // Tells whether the path can stand for its bounding box as a background fill. It wants one
    // subpath that closes or nearly closes, and a point near each corner of the box.
    bool isRectangleLike() const {
        if (subpathCount != 1 || !bounds)
            return false;
        const Rect r = bounds->standardized();
        const double shorter = std::min(r.width, r.height);
        if (shorter < smallestRectSide)
            return false;
        if (!isClosed) {
            if (points.size() < 4 || !firstPointOfSubpath || !lastPointOfSubpath)
                return false;
            if (std::hypot(firstPointOfSubpath->x - lastPointOfSubpath->x,
                           firstPointOfSubpath->y - lastPointOfSubpath->y) > closedPathGap)
                return false;
        }
        const std::array<Point, 4> corners{Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()},
                                           Point{r.maxX(), r.maxY()}, Point{r.minX(), r.maxY()}};
        double reach = closedPathGap;
        if (hasCurves) {
            // Rounded corners leave no point on the corner itself, so the reach grows with the
            // shape: a shorter side of 100 allows 35 points, one of 20 allows the minimum of 16.
            reach = std::max(curvedCornerShare * shorter, curvedCornerReach);
        } else if (points.size() < 4 || points.size() > 6) {
            // Four to six points leave room for the corners and a repeated or closing point; a
            // longer straight outline is taken for another shape.
            return false;
        }
        // This turns away triangles: with points (0,0), (10,0), (0,10) and (0,0) again, the corner
        // (10,10) is 10 away from the nearest point, beyond the reach of 1.5.
        for (Point corner : corners) {
            bool near = false;
            for (Point p : points)
                if (std::hypot(p.x - corner.x, p.y - corner.y) <= reach) {
                    near = true;
                    break;
                }
            if (!near)
                return false;
        }
        return true;
    }
};

// Operators that end a text run because they can change its colour, place or mode. Tj and TJ are
// not among them, so an amount split as "12." and "50" over two strings on one line is still read
// as 12.50.
bool flushes(ContentOp op) {
    switch (op) {
    case ContentOp::q:
    case ContentOp::Q:
    case ContentOp::cm:
    case ContentOp::g:
    case ContentOp::rg:
    case ContentOp::k:
    case ContentOp::cs:
    case ContentOp::sc:
    case ContentOp::scn:
    case ContentOp::BT:
    case ContentOp::ET:
    case ContentOp::Tr:
    case ContentOp::Tm:
    case ContentOp::Td:
    case ContentOp::TD:
    case ContentOp::TStar:
    case ContentOp::quote:
    case ContentOp::doubleQuote:
        return true;
    default:
        return false;
    }
}

// Gives the number of components to pop for a colour and whether they can be turned into RGB.
// Nothing is returned for a malformed space; the constructor then leaves it out, and cs treats its
// name like an unknown one.
std::optional<ColorSpaceInfo> describeColorSpace(const pdf::PdfObject& value) {
    if (auto name = value.name()) {
        if (*name == "DeviceGray")
            return ColorSpaceInfo{1, true};
        if (*name == "DeviceRGB")
            return ColorSpaceInfo{3, true};
        if (*name == "DeviceCMYK")
            return ColorSpaceInfo{4, true};
        // A name that is no device space, such as Pattern, counts as one component of unknown
        // colour.
        return ColorSpaceInfo{1, false};
    }
    if (!value.isArray())
        return std::nullopt;
    auto first = value.at(0).name();
    if (!first)
        return std::nullopt;
    if (*first == "ICCBased") {
        // An ICC profile stream states its component count under N; 1, 3 and 4 are then read as
        // gray, RGB and CMYK.
        auto n = value.at(1).streamDictionary().get("N").integer();
        if (!n)
            return std::nullopt;
        const bool supported = *n == 1 || *n == 3 || *n == 4;
        // The clamp keeps the 64-bit count within what an int can hold.
        return ColorSpaceInfo{static_cast<int>(std::clamp<std::int64_t>(*n, -1000, 1000)),
                              supported};
    }
    if (*first == "CalGray" || *first == "DeviceGray")
        return ColorSpaceInfo{1, true};
    if (*first == "CalRGB" || *first == "Lab" || *first == "DeviceRGB")
        return ColorSpaceInfo{3, true};
    if (*first == "DeviceCMYK")
        return ColorSpaceInfo{4, true};
    if (*first == "DeviceN") {
        // DeviceN has one component for each colorant name. The count tells sc how many numbers to
        // pop, though the colour stays unknown.
        const auto names = value.at(1);
        return ColorSpaceInfo{names.isArray() ? names.count() : 1, false};
    }
    return ColorSpaceInfo{1, false};
}

class Scanner {
public:
    explicit Scanner(const pdf::PdfPage& page) {
        const pdf::PdfObject resources = ingest::pageResources(page);
        const pdf::PdfObject spaces = resources.get("ColorSpace");
        for (const auto& key : spaces.keys())
            if (auto info = describeColorSpace(spaces.get(key)))
                colorSpaces_[key] = *info;
        const pdf::PdfObject xobjects = resources.get("XObject");
        // Left unset when the page has no such dictionary; xobjectRegion() then falls back to the
        // unit square.
        if (xobjects.isDictionary())
            xobjectDict_ = xobjects;
    }

    void handle(ContentOp op, Operands& operands, const ContentWalk& walk) {
        // Comes before the switch because flushRun() compares the run with paint_, which must
        // still hold the colour the run was shown in. The walk may have moved on by now, which
        // does no harm: the run's point was stored when it began.
        if (flushes(op))
            flushRun();
        walk_ = &walk;
        switch (op) {
        case ContentOp::q:
            // saved_ grows and shrinks only when the walk reports that its own stack did, so the
            // two stay at the same depth. A q beyond the walk's cap saves nothing here and makes
            // the final result unreliable.
            if (walk.isStateSaved())
                saved_.push_back(paint_);
            else if (walk.hasSavedBeyondCap())
                hasExceededStackCap_ = true;
            break;
        case ContentOp::Q:
            if (walk.isStateRestored() && !saved_.empty()) {
                paint_ = saved_.back();
                saved_.pop_back();
            }
            break;
        case ContentOp::g:
            paint_.fillColor = grayColor(operands);
            break;
        case ContentOp::rg:
            paint_.fillColor = rgbColor(operands);
            break;
        case ContentOp::k:
            paint_.fillColor = cmykColor(operands);
            break;
        case ContentOp::cs:
            // Device names are tried before the page's own colour spaces. A name found in neither
            // becomes one unsupported component.
            if (auto space = operands.popName()) {
                if (*space == "DeviceGray")
                    setSpace({1, true});
                else if (*space == "DeviceRGB")
                    setSpace({3, true});
                else if (*space == "DeviceCMYK")
                    setSpace({4, true});
                else if (auto found = colorSpaces_.find(std::string(*space));
                         found != colorSpaces_.end())
                    setSpace(found->second);
                else
                    setSpace({1, false});
            }
            break;
        case ContentOp::sc:
        case ContentOp::scn: {
            const int n = paint_.csComponents;
            if (!paint_.csIsSupported) {
                // Takes the components off the operands, at most 64 of them however many the space
                // declares.
                for (int i = 0; i < n && i < 64; ++i)
                    operands.popNumber();
                // With an unknown colour, fills carry no luminance and text skips the contrast
                // test.
                paint_.fillColor = Color{0, 0, 0, false};
            } else if (n == 4) {
                paint_.fillColor = cmykColor(operands);
            } else if (n == 3) {
                paint_.fillColor = rgbColor(operands);
            } else if (n == 1) {
                paint_.fillColor = grayColor(operands);
            } else {
                paint_.fillColor = Color{0, 0, 0, false};
            }
            break;
        }
        case ContentOp::m:
            // Points are transformed as they arrive, since a later cm must not move the part of
            // the path already built.
            if (auto p = popPoint(operands))
                path_.moveTo(ctm().apply(*p));
            break;
        case ContentOp::l:
            if (auto p = popPoint(operands))
                path_.lineTo(ctm().apply(*p));
            break;
        case ContentOp::c:
        case ContentOp::v:
        case ContentOp::y: {
            // c has three points; v and y have two, and in each form the last is the end of the
            // curve.
            const std::size_t count = op == ContentOp::c ? 3 : 2;
            std::array<Point, 3> popped{};
            std::size_t got = 0;
            for (; got < count; ++got) {
                auto p = popPoint(operands);
                if (!p)
                    break;
                // The last point comes off the operands first, so the array is filled from its
                // end. If a point is missing, the whole curve is dropped.
                popped[count - 1 - got] = ctm().apply(*p);
            }
            if (got == count)
                path_.appendCurve(std::vector<Point>(
                    popped.begin(), popped.begin() + static_cast<std::ptrdiff_t>(count)));
            break;
        }
        case ContentOp::h:
            path_.isClosed = true;
            break;
        case ContentOp::re: {
            // Rectangles from re wait apart from path_ and need no shape test. Standardizing turns
            // a negative size around: under an identity matrix, 10 700 100 -20 becomes a rectangle
            // at 10, 680 that is 100 by 20.
            auto v = ingest::popNumbers<4>(operands);
            if (v && pendingRects_.size() < mostPendingRects)
                pendingRects_.push_back(
                    ctm().apply(Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}).standardized());
            break;
        }
        case ContentOp::f:
        case ContentOp::F:
        case ContentOp::B:
        case ContentOp::b:
            paintFill();
            break;
        case ContentOp::fStar:
        case ContentOp::BStar:
        case ContentOp::bStar:
        case ContentOp::n:
        case ContentOp::s:
        case ContentOp::S:
            // Even-odd fills, strokes and n end the path without adding a background fill, so the
            // next path starts empty.
            pendingRects_.clear();
            path_ = PathConstruction{};
            break;
        case ContentOp::Do:
            xobjectRegion(operands.popName());
            break;
        case ContentOp::sh:
            // A shading paints whatever the clip allows, and the scan tracks no clip, so a very
            // large square stands in for it. Its luminance is unknown, so a run that lies on it is
            // kept.
            addBackgroundFill(ctm().apply(Rect{0, 0, 10000, 10000}).standardized(), std::nullopt);
            break;
        case ContentOp::Tj:
            if (auto s = operands.popString())
                showString(*s);
            break;
        case ContentOp::TJ:
            if (const auto* a = operands.popArray())
                showArray(*a);
            break;
        case ContentOp::quote:
        case ContentOp::doubleQuote:
            // The walk has moved to the next line when the operands were whole.
            if (walk.isLineSet()) {
                currentRunPoint_ = textOrigin();
                // isLineSet() vouches for the string, which is why the result is used without a
                // test.
                showString(*operands.popString());
                flushRun();
            }
            break;
        default:
            break;
        }
    }

    PageScanResult finish() {
        // The stream may end without an operator that flushes, and the last run would be lost.
        flushRun();
        PageScanResult result;
        result.backgroundFills = std::move(backgroundFills_);
        result.mode3 = std::move(mode3_);
        result.isFillsUnreliable = isFillsUnreliable_;
        // Any one of the three causes is enough. Fills also have a flag of their own, for callers
        // that use nothing but the fills.
        result.isUnreliable = isFillsUnreliable_ || isTextStateUnreliable_ || hasExceededStackCap_;
        // Once the token list has hit its limit it is incomplete, so it is withheld rather than
        // handed out in part. The members are moved out, so this is to be called once.
        if (!isTextStateUnreliable_)
            result.contentStreamMoneyTokens = std::move(moneyTokens_);
        return result;
    }

private:
    static std::optional<Point> popPoint(Operands& operands) {
        if (auto p = ingest::popNumbers<2>(operands))
            return Point{(*p)[0], (*p)[1]};
        return std::nullopt;
    }
    // Missing operands give an unknown colour in this and the next two methods, so the previous
    // colour does not linger.
    static Color grayColor(Operands& operands) {
        if (auto v = operands.popNumber())
            return {*v, *v, *v, true};
        return {0, 0, 0, false};
    }
    static Color rgbColor(Operands& operands) {
        if (auto v = ingest::popNumbers<3>(operands))
            return {(*v)[0], (*v)[1], (*v)[2], true};
        return {0, 0, 0, false};
    }
    static Color cmykColor(Operands& operands) {
        if (auto v = ingest::popNumbers<4>(operands)) {
            const auto [c, m, y, k] = *v;
            // Black dims each channel after its ink is taken away: 0 1 1 0 gives pure red, and 0 1
            // 1 0.5 gives red at half strength.
            return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k), true};
        }
        return {0, 0, 0, false};
    }
    void setSpace(ColorSpaceInfo info) {
        paint_.csComponents = info.components;
        paint_.csIsSupported = info.isSupported;
    }
    const AffineTransform& ctm() const { return walk_->state().ctm; }
    bool isInvisibleMode() const { return walk_->state().text.renderMode == 3; }
    // The scan reads text runs, not glyphs: a run starts where its line does.
    Point textOrigin() const {
        const AffineTransform& line = walk_->lineMatrix();
        return ctm().apply(Point{line.tx, line.ty});
    }

    void addBackgroundFill(const Rect& rect, std::optional<double> lum) {
        // A fill that is left out could lie under any later text, so the flag also switches off
        // the contrast test in collectMoneyTokens().
        if (backgroundFills_.size() >= maxBackgroundFills) {
            isFillsUnreliable_ = true;
            return;
        }
        backgroundFills_.push_back({rect, lum});
    }

    // Adds the waiting rectangles and then the path, if it is rectangle-like, all with the current
    // fill colour. Order counts, because the newest fill over a point decides its background.
    // Sides under 2 points are too thin to serve as a background.
    void paintFill() {
        std::optional<double> lum;
        if (paint_.fillColor.isKnown)
            lum = luminance(paint_.fillColor.r, paint_.fillColor.g, paint_.fillColor.b);
        for (const Rect& r : pendingRects_)
            if (r.width >= 2 && r.height >= 2)
                addBackgroundFill(r, lum);
        if (path_.isRectangleLike())
            addBackgroundFill(path_.bounds->standardized(), lum);
        pendingRects_.clear();
        path_ = PathConstruction{};
    }

    // Records the area an XObject covers, with unknown luminance because its contents are not
    // examined here. A form covers its BBox; everything else, including a name that is not found,
    // is taken to cover the unit square.
    void xobjectRegion(const std::optional<std::string_view>& name) {
        if (name && xobjectDict_) {
            const pdf::PdfObject stream = xobjectDict_->get(*name);
            const pdf::PdfObject dictionary = stream.streamDictionary();
            const pdf::PdfObject bbox = dictionary.get("BBox");
            if (stream.isStream() && dictionary.get("Subtype").name() == "Form" && bbox.isArray() &&
                bbox.count() == 4) {
                std::array<std::optional<double>, 4> box;
                bool numbers = true;
                for (int i = 0; i < 4; ++i) {
                    box[static_cast<std::size_t>(i)] = bbox.at(i).number();
                    numbers = numbers && box[static_cast<std::size_t>(i)].has_value();
                }
                if (numbers) {
                    AffineTransform m;
                    const pdf::PdfObject matrix = dictionary.get("Matrix");
                    if (matrix.isArray() && matrix.count() == 6) {
                        std::array<double, 6> v{};
                        bool all = true;
                        for (int i = 0; i < 6; ++i) {
                            auto value = matrix.at(i).number();
                            all = all && value.has_value();
                            v[static_cast<std::size_t>(i)] = value.value_or(0);
                        }
                        // A matrix with an entry that is not a number is ignored as a whole, not
                        // used with zeros in it.
                        if (all)
                            m = {v[0], v[1], v[2], v[3], v[4], v[5]};
                    }
                    // BBox holds two corners, while Rect wants an origin and a size: 10 20 110 70
                    // becomes 100 by 50 at 10, 20. The form's matrix applies first, then the
                    // page's.
                    const Rect region = ctm()
                                            .apply(m.apply(Rect{*box[0], *box[1], *box[2] - *box[0],
                                                                *box[3] - *box[1]}))
                                            .standardized();
                    if (region.width >= 2 && region.height >= 2) {
                        addBackgroundFill(region, std::nullopt);
                        return;
                    }
                }
            }
        }
        // An image is drawn in the unit square, so the current matrix alone gives its size: 200 0
        // 0 100 50 600 makes it 200 by 100 at 50, 600. A form without a usable box also ends up
        // here.
        const Rect square = ctm().apply(Rect{0, 0, 1, 1}).standardized();
        if (square.width >= 2 && square.height >= 2)
            addBackgroundFill(square, std::nullopt);
    }

    // Later strings of a run keep the point of the first one, so the whole run is judged at a
    // single place.
    void beginRun() {
        if (currentRunBytes_.empty())
            currentRunPoint_ = textOrigin();
    }

    // Feeds the string to the current run and, in render mode 3, also records it as invisible
    // text. Both uses share the same origin, that of the line.
    void showString(std::string_view bytes) {
        const Point p = textOrigin();
        beginRun();
        if (isInvisibleMode())
            if (auto t = readTextString(bytes))
                mode3_.push_back({*t, p});
        if (!bytes.empty()) {
            appendRunBytes(bytes);
            if (isInvisibleMode()) {
                // readTextString() rejects a PDFDocEncoding string with the byte 0xAD, so without
                // this second reading, text with a soft hyphen would go unrecorded.
                std::string latin = readLatin1(bytes);
                if (latin.find(softHyphen) != std::string::npos)
                    mode3_.push_back({std::move(latin), p});
            }
        }
    }

    // Treats the strings of one TJ as a single text. A string that cannot be decoded adds nothing
    // to the joined text, but its bytes still go into the run.
    void showArray(const std::vector<ContentOperand>& elements) {
        const Point p = textOrigin();
        beginRun();
        std::string joined, joinedLatin;
        for (const auto& element : elements) {
            if (element.kind == ContentOperand::Kind::string) {
                if (auto t = readTextString(element.text))
                    joined += *t;
                if (!element.text.empty())
                    appendRunBytes(element.text);
                if (isInvisibleMode())
                    joinedLatin += readLatin1(element.text);
            } else if (element.isNumber()) {
                // The sign does not matter. An adjustment of -250 between "12" and "50" parts
                // them, while kerning of -20 leaves them joined. The space goes into the run, not
                // into the invisible text.
                if (std::fabs(element.number) >= wordGapAdjustment)
                    appendRunBytes(" ");
            }
        }
        if (isInvisibleMode()) {
            mode3_.push_back({joined, p});
            if (joinedLatin.find(softHyphen) != std::string::npos)
                mode3_.push_back({joinedLatin, p});
        }
    }

    void appendRunBytes(std::string_view bytes) {
        // A run longer than this cannot hold more tokens than the cap allows.
        if (currentRunBytes_.size() < mostRunBytes)
            currentRunBytes_ += bytes;
    }

    // Relies on paint_ still holding the run's colour. Clearing the bytes is what lets beginRun()
    // take a new point for the next string.
    void flushRun() {
        if (!currentRunBytes_.empty())
            collectMoneyTokens(currentRunBytes_, currentRunPoint_);
        currentRunBytes_.clear();
    }

    // Collects the money amounts of one run, unless the run blends into its background. All pieces
    // share the run's point and verdict.
    void collectMoneyTokens(const std::string& bytes, Point point) {
        // The test needs a known text colour and a complete list of fills. Without them the
        // amounts are kept, not judged hidden.
        if (!isFillsUnreliable_ && paint_.fillColor.isKnown) {
            const Color& c = paint_.fillColor;
            const double l = luminance(c.r, c.g, c.b);
            bool decided = false;
            // Fills are stored in painting order, so the search goes backwards and the first one
            // that contains the point is the one on top. Black text on a fill of luminance 0.05 is
            // dropped; a fill of unknown luminance settles the search in the text's favour.
            for (auto it = backgroundFills_.rbegin(); it != backgroundFills_.rend(); ++it) {
                if (!it->rect.contains(point))
                    continue;
                decided = true;
                if (it->luminance && std::fabs(l - *it->luminance) < invisibleContrast)
                    return;
                break;
            }
            // With no fill below, the page counts as white, luminance 1. White text is dropped,
            // while gray 0.9 differs by 0.1 and is kept.
            if (!decided && std::fabs(l - 1) < invisibleContrast)
                return;
        }
        // When the list is full, a further run that passes the contrast test marks the tokens
        // unreliable without being read, since it might hold another amount.
        if (moneyTokens_.size() >= maxMoneyTokens) {
            isTextStateUnreliable_ = true;
            return;
        }
        // Latin-1 gives a character for every byte, so digits and separators come through even
        // where readTextString() would give up.
        const std::string latin = readLatin1(bytes);
        for (std::string_view piece : text::splitWhitespace(latin)) {
            if (moneyTokens_.size() >= maxMoneyTokens) {
                isTextStateUnreliable_ = true;
                return;
            }
            std::string value(piece);
            bool trailingSoftHyphen = false;
            // The soft hyphen takes two bytes, so two are cut at a time. 12.50 followed by one
            // becomes 12.50, and the flag remembers that it was there.
            while (value.size() >= 2 && value.compare(value.size() - 2, 2, softHyphen) == 0) {
                trailingSoftHyphen = true;
                value.resize(value.size() - 2);
            }
            while (!value.empty() && value.back() == '-')
                value.pop_back();
            // What remains lies inside the piece or stood before a plain hyphen. Such a piece is
            // skipped, not joined up.
            if (value.find(softHyphen) != std::string::npos)
                continue;
            // Every money token has a decimal mark; most words have none and skip the regex.
            if (value.find_first_of(".,") != std::string::npos &&
                moneyTokenPattern().matches(value))
                moneyTokens_.push_back({value, trailingSoftHyphen, point});
        }
    }

    const ContentWalk* walk_ = nullptr;
    PaintState paint_;
    std::vector<PaintState> saved_;
    bool isFillsUnreliable_ = false;
    bool hasExceededStackCap_ = false;
    bool isTextStateUnreliable_ = false;
    // Page-space rectangles from re that no paint operator has used yet.
    std::vector<Rect> pendingRects_;
    PathConstruction path_;
    // Kept in painting order, which the backward search in collectMoneyTokens() depends on.
    std::vector<BackgroundFill> backgroundFills_;
    std::vector<InvisibleRun> mode3_;
    std::vector<ContentStreamMoneyToken> moneyTokens_;
    std::string currentRunBytes_;
    // Has meaning only while currentRunBytes_ is not empty.
    Point currentRunPoint_;
    std::unordered_map<std::string, ColorSpaceInfo> colorSpaces_;
    std::optional<pdf::PdfObject> xobjectDict_;
};

// PDFDocEncoding where it differs from ISO Latin-1; 0 marks an undefined code.
char32_t pdfDocCode(unsigned char byte) {
    static constexpr std::array<char32_t, 8> low{0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static constexpr std::array<char32_t, 32> high{
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0};
    if (byte >= 0x18 && byte <= 0x1F)
        return low[byte - 0x18u];
    if (byte >= 0x80 && byte <= 0x9F)
        return high[byte - 0x80u];
    if (byte == 0xA0)
        return 0x20AC;
    // 0xAD has no meaning in this encoding, so a string with a soft hyphen byte counts as
    // undecodable.
    if (byte == 0x7F || byte == 0xAD)
        return 0;
    // Byte 0 also comes back as 0 and is therefore treated as undefined by readTextString().
    return byte;
}

} // namespace

// The weights add up to 1, so a gray of value v has luminance v and white has 1, the value the
// contrast test assumes for a bare page.
double luminance(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// Digits must come in groups and end in exactly two decimals: 12.50, $1,234.56 and 12,50 match,
// while 1234.56 and 12.5 do not. The pattern is built once, on first use.
const text::Regex& moneyTokenPattern() {
    static const text::Regex pattern("^[\\p{Sc}$£€₹₨¥]?\\s*\\d{1,3}(?:[,. ]\\d{3})*[.,]\\d{2}$");
    return pattern;
}

// Decodes a PDF text string to UTF-8: big-endian UTF-16 when it starts with the bytes FE FF,
// otherwise PDFDocEncoding. One undecodable unit makes the whole result nothing, so callers never
// see part of a string.
std::optional<std::string> readTextString(std::string_view bytes) {
    std::string out;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
        std::u32string scalars;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char32_t unit = static_cast<char32_t>((static_cast<unsigned char>(bytes[i]) << 8) |
                                                  static_cast<unsigned char>(bytes[i + 1]));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                const char32_t low =
                    static_cast<char32_t>((static_cast<unsigned char>(bytes[i + 2]) << 8) |
                                          static_cast<unsigned char>(bytes[i + 3]));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // Joins a surrogate pair and steps over its second half: D83D DE00 becomes
                    // U+1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // A surrogate still here has no partner and cannot be written as valid UTF-8.
            if (unit >= 0xD800 && unit <= 0xDFFF)
                return std::nullopt;
            text::appendUtf8(out, unit);
        }
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        return out;
    }
    for (char byte : bytes) {
        const char32_t c = pdfDocCode(static_cast<unsigned char>(byte));
        if (c == 0)
            return std::nullopt;
        text::appendUtf8(out, c);
    }
    return out;
}

// Cannot fail, since each byte is itself a code point. Bytes from 0x80 up take two bytes in the
// result.
std::string readLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes)
        text::appendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

struct VisibilityScan::Impl {
    Scanner scanner;
};

VisibilityScan::VisibilityScan(const pdf::PdfPage& page)
    : impl_(std::make_unique<Impl>(Impl{Scanner(page)})) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
VisibilityScan::~VisibilityScan() = default;

void VisibilityScan::handle(ContentOp op, Operands operands, const ContentWalk& walk) {
    impl_->scanner.handle(op, operands, walk);
}

PageScanResult VisibilityScan::finish() {
    return impl_->scanner.finish();
}

PageScanResult scanPageVisibility(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    try {
        VisibilityScan scan(page);
        // A failed walk gives an empty result; after any other outcome, what was gathered is
        // returned.
        if (ContentWalk::walkOne(page, scan) == ContentWalk::Outcome::failed)
            return {};
        return scan.finish();
    } catch (...) {
        // Covers the constructor too, which reads the page's resources before the walk begins.
        return {};
    }
}

} // namespace vx::PDFPageScanner
