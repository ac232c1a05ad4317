#include "ocr/PPOCRPost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/ml/Model.h"
#include "platform/text/Text.h"

namespace vx::PPOCRPost {

namespace {

std::vector<Point> cornerOrder(std::vector<Point> points) {
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    const Point& a = points[0];
    const Point& b = points[1];
    const Point& c = points[2];
    const Point& d = points[3];
    const Point topLeft = b.y < a.y ? b : a;
    const Point bottomLeft = b.y < a.y ? a : b;
    const Point topRight = d.y < c.y ? d : c;
    const Point bottomRight = d.y < c.y ? c : d;
    return {topLeft, topRight, bottomRight, bottomLeft};
}

double cross(const Point& a, const Point& b, const Point& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

template <typename Score>
Decoded decode(std::span<const Score> scores, int steps, int classes,
               const std::vector<std::string>& chars, float (*value)(Score)) {
    Decoded result;
    if (steps < 1 || classes < 1 ||
        scores.size() < static_cast<std::size_t>(steps) * static_cast<std::size_t>(classes))
        return result;
    std::vector<double> recorded;
    int previous = -1;
    int runStart = 0;
    bool runEmitted = false;
    for (int step = 0; step < steps; ++step) {
        const std::size_t offset =
            static_cast<std::size_t>(step) * static_cast<std::size_t>(classes);
        int best = 0;
        float bestScore = -1.0f;
        for (int k = 0; k < classes; ++k) {
            const float score = value(scores[offset + static_cast<std::size_t>(k)]);
            if (score > bestScore) {
                bestScore = score;
                best = k;
            }
        }
        if (best == 0) {
            previous = 0;
            runEmitted = false;
            continue;
        }
        if (best == previous) {
            if (runEmitted && !result.positions.empty())
                result.positions.back() = (runStart + step) * 0.5;
            continue;
        }
        previous = best;
        runStart = step;
        runEmitted = false;
        if (static_cast<std::size_t>(best) <= chars.size()) {
            const std::string& entry = chars[static_cast<std::size_t>(best - 1)];
            const int characters = text::graphemeCount(entry);
            for (int i = 0; i < characters; ++i)
                result.positions.push_back(step);
            result.text += entry;
            runEmitted = characters > 0;
            recorded.push_back(static_cast<double>(bestScore));
        }
    }
    if (!recorded.empty()) {
        double sum = 0;
        for (const double score : recorded)
            sum += score;
        result.confidence = sum / static_cast<double>(recorded.size());
    }
    return result;
}

float identity(float value) {
    return value;
}
float fromHalf(std::uint16_t value) {
    return halfToFloat(value);
}

} // namespace

std::vector<Point> expandedQuad(const RotatedRect& rect, double distance) {
    const double a = rect.length * 0.5 + distance;
    const double b = rect.width * 0.5 + distance;
    const double ux = rect.directionX;
    const double uy = rect.directionY;
    const double nx = -uy;
    const double ny = ux;
    const double cx = rect.centerX;
    const double cy = rect.centerY;
    return cornerOrder({{cx - a * ux - b * nx, cy - a * uy - b * ny},
                        {cx + a * ux - b * nx, cy + a * uy - b * ny},
                        {cx + a * ux + b * nx, cy + a * uy + b * ny},
                        {cx - a * ux + b * nx, cy - a * uy + b * ny}});
}

std::optional<RotatedRect> minAreaRect(std::vector<Point> points) {
    if (points.size() < 2)
        return std::nullopt;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<Point> lower;
    for (const auto& p : points) {
        while (lower.size() >= 2 && cross(lower[lower.size() - 2], lower.back(), p) <= 0)
            lower.pop_back();
        lower.push_back(p);
    }
    std::vector<Point> upper;
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        while (upper.size() >= 2 && cross(upper[upper.size() - 2], upper.back(), *it) <= 0)
            upper.pop_back();
        upper.push_back(*it);
    }
    std::vector<Point> hull(lower.begin(), lower.end() - 1);
    hull.insert(hull.end(), upper.begin(), upper.end() - 1);
    if (hull.size() < 2)
        return std::nullopt;
    std::optional<RotatedRect> best;
    double bestArea = 0;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0)
            continue;
        const double ux = (b.x - a.x) / length;
        const double uy = (b.y - a.y) / length;
        const double nx = -uy;
        const double ny = ux;
        double sMin = std::numeric_limits<double>::infinity();
        double sMax = -sMin;
        double tMin = sMin;
        double tMax = -sMin;
        for (const auto& p : hull) {
            const double s = p.x * ux + p.y * uy;
            const double t = p.x * nx + p.y * ny;
            sMin = std::min(sMin, s);
            sMax = std::max(sMax, s);
            tMin = std::min(tMin, t);
            tMax = std::max(tMax, t);
        }
        const double area = (sMax - sMin) * (tMax - tMin);
        if (!best || area < bestArea) {
            const double sMid = (sMin + sMax) / 2;
            const double tMid = (tMin + tMax) / 2;
            best = RotatedRect{
                sMid * ux + tMid * nx, sMid * uy + tMid * ny, ux, uy, sMax - sMin, tMax - tMin};
            bestArea = area;
        }
    }
    return best;
}

