#include "ingest/PDFPageScanner.h"

#include <array>
#include <cmath>
#include <unordered_map>

#include "ingest/ContentOperands.h"
#include "ingest/PageResources.h"
#include "platform/text/Text.h"

namespace vx::PDFPageScanner {

namespace {

using pdf::AffineTransform;
using pdf::ContentOperand;
using pdf::OperandStack;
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
const std::string softHyphen = "\xC2\xAD";

struct GState {
    AffineTransform ctm;
    int tr = 0;
    Color fillColor{0, 0, 0, true};
    ingest::TextMatrices text;
    double leading = 0;
    int csComponents = 1;
    bool csIsSupported = true;
};

struct PathConstruction {
    int subpathCount = 0;
    std::vector<Point> points;
    bool isClosed = false;
    bool hasCurves = false;
    std::optional<Rect> bounds;
    std::optional<Point> firstPointOfSubpath;
    std::optional<Point> lastPointOfSubpath;

    void unite(Point p) {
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
    void appendCurve(const std::vector<Point>& curve) {
        hasCurves = true;
        for (Point p : curve)
            unite(p);
        if (!curve.empty())
            lastPointOfSubpath = curve.back();
    }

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
            reach = std::max(curvedCornerShare * shorter, curvedCornerReach);
        } else if (points.size() < 4 || points.size() > 6) {
            return false;
        }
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

enum class Op {
    q,
    Q,
    cm,
    g,
    rg,
    k,
    cs,
    sc,
    m,
    l,
    c,
    vy,
    h,
    re,
    fill,
    discard,
    Do,
    sh,
    BT,
    ET,
    Tr,
    Tm,
    Td,
    TD,
    TL,
    Tstar,
    Tj,
    TJ,
    quote,
    doubleQuote
};

const std::unordered_map<std::string_view, Op>& operatorTable() {
    static const std::unordered_map<std::string_view, Op> table = {
        {"q", Op::q},        {"Q", Op::Q},        {"cm", Op::cm},      {"g", Op::g},
        {"rg", Op::rg},      {"k", Op::k},        {"cs", Op::cs},      {"sc", Op::sc},
        {"scn", Op::sc},     {"m", Op::m},        {"l", Op::l},        {"c", Op::c},
        {"v", Op::vy},       {"y", Op::vy},       {"h", Op::h},        {"re", Op::re},
        {"f", Op::fill},     {"F", Op::fill},     {"B", Op::fill},     {"b", Op::fill},
        {"f*", Op::discard}, {"B*", Op::discard}, {"b*", Op::discard}, {"n", Op::discard},
        {"s", Op::discard},  {"S", Op::discard},  {"Do", Op::Do},      {"sh", Op::sh},
        {"BT", Op::BT},      {"ET", Op::ET},      {"Tr", Op::Tr},      {"Tm", Op::Tm},
        {"Td", Op::Td},      {"TD", Op::TD},      {"TL", Op::TL},      {"T*", Op::Tstar},
        {"Tj", Op::Tj},      {"TJ", Op::TJ},      {"'", Op::quote},    {"\"", Op::doubleQuote},
    };
    return table;
}

bool flushes(Op op) {
    switch (op) {
    case Op::q:
    case Op::Q:
    case Op::cm:
    case Op::g:
    case Op::rg:
    case Op::k:
    case Op::cs:
    case Op::sc:
    case Op::BT:
    case Op::ET:
    case Op::Tr:
    case Op::Tm:
    case Op::Td:
    case Op::TD:
    case Op::Tstar:
    case Op::quote:
    case Op::doubleQuote:
        return true;
    default:
        return false;
    }
}

std::optional<ColorSpaceInfo> describeColorSpace(const pdf::PdfObject& value) {
    if (auto name = value.name()) {
        if (*name == "DeviceGray")
            return ColorSpaceInfo{1, true};
        if (*name == "DeviceRGB")
            return ColorSpaceInfo{3, true};
        if (*name == "DeviceCMYK")
            return ColorSpaceInfo{4, true};
        return ColorSpaceInfo{1, false};
    }
    if (!value.isArray())
        return std::nullopt;
    auto first = value.at(0).name();
    if (!first)
        return std::nullopt;
    if (*first == "ICCBased") {
        auto n = value.at(1).streamDictionary().get("N").integer();
        if (!n)
            return std::nullopt;
        const bool supported = *n == 1 || *n == 3 || *n == 4;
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
        if (xobjects.isDictionary())
            xobjectDict_ = xobjects;
    }

    void handle(std::string_view name, OperandStack& operands) {
        const auto& table = operatorTable();
        const auto it = table.find(name);
        if (it == table.end())
            return;
        const Op op = it->second;
        if (flushes(op))
            flushRun();
        switch (op) {
        case Op::q:
            if (stack_.size() >= ingest::maxSavedStates) {
                hasExceededStackCap_ = true;
                ++excessDepth_;
            } else {
                stack_.push_back(current_);
            }
            break;
        case Op::Q:
            if (excessDepth_ > 0) {
                --excessDepth_;
            } else if (!stack_.empty()) {
                current_ = stack_.back();
                stack_.pop_back();
            }
            break;
        case Op::cm: {
            const AffineTransform m = ingest::popMatrixOrZeros(operands);
            if (excessDepth_ == 0)
                current_.ctm = AffineTransform::concat(m, current_.ctm);
            break;
        }
        case Op::g:
            current_.fillColor = grayColor(operands);
            break;
        case Op::rg:
            current_.fillColor = rgbColor(operands);
            break;
        case Op::k:
            current_.fillColor = cmykColor(operands);
            break;
        case Op::cs:
            if (auto space = operands.popName()) {
                if (*space == "DeviceGray")
                    setSpace({1, true});
                else if (*space == "DeviceRGB")
                    setSpace({3, true});
                else if (*space == "DeviceCMYK")
                    setSpace({4, true});
                else if (auto found = colorSpaces_.find(*space); found != colorSpaces_.end())
                    setSpace(found->second);
                else
                    setSpace({1, false});
            }
            break;
        case Op::sc: {
            const int n = current_.csComponents;
            if (!current_.csIsSupported) {
                for (int i = 0; i < n && i < 64; ++i)
                    operands.popNumber();
                current_.fillColor = Color{0, 0, 0, false};
            } else if (n == 4) {
                current_.fillColor = cmykColor(operands);
            } else if (n == 3) {
                current_.fillColor = rgbColor(operands);
            } else if (n == 1) {
                current_.fillColor = grayColor(operands);
            } else {
                current_.fillColor = Color{0, 0, 0, false};
            }
            break;
        }
        case Op::m:
            if (auto p = popPoint(operands))
                path_.moveTo(current_.ctm.apply(*p));
            break;
        case Op::l:
            if (auto p = popPoint(operands))
                path_.lineTo(current_.ctm.apply(*p));
            break;
        case Op::c:
        case Op::vy: {
            const std::size_t count = op == Op::c ? 3 : 2;
            std::array<Point, 3> popped{};
            std::size_t got = 0;
            for (; got < count; ++got) {
                auto p = popPoint(operands);
                if (!p)
                    break;
                popped[count - 1 - got] = current_.ctm.apply(*p);
            }
            if (got == count)
                path_.appendCurve(std::vector<Point>(
                    popped.begin(), popped.begin() + static_cast<std::ptrdiff_t>(count)));
            break;
        }
        case Op::h:
            path_.isClosed = true;
            break;
        case Op::re: {
            auto v = ingest::popNumbers<4>(operands);
            if (v && pendingRects_.size() < mostPendingRects)
                pendingRects_.push_back(
                    current_.ctm.apply(Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}).standardized());
            break;
        }
        case Op::fill:
            paintFill();
            break;
        case Op::discard:
            pendingRects_.clear();
            path_ = PathConstruction{};
            break;
        case Op::Do:
            xobjectRegion(operands.popName());
            break;
        case Op::sh:
            addBackgroundFill(current_.ctm.apply(Rect{0, 0, 10000, 10000}).standardized(),
                              std::nullopt);
            break;
        case Op::BT:
            current_.text.set(AffineTransform{});
            break;
        case Op::ET:
            break;
        case Op::Tr:
            if (auto mode = operands.popInteger())
                current_.tr = static_cast<int>(std::clamp(*mode, -1e6, 1e6));
            break;
        case Op::Tm:
            current_.text.set(ingest::popMatrixOrZeros(operands));
            break;
        case Op::Td:
        case Op::TD: {
            if (auto t = ingest::popNumbers<2>(operands)) {
                const auto [tx, ty] = *t;
                if (op == Op::TD)
                    current_.leading = -ty;
                current_.text.moveLine(tx, ty);
            }
            break;
        }
        case Op::TL:
            if (auto v = operands.popNumber())
                current_.leading = *v;
            break;
        case Op::Tstar:
            nextLine();
            break;
        case Op::Tj:
            if (auto s = operands.popString())
                showString(*s);
            break;
        case Op::TJ:
            if (auto a = operands.popArray())
                showArray(*a);
            break;
        case Op::quote:
        case Op::doubleQuote: {
            auto s = operands.popString();
            if (op == Op::doubleQuote && s) {
                auto ac = operands.popNumber();
                auto aw = ac ? operands.popNumber() : std::nullopt;
                if (!aw)
                    s.reset();
            }
            if (s) {
                nextLine();
                currentRunPoint_ = textOrigin();
                showString(*s);
                flushRun();
            }
            break;
        }
        }
    }

