#include "ocr/ImageRulings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include <opencv2/imgproc.hpp>

namespace vx::ImageRulings {

namespace {

struct RulingRun {
    int key = 0;
    int start = 0;
    int end = 0;
};

// Halves away from zero.
long roundRulingSample(double value) {
    return std::lround(value);
}

// Gaps in a ruling's ink of up to this many samples are bridged. Reason for
// the value not recorded.
constexpr int bridgedGap = 3;

// Ink samples along one scan line become runs: gaps of up to three samples
// are bridged, and a run is kept when it is at least `minLength` long.
class RulingRunBuilder {
public:
    RulingRunBuilder(int key, int minLength, std::vector<RulingRun>& runs)
        : key_(key)
        , minLength_(minLength)
        , runs_(runs) {}
    void outOfRange() { close(); }
    void sample(int position, bool ink) {
        if (ink) {
            if (!open_) {
                open_ = true;
                start_ = position;
            }
            end_ = position;
        } else if (open_ && position - end_ > bridgedGap) {
            close();
        }
    }
    // Ink from `first` to `last`, spans given in the order of their first sample.
    void inkSpan(int first, int last) {
        if (open_ && first - end_ > bridgedGap + 1)
            close();
        if (!open_) {
            open_ = true;
            start_ = first;
            end_ = last;
        }
        end_ = std::max(end_, last);
    }
    void finish() { close(); }

private:
    void close() {
        if (open_ && end_ - start_ >= minLength_)
            runs_.push_back({key_, start_, end_});
        open_ = false;
    }
    int key_;
    int minLength_;
    std::vector<RulingRun>& runs_;
    bool open_ = false;
    int start_ = 0;
    int end_ = 0;
};

// The runs of every row of a mask whose bytes are 0 (white) or not, row keys
// from `firstKey` to `lastKey`.
void maskRowRuns(const cv::Mat& mask, int firstKey, int lastKey, int minLength,
                 std::vector<RulingRun>& runs) {
    const int width = mask.cols;
    for (int row = firstKey; row <= lastKey; ++row) {
        const auto* samples = mask.ptr<std::uint8_t>(row);
        RulingRunBuilder builder(row, minLength, runs);
        int column = 0;
        while (column < width) {
            const auto* ink = static_cast<const std::uint8_t*>(
                std::memchr(samples + column, 255, static_cast<std::size_t>(width - column)));
            if (!ink)
                break;
            const int first = static_cast<int>(ink - samples);
            int last = first;
            while (last + 1 < width && samples[last + 1] != 0)
                ++last;
            builder.inkSpan(first, last);
            column = last + 1;
        }
        builder.finish();
    }
}

struct RulingGroup {
    double position = 0; // middle key
    int start = 0;
    int end = 0;
};

std::vector<RulingGroup> groupRulingRuns(const std::vector<RulingRun>& runs, int maxThickness) {
    std::vector<RulingGroup> groups;
    std::size_t first = 0;
    while (first < runs.size()) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last + 1].key - runs[last].key <= 1)
            ++last;
        if (runs[last].key - runs[first].key < maxThickness + 2) {
            RulingGroup group{(runs[first].key + runs[last].key) / 2.0, runs[first].start,
                              runs[first].end};
            for (std::size_t i = first; i <= last; ++i) {
                group.start = std::min(group.start, runs[i].start);
                group.end = std::max(group.end, runs[i].end);
            }
            groups.push_back(group);
        }
        first = last + 1;
    }
    return groups;
}

} // namespace

