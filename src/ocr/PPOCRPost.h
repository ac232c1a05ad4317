#pragma once

// The pure steps around the PP-OCR models: the detector's probability map
// becomes ordered text boxes, a box becomes a fixed-height line crop, and the
// recogniser's per-step class scores become the line's text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx::PPOCRPost {

// Pixels of the map or image, x to the right, y downwards.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct TextRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    friend bool operator==(const TextRect&, const TextRect&) = default;
};

struct Box {
    double x0 = 0; // extremes of `quad`
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double score = 0;
    std::vector<Point> quad; // top-left, top-right, bottom-right, bottom-left; clamped to the map
    TextRect text;           // bounds of `textQuad`, clamped to the map
    std::vector<Point> textQuad;

    friend bool operator==(const Box&, const Box&) = default;
};

// A rotated rectangle: centre, unit direction u, length along u, width along (-uy, ux).
struct RotatedRect {
    double centerX = 0;
    double centerY = 0;
    double directionX = 1;
    double directionY = 0;
    double length = 0;
    double width = 0;
};

// The detector's settings; the reasons for the values are not recorded.
struct DetectSettings {
    // The most boxes taken from one map.
    int maxCandidates = 1000;
    // A pixel is text when its probability is above this.
    float threshold = 0.3f;
    // A box is kept when its pixels' mean probability is at least this.
    double boxThreshold = 0.5;
    // A kept box is grown by its area times this over its perimeter.
    double unclipRatio = 1.6;
    // Boxes whose shorter side is below this many pixels are dropped.
    double minSize = 3;
};

std::vector<Box> detectBoxes(std::span<const float> probabilities, int width, int height,
                             const DetectSettings& settings);
std::optional<RotatedRect> minAreaRect(std::vector<Point> points);
std::vector<Point> expandedQuad(const RotatedRect& rect, double distance);
// Samples a parallelogram of an image of four bytes per pixel (red, green,
// blue, x), or of one grey byte, into outWidth x outHeight pixels of four
// bytes; white when the quad is unusable. A grey image gives what its grey
// spread into the colours, with x at 255, would give.
std::vector<std::uint8_t> cropQuad(std::span<const std::uint8_t> pixels, int imageWidth,
                                   int imageHeight, const std::vector<Point>& quad, int outWidth,
                                   int outHeight, int bytesPerPixel = 4);

struct Decoded {
    std::string text;
    std::vector<double> positions; // one per character of each emitted entry, in steps
    double confidence = 0;
};

// Greedy CTC decoding; class 0 is the blank, class k the entry chars[k - 1].
Decoded ctcDecode(std::span<const float> scores, int steps, int classes,
                  const std::vector<std::string>& chars);
// The same over raw IEEE half-precision scores.
Decoded ctcDecodeHalf(std::span<const std::uint16_t> scores, int steps, int classes,
                      const std::vector<std::string>& chars);

} // namespace vx::PPOCRPost