    PageScanResult finish() {
        flushRun();
        PageScanResult result;
        result.backgroundFills = std::move(backgroundFills_);
        result.mode3 = std::move(mode3_);
        result.isFillsUnreliable = isFillsUnreliable_;
        result.isUnreliable = isFillsUnreliable_ || isTextStateUnreliable_ || hasExceededStackCap_;
        if (!isTextStateUnreliable_)
            result.contentStreamMoneyTokens = std::move(moneyTokens_);
        return result;
    }

private:
    static std::optional<Point> popPoint(OperandStack& operands) {
        if (auto p = ingest::popNumbers<2>(operands))
            return Point{(*p)[0], (*p)[1]};
        return std::nullopt;
    }
    static Color grayColor(OperandStack& operands) {
        if (auto v = operands.popNumber())
            return {*v, *v, *v, true};
        return {0, 0, 0, false};
    }
    static Color rgbColor(OperandStack& operands) {
        if (auto v = ingest::popNumbers<3>(operands))
            return {(*v)[0], (*v)[1], (*v)[2], true};
        return {0, 0, 0, false};
    }
    static Color cmykColor(OperandStack& operands) {
        if (auto v = ingest::popNumbers<4>(operands)) {
            const auto [c, m, y, k] = *v;
            return {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k), true};
        }
        return {0, 0, 0, false};
    }
    void setSpace(ColorSpaceInfo info) {
        current_.csComponents = info.components;
        current_.csIsSupported = info.isSupported;
    }
    void nextLine() { current_.text.nextLine(current_.leading); }
    Point textOrigin() const {
        return current_.ctm.apply(Point{current_.text.tm.tx, current_.text.tm.ty});
    }