namespace {

// Ink where any of a pixel and its two neighbours across the scan direction
// is darker than the threshold: one byte per sample, 0 or 255. `across` is 3 × 1
// for horizontal scans (neighbours above and below), 1 × 3 for vertical ones.
cv::Mat widenedInkMask(const cv::Mat& grey, int threshold, cv::Size across) {
    cv::Mat ink;
    cv::compare(grey, threshold, ink, cv::CMP_LT);
    cv::Mat widened;
    cv::dilate(ink, widened, cv::Mat::ones(across, CV_8U));
    return widened;
}

// Runs of scan lines tilted by `tangent` about the image centre, read from a
// widened ink mask: vertical scan lines when `vertical`, else horizontal.
std::vector<RulingRun> tiltedMaskRuns(const cv::Mat& mask, double tangent, bool vertical,
                                      int minLength) {
    const int width = mask.cols;
    const int height = mask.rows;
    std::vector<RulingRun> runs;
    const int keys = vertical ? width : height;
    const int samples = vertical ? height : width;
    const int limit = vertical ? width : height;
    const double middle = (vertical ? height : width) / 2.0;
    for (int key = 0; key < keys; ++key) {
        RulingRunBuilder builder(key, minLength, runs);
        for (int along = 0; along < samples; ++along) {
            const long across = vertical ? roundRulingSample(key - tangent * (along - middle))
                                         : roundRulingSample(tangent * (along - middle) + key);
            if (across < 1 || across > limit - 2) {
                builder.outOfRange();
                continue;
            }
            const int at = static_cast<int>(across);
            builder.sample(along, vertical ? mask.at<std::uint8_t>(along, at) != 0
                                           : mask.at<std::uint8_t>(at, along) != 0);
        }
        builder.finish();
    }
    return runs;
}

// The accepted groups of both scans as lines in page fractions of the
// deskewed page: vertical lines first, in column order, then horizontal ones.
std::vector<RulingLine> linesOfRulingRuns(const std::vector<RulingRun>& verticalRuns,
                                          const std::vector<RulingRun>& horizontalRuns, int W,
                                          int H, int maxThickness, double skewRadians) {
    const double tangent = std::tan(skewRadians);
    const auto vertical = groupRulingRuns(verticalRuns, maxThickness);
    const auto horizontal = groupRulingRuns(horizontalRuns, maxThickness);
    const double cosine = std::cos(skewRadians);
    const double sine = std::sin(skewRadians);
    const auto toPage = [&](double x, double y) {
        const double dx = x - W / 2.0;
        const double dy = y - H / 2.0;
        return std::pair{(dx * cosine + dy * sine) / W + 0.5, (dy * cosine - dx * sine) / H + 0.5};
    };
    std::vector<RulingLine> lines;
    for (const auto& group : vertical) {
        const auto [ax, ay] =
            toPage(group.position - tangent * (group.start - H / 2.0), group.start);
        const auto [bx, by] = toPage(group.position - tangent * (group.end - H / 2.0), group.end);
        lines.push_back(makeRulingLine(RulingLine::Axis::vertical, (ax + bx) / 2, ay, by));
    }
    for (const auto& group : horizontal) {
        const auto [ax, ay] =
            toPage(group.start, group.position + tangent * (group.start - W / 2.0));
        const auto [bx, by] = toPage(group.end, group.position + tangent * (group.end - W / 2.0));
        lines.push_back(makeRulingLine(RulingLine::Axis::horizontal, (ay + by) / 2, ax, bx));
    }
    return lines;
}

} // namespace

namespace {

// The reasons for the values below are not recorded.

// Images narrower or lower than this many pixels hold no rulings.
constexpr int smallestScanSide = 17;
// The paper's grey level is the level nine in ten pixels reach (in tenths);
// ink is darker than inkShareOfPaper of it.
constexpr int paperTenths = 9;
constexpr double inkShareOfPaper = 0.8;
// The ink mask spans this many pixels across the scan direction: a pixel and
// its two neighbours (see widenedInkMask).
constexpr int maskWidening = 3;

} // namespace