namespace {

// The reasons for the values below are not recorded.

// A pixel lies on a box's edge, neither in nor out, within this many pixels.
constexpr double edgePixels = 0.5;
// Edges shorter than this are taken to have this length.
constexpr double shortestEdge = 1e-9;
// A grown box must be this many pixels larger than minSize.
constexpr int grownSizeMargin = 2;
// The box the text itself fills is grown less than the box read: by its area
// times this over its perimeter.
constexpr double textUnclipRatio = 0.84;

} // namespace

std::vector<Box> detectBoxes(std::span<const float> probabilities, int width, int height,
                             const DetectSettings& settings) {
    std::vector<Box> boxes;
    if (width < 1 || height < 1 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) != probabilities.size())
        return boxes;
    const auto W = static_cast<std::size_t>(width);
    const auto H = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> mask(W * H, 0);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = probabilities[i] > settings.threshold ? 1 : 0;
    std::vector<std::uint8_t> dilated(W * H, 0);
    for (std::size_t r = 0; r < H; ++r) {
        for (std::size_t c = 0; c < W; ++c) {
            const bool set = mask[r * W + c] || (c > 0 && mask[r * W + c - 1]) ||
                             (r > 0 && mask[(r - 1) * W + c]) ||
                             (c > 0 && r > 0 && mask[(r - 1) * W + c - 1]);
            dilated[r * W + c] = set ? 1 : 0;
        }
    }
    std::vector<std::uint8_t> visited(W * H, 0);
    std::vector<std::size_t> stack;
    // Per component: smallest and largest column of every row it touches.
    std::vector<int> rowMin(H);
    std::vector<int> rowMax(H);
    std::vector<std::size_t> touchedRows;
    for (std::size_t start = 0; start < W * H; ++start) {
        if (!dilated[start] || visited[start])
            continue;
        if (static_cast<int>(boxes.size()) >= settings.maxCandidates)
            break;
        touchedRows.clear();
        stack.clear();
        stack.push_back(start);
        visited[start] = 1;
        while (!stack.empty()) {
            const std::size_t index = stack.back();
            stack.pop_back();
            const std::size_t r = index / W;
            const int c = static_cast<int>(index % W);
            if (std::find(touchedRows.begin(), touchedRows.end(), r) == touchedRows.end()) {
                touchedRows.push_back(r);
                rowMin[r] = c;
                rowMax[r] = c;
            } else {
                rowMin[r] = std::min(rowMin[r], c);
                rowMax[r] = std::max(rowMax[r], c);
            }
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    if (dr == 0 && dc == 0)
                        continue;
                    const long nr = static_cast<long>(r) + dr;
                    const long nc = static_cast<long>(c) + dc;
                    if (nr < 0 || nc < 0 || nr >= static_cast<long>(H) ||
                        nc >= static_cast<long>(W))
                        continue;
                    const std::size_t neighbour =
                        static_cast<std::size_t>(nr) * W + static_cast<std::size_t>(nc);
                    if (dilated[neighbour] && !visited[neighbour]) {
                        visited[neighbour] = 1;
                        stack.push_back(neighbour);
                    }
                }
            }
        }
        std::sort(touchedRows.begin(), touchedRows.end());
        std::vector<Point> points;
        points.reserve(touchedRows.size() * 2);
        for (const std::size_t r : touchedRows) {
            points.push_back({static_cast<double>(rowMin[r]), static_cast<double>(r)});
            points.push_back({static_cast<double>(rowMax[r]), static_cast<double>(r)});
        }
        const auto rect = minAreaRect(points);
        if (!rect)
            continue;
        const double w = rect->length;
        const double h = rect->width;
        const double m = std::min(w, h);
        if (m < settings.minSize)
            continue;
        const RotatedRect scoreRect = *rect;
        const auto corners = expandedQuad(scoreRect, 0);
        double minX = corners[0].x;
        double maxX = minX;
        double minY = corners[0].y;
        double maxY = minY;
        for (const auto& p : corners) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int wx0 = std::max(0, static_cast<int>(std::floor(minX)));
        const int wx1 = std::min(width - 1, static_cast<int>(std::ceil(maxX)));
        const int wy0 = std::max(0, static_cast<int>(std::floor(minY)));
        const int wy1 = std::min(height - 1, static_cast<int>(std::ceil(maxY)));
        double sum = 0;
        std::size_t inside = 0;
        for (int r = wy0; r <= wy1; ++r) {
            for (int c = wx0; c <= wx1; ++c) {
                int sign = 0;
                bool in = true;
                for (std::size_t e = 0; e < 4; ++e) {
                    const Point& a = corners[e];
                    const Point& b = corners[(e + 1) % 4];
                    const double length = std::max(std::hypot(b.x - a.x, b.y - a.y), shortestEdge);
                    const double distance =
                        ((b.x - a.x) * (r - a.y) - (b.y - a.y) * (c - a.x)) / length;
                    if (std::abs(distance) <= edgePixels)
                        continue;
                    const int s = distance > 0 ? 1 : -1;
                    if (sign == 0)
                        sign = s;
                    else if (s != sign) {
                        in = false;
                        break;
                    }
                }
                if (in) {
                    sum += static_cast<double>(probabilities[static_cast<std::size_t>(r) * W +
                                                             static_cast<std::size_t>(c)]);
                    ++inside;
                }
            }
        }
        if (inside == 0)
            continue;
        const double score = sum / static_cast<double>(inside);
        if (score < settings.boxThreshold)
            continue;
        const double d = settings.unclipRatio * w * h / (2 * (w + h));
        if (m + 2 * d < settings.minSize + grownSizeMargin)
            continue;
        Box box;
        box.score = score;
        box.quad = expandedQuad(*rect, d);
        for (auto& p : box.quad) {
            p.x = std::clamp(p.x, 0.0, static_cast<double>(width));
            p.y = std::clamp(p.y, 0.0, static_cast<double>(height));
        }
        box.textQuad = expandedQuad(*rect, textUnclipRatio * w * h / (2 * (w + h)));
        box.x0 = box.x1 = box.quad[0].x;
        box.y0 = box.y1 = box.quad[0].y;
        for (const auto& p : box.quad) {
            box.x0 = std::min(box.x0, p.x);
            box.x1 = std::max(box.x1, p.x);
            box.y0 = std::min(box.y0, p.y);
            box.y1 = std::max(box.y1, p.y);
        }
        TextRect text{box.textQuad[0].x, box.textQuad[0].y, box.textQuad[0].x, box.textQuad[0].y};
        for (const auto& p : box.textQuad) {
            text.x0 = std::min(text.x0, p.x);
            text.x1 = std::max(text.x1, p.x);
            text.y0 = std::min(text.y0, p.y);
            text.y1 = std::max(text.y1, p.y);
        }
        box.text = {std::max(0.0, text.x0), std::max(0.0, text.y0),
                    std::min(static_cast<double>(width), text.x1),
                    std::min(static_cast<double>(height), text.y1)};
        boxes.push_back(std::move(box));
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.y0 < b.y0 || (a.y0 == b.y0 && a.x0 < b.x0);
    });
    return boxes;
}

