#include "ocr/InkDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

#include "platform/text/Text.h"

namespace vx::InkDetector {

namespace {

// The reasons for the values below are not recorded unless given.

// The paper's level is this percentile of a region's grey levels.
constexpr double paperPercentile = 0.9;

// The 90th percentile of the values, index truncated.
int backgroundLevel(std::vector<std::uint8_t> values) {
    if (values.empty())
        return 255;
    const auto index =
        static_cast<std::size_t>(static_cast<double>(values.size() - 1) * paperPercentile);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

// Fewer pixels on a side than the smallest character the recogniser reads.
constexpr int minTextSide = 8;
// A pixel this far from the background level, darker or lighter, is a mark.
constexpr int markContrast = 48;
// Fewer marked pixels than the smallest readable character is made of.
constexpr std::int64_t minMarkPixels = 20;

// A region of fewer pixels a side than this is taken to hold ink. Others are
// judged on a thumbnail of half their size, between the smallest and largest
// thumbnail sides.
constexpr int smallestInkRegion = 2;
constexpr int smallestThumbWidth = 8;
constexpr int largestThumbWidth = 160;
constexpr int smallestThumbHeight = 4;
constexpr int largestThumbHeight = 48;

// A fragment's box is tightened only when it is at least this many pixels a
// side. A column of the box is inked on at least tightInkRows of its rows in
// a box of fewer than tallBoxRows rows, else on one row in rowsPerInkRow.
constexpr int smallestTightenedBox = 4;
constexpr int tallBoxRows = 20;
constexpr int tightInkRows = 2;
constexpr int rowsPerInkRow = 10;
// A column inked on inkedBandTenths tenths of the rows above and below the
// box is a rule or a frame, not the text's last stroke.
constexpr int inkedBandTenths = 9;
// A character is at least the line's height over this wide: the box keeps
// that much width per character.
constexpr double narrowestCharacter = 4.0;

} // namespace

bool mayHoldText(const Image& image) {
    if (image.width() < minTextSide || image.height() < minTextSide)
        return false;
    try {
        const cv::Mat grey = image.grey();
        std::array<std::int64_t, 256> counts{};
        for (int row = 0; row < grey.rows; ++row) {
            const std::uint8_t* pixel = grey.ptr<std::uint8_t>(row);
            for (int column = 0; column < grey.cols; ++column)
                ++counts[pixel[column]];
        }
        // The background is the median level: most of a page is paper.
        const std::int64_t half = static_cast<std::int64_t>(grey.total()) / 2;
        int background = 0;
        for (std::int64_t seen = counts[0]; seen <= half && background < 255;)
            seen += counts[static_cast<std::size_t>(++background)];
        std::int64_t marks = 0;
        for (int level = 0; level < 256; ++level) {
            if (std::abs(level - background) >= markContrast)
                marks += counts[static_cast<std::size_t>(level)];
        }
        return marks >= minMarkPixels;
    } catch (const cv::Exception&) {
        return true;
    }
}

bool regionHasInk(const Image& image, double x, double y, double width, double height,
                  double minFraction) {
    try {
        const int W = image.width();
        const int H = image.height();
        const double left = std::floor(x * W);
        const double top = std::floor(y * H);
        const double right = std::ceil((x + width) * W);
        const double bottom = std::ceil((y + height) * H);
        if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
            !std::isfinite(bottom))
            return true;
        const int x0 = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(W)));
        const int y0 = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(H)));
        const int x1 = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(W)));
        const int y1 = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(H)));
        if (x1 - x0 < smallestInkRegion || y1 - y0 < smallestInkRegion)
            return true;
        const int thumbWidth = std::clamp((x1 - x0) / 2, smallestThumbWidth, largestThumbWidth);
        const int thumbHeight = std::clamp((y1 - y0) / 2, smallestThumbHeight, largestThumbHeight);
        const cv::Mat region = image.grey()(cv::Rect(x0, y0, x1 - x0, y1 - y0));
        cv::Mat thumbnail;
        cv::resize(region, thumbnail, cv::Size(thumbWidth, thumbHeight), 0, 0, cv::INTER_AREA);
        std::vector<std::uint8_t> values(thumbnail.begin<std::uint8_t>(),
                                         thumbnail.end<std::uint8_t>());
        const double threshold = inkShareOfPaper * backgroundLevel(values);
        const auto ink = std::count_if(values.begin(), values.end(), [&](std::uint8_t value) {
            return static_cast<double>(value) < threshold;
        });
        return static_cast<double>(ink) / static_cast<double>(values.size()) >= minFraction;
    } catch (const cv::Exception&) {
        return true;
    }
}