std::vector<RulingLine> detectImageRulings(const Image& image, int maxThickness, double skewRadians,
                                           double minLengthFraction) {
    const int W = image.width();
    const int H = image.height();
    if (W < smallestScanSide || H < smallestScanSide || !std::isfinite(skewRadians) ||
        !std::isfinite(minLengthFraction))
        return {};
    try {
        const cv::Mat grey = image.grey();
        std::array<std::int64_t, 256> histogram{};
        for (int row = 0; row < H; ++row) {
            const auto* pixels = grey.ptr<std::uint8_t>(row);
            for (int column = 0; column < W; ++column)
                ++histogram[pixels[column]];
        }
        const std::int64_t total = static_cast<std::int64_t>(W) * H;
        int background = 255;
        std::int64_t running = 0;
        for (int level = 0; level < 256; ++level) {
            running += histogram[static_cast<std::size_t>(level)];
            if (running * 10 >= total * paperTenths) {
                background = level;
                break;
            }
        }
        const int threshold = static_cast<int>(inkShareOfPaper * background);
        const double tangent = std::tan(skewRadians);
        const int minVertical = static_cast<int>(minLengthFraction * H);
        const int minHorizontal = static_cast<int>(minLengthFraction * W);
        std::vector<RulingRun> verticalRuns;
        std::vector<RulingRun> horizontalRuns;
        if (tangent == 0) {
            // Columns are scanned as the rows of the transposed image, along memory.
            cv::Mat transposed;
            cv::transpose(grey, transposed);
            maskRowRuns(widenedInkMask(transposed, threshold, {1, maskWidening}), 1, W - 2,
                        minVertical, verticalRuns);
            maskRowRuns(widenedInkMask(grey, threshold, {1, maskWidening}), 1, H - 2, minHorizontal,
                        horizontalRuns);
        } else {
            verticalRuns = tiltedMaskRuns(widenedInkMask(grey, threshold, {maskWidening, 1}),
                                          tangent, true, minVertical);
            horizontalRuns = tiltedMaskRuns(widenedInkMask(grey, threshold, {1, maskWidening}),
                                            tangent, false, minHorizontal);
        }
        return linesOfRulingRuns(verticalRuns, horizontalRuns, W, H, maxThickness, skewRadians);
    } catch (const cv::Exception&) {
        return {};
    }
}