std::vector<std::uint8_t> cropQuad(std::span<const std::uint8_t> pixels, int imageWidth,
                                   int imageHeight, const std::vector<Point>& quad, int outWidth,
                                   int outHeight, int bytesPerPixel) {
    if (outWidth < 1 || outHeight < 1)
        return {};
    std::vector<std::uint8_t> result(
        static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4, 255);
    const bool grey = bytesPerPixel == 1;
    const std::size_t stride = grey ? 1 : 4;
    if (quad.size() != 4 || imageWidth < 1 || imageHeight < 1 || (!grey && bytesPerPixel != 4) ||
        pixels.size() <
            static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight) * stride)
        return result;
    const Point& tl = quad[0];
    const Point& tr = quad[1];
    const Point& bl = quad[3];
    const auto byteAt = [&](int x, int y, int channel) {
        return static_cast<double>(
            pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(imageWidth) +
                    static_cast<std::size_t>(x)) *
                       stride +
                   static_cast<std::size_t>(channel)]);
    };
    for (int i = 0; i < outHeight; ++i) {
        for (int j = 0; j < outWidth; ++j) {
            const double fj = (j + 0.5) / outWidth;
            const double fi = (i + 0.5) / outHeight;
            const double px = tl.x + (tr.x - tl.x) * fj + (bl.x - tl.x) * fi - 0.5;
            const double py = tl.y + (tr.y - tl.y) * fj + (bl.y - tl.y) * fi - 0.5;
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            const double floorX = std::floor(px);
            const double floorY = std::floor(py);
            const double fx = px - floorX;
            const double fy = py - floorY;
            const double clampedX = std::clamp(floorX, -1.0, static_cast<double>(imageWidth));
            const double clampedY = std::clamp(floorY, -1.0, static_cast<double>(imageHeight));
            const int xa = std::clamp(static_cast<int>(clampedX), 0, imageWidth - 1);
            const int xb = std::clamp(static_cast<int>(clampedX) + 1, 0, imageWidth - 1);
            const int ya = std::clamp(static_cast<int>(clampedY), 0, imageHeight - 1);
            const int yb = std::clamp(static_cast<int>(clampedY) + 1, 0, imageHeight - 1);
            std::uint8_t* out =
                result.data() + (static_cast<std::size_t>(i) * static_cast<std::size_t>(outWidth) +
                                 static_cast<std::size_t>(j)) *
                                    4;
            // A grey pixel's x stays at the 255 it starts with.
            for (int channel = 0; channel < (grey ? 1 : 4); ++channel) {
                const double value = (1 - fx) * (1 - fy) * byteAt(xa, ya, channel) +
                                     fx * (1 - fy) * byteAt(xb, ya, channel) +
                                     (1 - fx) * fy * byteAt(xa, yb, channel) +
                                     fx * fy * byteAt(xb, yb, channel);
                out[channel] = static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
            }
            if (grey)
                out[1] = out[2] = out[0];
        }
    }
    return result;
}

Decoded ctcDecode(std::span<const float> scores, int steps, int classes,
                  const std::vector<std::string>& chars) {
    return decode<float>(scores, steps, classes, chars, identity);
}

Decoded ctcDecodeHalf(std::span<const std::uint16_t> scores, int steps, int classes,
                      const std::vector<std::string>& chars) {
    return decode<std::uint16_t>(scores, steps, classes, chars, fromHalf);
}

} // namespace vx::PPOCRPost