std::vector<TextFragment> tightenFragmentBoxes(std::vector<TextFragment> fragments,
                                               const Image& image) {
    const int W = image.width();
    const int H = image.height();
    if (W < 1 || H < 1 || fragments.empty())
        return fragments;
    const cv::Mat grey = image.grey();
    const auto at = [&](int column, int row) { return grey.at<std::uint8_t>(row, column); };
    for (auto& fragment : fragments) {
        const auto& box = fragment.bbox();
        const double fx0 = box.x * W;
        const double fx1 = (box.x + box.width) * W;
        const double fy0 = box.y * H;
        const double fy1 = (box.y + box.height) * H;
        if (!std::isfinite(fx0) || !std::isfinite(fx1) || !std::isfinite(fy0) ||
            !std::isfinite(fy1))
            continue;
        const int x0 = static_cast<int>(std::max(0.0, std::trunc(std::max(fx0, -1.0))));
        const int x1 =
            static_cast<int>(std::min(static_cast<double>(W - 1), std::trunc(std::min(fx1, 1e9))));
        const int y0 = static_cast<int>(std::max(0.0, std::trunc(std::max(fy0, -1.0))));
        const int y1 =
            static_cast<int>(std::min(static_cast<double>(H - 1), std::trunc(std::min(fy1, 1e9))));
        if (x1 - x0 < smallestTightenedBox || y1 - y0 < smallestTightenedBox)
            continue;
        const int rows = y1 - y0 + 1;
        std::vector<std::uint8_t> values;
        values.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(x1 - x0 + 1));
        for (int row = y0; row <= y1; ++row) {
            for (int column = x0; column <= x1; ++column)
                values.push_back(at(column, row));
        }
        const int threshold =
            static_cast<int>(inkShareOfPaper * backgroundLevel(std::move(values)));
        const int needed = rows < tallBoxRows ? tightInkRows : rows / rowsPerInkRow;
        const int bandTop = std::max(0, y0 - rows);
        const int bandBottom = std::min(H - 1, y1 + rows);
        std::optional<int> lastInked;
        for (int column = x1; column >= x0; --column) {
            int ink = 0;
            for (int row = y0; row <= y1; ++row)
                ink += at(column, row) < threshold ? 1 : 0;
            if (ink < needed)
                continue;
            int bandRows = 0;
            int bandInk = 0;
            for (int row = bandTop; row < y0; ++row, ++bandRows)
                bandInk += at(column, row) < threshold ? 1 : 0;
            for (int row = y1 + 1; row <= bandBottom; ++row, ++bandRows)
                bandInk += at(column, row) < threshold ? 1 : 0;
            if (bandRows < rows || bandInk * 10 < bandRows * inkedBandTenths) {
                lastInked = column;
                break;
            }
        }
        if (!lastInked)
            continue;
        const int characters = std::max(text::graphemeCount(fragment.text), 1);
        const int right =
            std::max(x0 + static_cast<int>(std::floor(rows / narrowestCharacter * characters)),
                     *lastInked + 1);
        if (right < x1)
            fragment.provenance.bbox.width =
                std::min(static_cast<double>(right) / W - box.x, box.width);
    }
    return fragments;
}

} // namespace vx::InkDetector