namespace {

// Ink spans by axis, as a scan of a drawing would meet them: each band is the
// same span from `first` to `last` on every key from `firstKey` to `lastKey`.
// A box of ink is one band of each axis however many rows or columns it spans.
struct ScanBand {
    int firstKey = 0;
    int lastKey = 0;
    int first = 0;
    int last = 0;
};

struct ScanSpans {
    std::vector<ScanBand> vertical;
    std::vector<ScanBand> horizontal;
};

// The scan's three-pixel ink test sees ink from the neighbouring keys too;
// keys stay within [1, across - 2] like the scan's.
void addInkPixels(ScanSpans& spans, const InkPixels& ink, int width, int height) {
    const int x0 = std::max(ink.x0, 0), x1 = std::min(ink.x1, width);
    const int y0 = std::max(ink.y0, 0), y1 = std::min(ink.y1, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    if (const int first = std::max(y0 - 1, 1), last = std::min(y1, height - 2); first <= last)
        spans.horizontal.push_back({first, last, x0, x1 - 1});
    if (const int first = std::max(x0 - 1, 1), last = std::min(x1, width - 2); first <= last)
        spans.vertical.push_back({first, last, y0, y1 - 1});
}

// The runs of each key's spans, keys in ascending order and each key's spans
// in the order of their first sample (then their last), as the scan meets
// them. The spans are laid out key by key in one buffer: no sort of every
// row's spans.
std::vector<RulingRun> runsOfBands(std::vector<ScanBand>& bands, int minLength) {
    std::vector<RulingRun> runs;
    if (bands.empty())
        return runs;
    std::sort(bands.begin(), bands.end(), [](const ScanBand& a, const ScanBand& b) {
        return std::tie(a.first, a.last) < std::tie(b.first, b.last);
    });
    int lastKey = 0;
    for (const ScanBand& band : bands)
        lastKey = std::max(lastKey, band.lastKey);
    // Where each key's spans begin in the buffer; the last entry is where the
    // last key's end.
    std::vector<std::size_t> begins(static_cast<std::size_t>(lastKey) + 2, 0);
    {
        std::vector<int> change(begins.size(), 0);
        for (const ScanBand& band : bands) {
            ++change[static_cast<std::size_t>(band.firstKey)];
            --change[static_cast<std::size_t>(band.lastKey) + 1];
        }
        std::size_t total = 0;
        int covering = 0;
        for (std::size_t key = 0; key + 1 < begins.size(); ++key) {
            covering += change[key];
            begins[key] = total;
            total += static_cast<std::size_t>(covering);
        }
        begins.back() = total;
    }
    std::vector<std::pair<int, int>> spans(begins.back());
    std::vector<std::size_t> filled(begins.begin(), begins.end() - 1);
    for (const ScanBand& band : bands)
        for (int key = band.firstKey; key <= band.lastKey; ++key)
            spans[filled[static_cast<std::size_t>(key)]++] = {band.first, band.last};
    for (std::size_t key = 0; key + 1 < begins.size(); ++key) {
        if (begins[key] == begins[key + 1])
            continue;
        RulingRunBuilder builder(static_cast<int>(key), minLength, runs);
        for (std::size_t i = begins[key]; i < begins[key + 1]; ++i)
            builder.inkSpan(spans[i].first, spans[i].second);
        builder.finish();
    }
    return runs;
}

std::vector<RulingLine> rulingsOfScanSpans(ScanSpans& spans, int width, int height,
                                           int maxThickness, double minLengthFraction) {
    return linesOfRulingRuns(
        runsOfBands(spans.vertical, static_cast<int>(minLengthFraction * height)),
        runsOfBands(spans.horizontal, static_cast<int>(minLengthFraction * width)), width, height,
        maxThickness, 0);
}

// A box of page fractions on the pixel grid, `grow` pixels wider on each
// side (narrower when negative); never less than one pixel across.
InkPixels inkPixelsOf(const BoundingBox& box, int width, int height, double grow) {
    const auto side = [grow](double from, double to, int size) {
        const double a = from * size, b = to * size;
        long first = std::lround(a - grow);
        long last = std::lround(b + grow); // exclusive
        if (last <= first) {
            first = static_cast<long>(std::floor((a + b) / 2));
            last = first + 1;
        }
        return std::pair{static_cast<int>(std::clamp(first, -1L, static_cast<long>(size) + 1)),
                         static_cast<int>(std::clamp(last, -1L, static_cast<long>(size) + 1))};
    };
    const auto [x0, x1] = side(box.x, box.maxX(), width);
    const auto [y0, y1] = side(box.y, box.maxY(), height);
    return {x0, y0, x1, y1};
}

bool finiteBox(const BoundingBox& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height) && box.width >= 0 && box.height >= 0;
}

// `ink` less the parts under `cover`.
std::vector<InkPixels> erased(const InkPixels& ink, const std::vector<InkPixels>& cover) {
    std::vector<InkPixels> pieces{ink};
    for (const InkPixels& c : cover) {
        std::vector<InkPixels> next;
        for (const InkPixels& p : pieces) {
            if (c.x1 <= p.x0 || p.x1 <= c.x0 || c.y1 <= p.y0 || p.y1 <= c.y0) {
                next.push_back(p);
                continue;
            }
            if (p.y0 < c.y0)
                next.push_back({p.x0, p.y0, p.x1, c.y0});
            if (c.y1 < p.y1)
                next.push_back({p.x0, c.y1, p.x1, p.y1});
            const int y0 = std::max(p.y0, c.y0), y1 = std::min(p.y1, c.y1);
            if (p.x0 < c.x0)
                next.push_back({p.x0, y0, c.x0, y1});
            if (c.x1 < p.x1)
                next.push_back({c.x1, y0, p.x1, y1});
        }
        pieces = std::move(next);
    }
    return pieces;
}

// Two scans find the same line when their positions lie within this many
// pixels across and their ends within alongPixels. Reason for the values not
// recorded.
constexpr double acrossPixels = 3.0;
constexpr double alongPixels = 4.0;

// Whether two scans found the same lines, ends within a few pixels.
bool sameScannedLines(std::vector<RulingLine> a, std::vector<RulingLine> b, int width, int height) {
    if (a.size() != b.size())
        return false;
    const auto order = [](const RulingLine& l, const RulingLine& r) {
        return std::tie(l.axis, l.position, l.start) < std::tie(r.axis, r.position, r.start);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool upright = a[i].axis == RulingLine::Axis::vertical;
        const double across = acrossPixels / (upright ? width : height);
        const double along = alongPixels / (upright ? height : width);
        if (a[i].axis != b[i].axis || std::fabs(a[i].position - b[i].position) > across ||
            std::fabs(a[i].start - b[i].start) > along || std::fabs(a[i].end - b[i].end) > along)
            return false;
    }
    return true;
}

} // namespace