    void addBackgroundFill(const Rect& rect, std::optional<double> lum) {
        if (backgroundFills_.size() >= maxBackgroundFills) {
            isFillsUnreliable_ = true;
            return;
        }
        backgroundFills_.push_back({rect, lum});
    }

    void paintFill() {
        std::optional<double> lum;
        if (current_.fillColor.isKnown)
            lum = luminance(current_.fillColor.r, current_.fillColor.g, current_.fillColor.b);
        for (const Rect& r : pendingRects_)
            if (r.width >= 2 && r.height >= 2)
                addBackgroundFill(r, lum);
        if (path_.isRectangleLike())
            addBackgroundFill(path_.bounds->standardized(), lum);
        pendingRects_.clear();
        path_ = PathConstruction{};
    }

    void xobjectRegion(const std::optional<std::string>& name) {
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
                        if (all)
                            m = {v[0], v[1], v[2], v[3], v[4], v[5]};
                    }
                    const Rect region = current_.ctm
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
        const Rect square = current_.ctm.apply(Rect{0, 0, 1, 1}).standardized();
        if (square.width >= 2 && square.height >= 2)
            addBackgroundFill(square, std::nullopt);
    }

    void beginRun() {
        if (currentRunBytes_.empty())
            currentRunPoint_ = textOrigin();
    }