std::vector<RulingLine> scannedVectorRulings(const std::vector<RulingLine>& rulings, int width,
                                             int height, int maxThickness,
                                             double minLengthFraction) {
    if (width < smallestScanSide || height < smallestScanSide || !std::isfinite(minLengthFraction))
        return {};
    ScanSpans spans;
    for (const RulingLine& line : rulings) {
        const bool upright = line.axis == RulingLine::Axis::vertical;
        const int across = upright ? width : height;
        const int along = upright ? height : width;
        if (!std::isfinite(line.position) || !std::isfinite(line.start) || !std::isfinite(line.end))
            continue;
        const double pixel = std::floor(line.position * across);
        if (pixel < 0 || pixel >= across)
            continue;
        const double first = std::max(std::floor(std::min(line.start, line.end) * along), 0.0);
        const double last = std::min(std::ceil(std::max(line.start, line.end) * along) - 1,
                                     static_cast<double>(along - 1));
        if (last < first)
            continue;
        // The line's pixel, seen from the neighbouring keys too.
        const int key = static_cast<int>(pixel);
        if (const int firstKey = std::max(key - 1, 1), lastKey = std::min(key + 1, across - 2);
            firstKey <= lastKey)
            (upright ? spans.vertical : spans.horizontal)
                .push_back({firstKey, lastKey, static_cast<int>(first), static_cast<int>(last)});
    }
    return rulingsOfScanSpans(spans, width, height, maxThickness, minLengthFraction);
}

namespace {

// The reasons for the values below are not recorded.

// A page painted over at least this share of its area lowers the scan's white
// level and its threshold: it is not scanned.
constexpr double mostPaintedShare = 0.5;
// Boxes are grown and shrunk by this many pixels: the drawing's rounding.
constexpr double roundingGrowth = 0.5;
// Vertical rules within wordRuleReach (in page widths) of a word's box, along
// whose length (with wordRuleEndSlack) the word's middle lies, must lie closer
// together than widestWordRuleSpread: a word filling a ruled cell from rule to
// rule may itself scan as a rule between them.
constexpr double wordRuleReach = 0.0125;
constexpr double wordRuleEndSlack = 0.01;
constexpr double widestWordRuleSpread = 0.015;

} // namespace

std::optional<std::vector<RulingLine>> scannedInkRulings(const InkBoxes& boxes,
                                                         const std::vector<BoundingBox>& text,
                                                         int width, int height, int maxThickness,
                                                         double minLengthFraction) {
    if (width < smallestScanSide || height < smallestScanSide || !std::isfinite(minLengthFraction))
        return std::nullopt;
    const auto& dark = boxes.dark;
    const auto all = {&boxes.dark, &boxes.uncertain, &boxes.bounded, &boxes.tinted, &text};
    for (const auto* kind : all)
        if (!std::all_of(kind->begin(), kind->end(), finiteBox))
            return std::nullopt;
    const auto inside = [](const InkPixels& inner, const InkPixels& outer) {
        return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
               inner.y1 <= outer.y1;
    };
    const InkPixels picture{0, 0, width, height};
    for (const InkPixels& region : boxes.drawnRegions)
        if (region.x1 <= region.x0 || region.y1 <= region.y0 || !inside(region, picture))
            return std::nullopt;
    for (const BoundingBox& box : boxes.hidden) {
        if (!finiteBox(box))
            return std::nullopt;
        const InkPixels pixels = inkPixelsOf(box, width, height, 1);
        if (std::none_of(boxes.drawnRegions.begin(), boxes.drawnRegions.end(),
                         [&](const InkPixels& region) { return inside(pixels, region); }))
            return std::nullopt;
    }
    // A page mostly painted would lower the scan's white level and its threshold.
    double painted = 0;
    for (const auto* kind : all)
        for (const BoundingBox& box : *kind)
            painted += box.area();
    for (const InkPixels& ink : boxes.drawn) {
        if (ink.x1 <= ink.x0 || ink.y1 <= ink.y0 || !inside(ink, picture))
            return std::nullopt;
        painted += static_cast<double>(ink.x1 - ink.x0) * (ink.y1 - ink.y0) /
                   (static_cast<double>(width) * height);
    }
    if (painted >= mostPaintedShare)
        return std::nullopt;
    for (const BoundingBox& box : boxes.bounded)
        if (mayHoldLine(box, width, height, minLengthFraction))
            return std::nullopt;
    const auto scan = [&](double grow, bool withUncertain, bool textAsInk, bool textErases) {
        std::vector<InkPixels> textPixels;
        for (const BoundingBox& box : text)
            textPixels.push_back(inkPixelsOf(box, width, height, 1));
        ScanSpans spans;
        // Ink of the boxes, less the parts the drawn regions show as they are.
        const auto addModelled = [&](const InkPixels& ink) {
            if (boxes.drawnRegions.empty()) {
                addInkPixels(spans, ink, width, height);
                return;
            }
            for (const InkPixels& piece : erased(ink, boxes.drawnRegions))
                addInkPixels(spans, piece, width, height);
        };
        const auto paint = [&](const BoundingBox& box) {
            const InkPixels ink = inkPixelsOf(box, width, height, grow);
            if (!textErases) {
                addModelled(ink);
                return;
            }
            for (const InkPixels& piece : erased(ink, textPixels))
                addModelled(piece);
        };
        for (const BoundingBox& box : dark)
            paint(box);
        if (withUncertain)
            for (const auto* kind : {&boxes.uncertain, &boxes.bounded})
                for (const BoundingBox& box : *kind)
                    paint(box);
        if (textAsInk)
            for (const InkPixels& ink : textPixels)
                addModelled(ink);
        for (const InkPixels& ink : boxes.drawn)
            addInkPixels(spans, ink, width, height);
        return rulingsOfScanSpans(spans, width, height, maxThickness, minLengthFraction);
    };
    auto nominal = scan(0, false, false, false);
    // The drawing's rounding, the colours near the threshold and the glyphs,
    // which may add ink anywhere in their boxes or erase what lies beneath
    // them, must not change what the scan finds.
    if (!sameScannedLines(nominal, scan(-roundingGrowth, false, false, false), width, height) ||
        !sameScannedLines(nominal, scan(roundingGrowth, true, true, false), width, height) ||
        !sameScannedLines(nominal, scan(0, false, false, true), width, height))
        return std::nullopt;
    // A word that fills a ruled cell from rule to rule may itself scan as a
    // rule between them.
    for (const BoundingBox& box : text) {
        double lowest = 2, highest = -1;
        for (const RulingLine& line : nominal) {
            if (line.axis != RulingLine::Axis::vertical || line.position < box.x - wordRuleReach ||
                line.position > box.maxX() + wordRuleReach ||
                box.midY() < line.start - wordRuleEndSlack ||
                box.midY() > line.end + wordRuleEndSlack)
                continue;
            lowest = std::min(lowest, line.position);
            highest = std::max(highest, line.position);
        }
        if (highest - lowest >= widestWordRuleSpread)
            return std::nullopt;
    }
    return nominal;
}

bool mayHoldLine(const BoundingBox& box, int width, int height, double minLengthFraction) {
    // Any part of a bounded box may be ink. A run within a box of n pixels, a
    // pixel of rounding added, is n long at most.
    const int minWidth = static_cast<int>(minLengthFraction * width);
    const int minHeight = static_cast<int>(minLengthFraction * height);
    return !finiteBox(box) || box.width * width + 1 >= minWidth ||
           box.height * height + 1 >= minHeight;
}

std::vector<InkPixels> drawnInk(const Image& piece, int x, int y) {
    std::vector<InkPixels> ink;
    if (piece.isEmpty())
        return ink;
    // The threshold the scan takes on a page whose paper is white.
    const int threshold = static_cast<int>(inkShareOfPaper * 255);
    const cv::Mat grey = piece.grey();
    for (int row = 0; row < grey.rows; ++row) {
        const auto* pixels = grey.ptr<std::uint8_t>(row);
        int column = 0;
        while (column < grey.cols) {
            if (pixels[column] >= threshold) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < grey.cols && pixels[column] < threshold)
                ++column;
            ink.push_back({x + first, y + row, x + column, y + row + 1});
        }
    }
    return ink;
}

} // namespace vx::ImageRulings