    void showString(const std::string& bytes) {
        const Point p = textOrigin();
        beginRun();
        if (current_.tr == 3)
            if (auto t = readTextString(bytes))
                mode3_.push_back({*t, p});
        if (!bytes.empty()) {
            appendRunBytes(bytes);
            if (current_.tr == 3) {
                std::string latin = readLatin1(bytes);
                if (latin.find(softHyphen) != std::string::npos)
                    mode3_.push_back({std::move(latin), p});
            }
        }
    }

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
                if (current_.tr == 3)
                    joinedLatin += readLatin1(element.text);
            } else if (element.isNumber()) {
                if (std::fabs(element.number) >= wordGapAdjustment)
                    appendRunBytes(" ");
            }
        }
        if (current_.tr == 3) {
            mode3_.push_back({joined, p});
            if (joinedLatin.find(softHyphen) != std::string::npos)
                mode3_.push_back({joinedLatin, p});
        }
    }

    void appendRunBytes(const std::string& bytes) {
        // A run longer than this cannot hold more tokens than the cap allows.
        if (currentRunBytes_.size() < mostRunBytes)
            currentRunBytes_ += bytes;
    }

    void flushRun() {
        if (!currentRunBytes_.empty())
            collectMoneyTokens(currentRunBytes_, currentRunPoint_);
        currentRunBytes_.clear();
    }

    void collectMoneyTokens(const std::string& bytes, Point point) {
        if (!isFillsUnreliable_ && current_.fillColor.isKnown) {
            const Color& c = current_.fillColor;
            const double l = luminance(c.r, c.g, c.b);
            bool decided = false;
            for (auto it = backgroundFills_.rbegin(); it != backgroundFills_.rend(); ++it) {
                if (!it->rect.contains(point))
                    continue;
                decided = true;
                if (it->luminance && std::fabs(l - *it->luminance) < invisibleContrast)
                    return;
                break;
            }
            if (!decided && std::fabs(l - 1) < invisibleContrast)
                return;
        }
        if (moneyTokens_.size() >= maxMoneyTokens) {
            isTextStateUnreliable_ = true;
            return;
        }
        const std::string latin = readLatin1(bytes);
        for (std::string_view piece : text::splitWhitespace(latin)) {
            if (moneyTokens_.size() >= maxMoneyTokens) {
                isTextStateUnreliable_ = true;
                return;
            }
            std::string value(piece);
            bool trailingSoftHyphen = false;
            while (value.size() >= 2 && value.compare(value.size() - 2, 2, softHyphen) == 0) {
                trailingSoftHyphen = true;
                value.resize(value.size() - 2);
            }
            while (!value.empty() && value.back() == '-')
                value.pop_back();
            if (value.find(softHyphen) != std::string::npos)
                continue;
            // Every money token has a decimal mark; most words have none and skip the regex.
            if (value.find_first_of(".,") != std::string::npos &&
                moneyTokenPattern().matches(value))
                moneyTokens_.push_back({value, trailingSoftHyphen, point});
        }
    }

    GState current_;
    std::vector<GState> stack_;
    int excessDepth_ = 0;
    bool isFillsUnreliable_ = false;
    bool hasExceededStackCap_ = false;
    bool isTextStateUnreliable_ = false;
    std::vector<Rect> pendingRects_;
    PathConstruction path_;
    std::vector<BackgroundFill> backgroundFills_;
    std::vector<InvisibleRun> mode3_;
    std::vector<ContentStreamMoneyToken> moneyTokens_;
    std::string currentRunBytes_;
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
    if (byte == 0x7F || byte == 0xAD)
        return 0;
    return byte;
}

} // namespace

double luminance(double r, double g, double b) {
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

const text::Regex& moneyTokenPattern() {
    static const text::Regex pattern("^[\\p{Sc}$£€₹₨¥]?\\s*\\d{1,3}(?:[,. ]\\d{3})*[.,]\\d{2}$");
    return pattern;
}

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
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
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

std::string readLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char byte : bytes)
        text::appendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

PageScanResult scanPageVisibility(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return {};
    try {
        Scanner scanner(page);
        page.document->scanContents(page.index,
                                    [&](std::string_view op, pdf::OperandStack& operands) {
                                        scanner.handle(op, operands);
                                    });
        return scanner.finish();
    } catch (...) {
        return {};
    }
}

} // namespace vx::PDFPageScanner
