/*
 * Cuts regions out of a page image, draws them enlarged on a white canvas, runs text recognition
 * on it and turns the line boxes from canvas pixels back into page fractions. The batched path
 * stacks several crops one below the other, remembers where each slot starts and uses that to hand
 * a line back to its region; its results go through the OCR cache under tags built from the
 * arguments. The single-region path uses the same cropping, drawing and options but needs no slot
 * lookup. No state is kept between calls, and both paths give empty lists for what cannot be read.
 */
#include "ocr/VisionTextRecognizer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "ocr/OCRCache.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx {

namespace {

// A canvas larger than this cannot be made.
constexpr double maxCanvasPixels = 64.0 * 1024 * 1024;
// Crops are drawn on a white canvas this many pixels apart and from its edges
// (regions read together), or regionMargin pixels from its edges (a region
// read alone). A canvas must be more than smallestCanvas pixels a side; a
// crop of fewer than smallestDrawnCrop pixels a side is left blank, one of
// fewer than smallestRegionCrop is not read. Reasons for the values not
// recorded.
constexpr int slotMargin = 24;
constexpr int regionMargin = 16;
constexpr int smallestCanvas = 8;
constexpr int smallestDrawnCrop = 2;
constexpr int smallestRegionCrop = 4;

// The smallest whole-pixel rectangle holding the region, cut to the image.
cv::Rect cropFor(const BoundingBox& region, int width, int height) {
    // Rounds outwards so that a partly covered pixel stays in the crop: x 0.1004 and width 0.2 on
    // a 1000 pixel wide image span 100.4 to 300.4, which gives columns 100 up to 301.
    const double left = std::floor(region.x * width);
    const double top = std::floor(region.y * height);
    const double right = std::ceil((region.x + region.width) * width);
    const double bottom = std::ceil((region.y + region.height) * height);
    // Must come before the casts below: clamping does not remove a NaN, and converting one to int
    // is undefined.
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom))
        return {};
    const int x0 = static_cast<int>(std::clamp(left, 0.0, static_cast<double>(width)));
    const int y0 = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(height)));
    const int x1 = static_cast<int>(std::clamp(right, 0.0, static_cast<double>(width)));
    const int y1 = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(height)));
    // A region off the page or without area ends here as an empty rectangle. The batched caller
    // still gives it a slot; the single-region caller stops on its size.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawScaled(const cv::Mat& source, const cv::Rect& crop, double scale, cv::Mat& canvas,
                double left, double top) {
    const int width = static_cast<int>(std::lround(crop.width * scale));
    const int height = static_cast<int>(std::lround(crop.height * scale));
    // A very small crop or scale can round to zero pixels, a size cv::resize rejects with an
    // exception.
    if (width < 1 || height < 1)
        return;
    cv::Mat scaled;
    cv::resize(source(crop), scaled, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    const cv::Rect target(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                          width, height);
    // OpenCV throws when a sub-rectangle reaches outside its matrix, so only the part shared with
    // the canvas is copied, and the source rectangle is shifted by the same amount.
    const cv::Rect inside = target & cv::Rect(0, 0, canvas.cols, canvas.rows);
    if (inside.area() > 0)
        scaled(cv::Rect(inside.x - target.x, inside.y - target.y, inside.width, inside.height))
            .copyTo(canvas(inside));
}

TextRecognitionOptions readingOptions(std::optional<float> minimumTextHeightFraction) {
    TextRecognitionOptions options;
    options.languageCorrection = false;
    // Without a value the recogniser's own default stays in force.
    if (minimumTextHeightFraction)
        options.minimumTextHeightFraction = static_cast<double>(*minimumTextHeightFraction);
    return options;
}

// The box must already be in page fractions; the line's own box is in canvas pixels and is not
// used here.
TextFragment lineFragment(const RecognizedLine& line, int page, BoundingBox box) {
    TextFragment fragment;
    fragment.text = line.text;
    fragment.provenance = Provenance(page, box, TextSource::ocr, line.confidence);
    return fragment;
}

} // namespace

// Needs the tops in ascending order, as it searches from the last slot upwards. With crops 30
// pixels high at upscale 2, the slots start at 24 and 108: a centre at 90 belongs to slot 0, whose
// limit is 24 + 60 + 12 = 96, while centres at 100 or 10 belong to none.
std::optional<std::size_t> VisionTextRecognizer::slotForLine(const std::vector<double>& slotTops,
                                                             const std::vector<int>& cropHeights,
                                                             double upscale, double centre) {
    for (std::size_t i = slotTops.size(); i-- > 0;) {
        if (slotTops[i] <= centre) {
            if (centre <= slotTops[i] + cropHeights[i] * upscale + 12)
                return i;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Holds every argument besides the image that shapes the result, the page number included because
// the fragments carry it. A new argument that changes the reading needs a tag here, or differing
// calls would share one cache entry.
std::vector<std::string>
VisionTextRecognizer::cacheTags(const std::vector<BoundingBox>& regions, int page, double upscale,
                                int perBatch,
                                std::optional<float> minimumTextHeightFraction) const {
    std::string regionTag;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (i > 0)
            regionTag += ';';
        const auto& r = regions[i];
        regionTag += OCRCache::decimalTag(r.x) + "," + OCRCache::decimalTag(r.y) + "," +
                     OCRCache::decimalTag(r.width) + "," + OCRCache::decimalTag(r.height);
    }
    return {"page " + std::to_string(page), "upscale " + OCRCache::decimalTag(upscale),
            "perBatch " + std::to_string(perBatch),
            "minHeight " + (minimumTextHeightFraction
                                ? OCRCache::decimalTag(*minimumTextHeightFraction)
                                : "default"),
            regionTag};
}

std::vector<std::vector<TextFragment>>
VisionTextRecognizer::recognizeRegions(const Image& image, const std::vector<BoundingBox>& regions,
                                       int page, double upscale, int perBatch,
                                       std::optional<float> minimumTextHeightFraction) const {
    using Result = std::vector<std::vector<TextFragment>>;
    const auto tags = cacheTags(regions, page, upscale, perBatch, minimumTextHeightFraction);
    return OCRCache::cachedValue<Result>("regions", image, tags, [&] {
        // Sized up front so that a region that is skipped or yields no text keeps its empty list
        // and the indices still match the regions.
        Result result(regions.size());
        const int W = image.width();
        const int H = image.height();
        if (W < 1 || H < 1)
            return result;
        const cv::Mat source = image.bgr();
        // A step of 0 would never end the loop below, and a negative one would turn into a huge
        // unsigned number.
        const std::size_t batch = static_cast<std::size_t>(std::max(perBatch, 1));
        for (std::size_t first = 0; first < regions.size(); first += batch) {
            const std::size_t last = std::min(first + batch, regions.size());
            std::vector<cv::Rect> crops;
            double widest = 0;
            // One margin above the first crop and one below each: crops 30 and 20 pixels high at
            // upscale 2 need 24 + 60 + 24 + 40 + 24 = 172 pixels.
            double heightSum = slotMargin;
            for (std::size_t i = first; i < last; ++i) {
                crops.push_back(cropFor(regions[i], W, H));
                widest = std::max(widest, static_cast<double>(crops.back().width));
                heightSum += crops.back().height * upscale + slotMargin;
            }
            const double canvasWidthValue = std::trunc(widest * upscale + 2 * slotMargin);
            const double canvasHeightValue = std::trunc(heightSum);
            // Checked as doubles before the casts, so a huge size cannot overflow int; the negated
            // comparisons also reject NaN. Only this batch is given up, and later ones are still
            // read.
            if (!(canvasWidthValue > smallestCanvas) || !(canvasHeightValue > smallestCanvas) ||
                canvasWidthValue * canvasHeightValue > maxCanvasPixels)
                continue;
            const int canvasWidth = static_cast<int>(canvasWidthValue);
            const int canvasHeight = static_cast<int>(canvasHeightValue);
            cv::Mat canvas(canvasHeight, canvasWidth, CV_8UC3, cv::Scalar::all(255));
            std::vector<double> slotTops;
            std::vector<int> cropHeights;
            double slotTop = slotMargin;
            for (const auto& crop : crops) {
                // Recorded even for a crop that is not drawn, so that a slot number is also an
                // index into the crops. The step at the end of the loop must match the height sum
                // above.
                slotTops.push_back(slotTop);
                cropHeights.push_back(crop.height);
                if (crop.width >= smallestDrawnCrop && crop.height >= smallestDrawnCrop)
                    drawScaled(source, crop, upscale, canvas, slotMargin, slotTop);
                slotTop += crop.height * upscale + slotMargin;
            }
            const RecognizedPage recognized =
                recognizeText(Image(canvas), readingOptions(minimumTextHeightFraction));
            for (const auto& paragraph : recognized.paragraphs) {
                for (const auto& line : paragraph.lines) {
                    const double top = line.box.y;
                    const double centre = top + line.box.height * 0.5;
                    const auto slot = slotForLine(slotTops, cropHeights, upscale, centre);
                    if (!slot)
                        continue;
                    const cv::Rect& crop = crops[*slot];
                    // Undoes the drawing: take off the slot's origin, divide by the upscale, add
                    // the crop's corner, divide by the page size. At upscale 2, a line at x 44 in
                    // a crop starting at column 100 of a 1000 pixel wide page lands at (100 + 20 /
                    // 2) / 1000 = 0.11.
                    const BoundingBox box{(crop.x + (line.box.x - slotMargin) / upscale) / W,
                                          (crop.y + (top - slotTops[*slot]) / upscale) / H,
                                          line.box.width / upscale / W,
                                          line.box.height / upscale / H};
                    // The slot counts within the batch, so the batch's first index is added to
                    // reach the region.
                    result[first + *slot].push_back(lineFragment(line, page, box));
                }
            }
        }
        return result;
    });
}

std::vector<TextFragment> VisionTextRecognizer::recognizeRegion(const Image& image, int page,
                                                                const BoundingBox& region,
                                                                double scale) const {
    const int W = image.width();
    const int H = image.height();
    const cv::Rect crop = cropFor(region, W, H);
    // Also catches the empty crop of an image without pixels, so the divisions by W and H below
    // never meet a zero.
    if (crop.width < smallestRegionCrop || crop.height < smallestRegionCrop)
        return {};
    // A margin on both sides: a 200 by 50 crop at scale 3 gives a 632 by 182 canvas.
    const double canvasWidthValue = std::trunc(crop.width * scale + 2 * regionMargin);
    const double canvasHeightValue = std::trunc(crop.height * scale + 2 * regionMargin);
    if (!(canvasWidthValue > smallestCanvas) || !(canvasHeightValue > smallestCanvas) ||
        canvasWidthValue * canvasHeightValue > maxCanvasPixels)
        return {};
    cv::Mat canvas(static_cast<int>(canvasHeightValue), static_cast<int>(canvasWidthValue), CV_8UC3,
                   cv::Scalar::all(255));
    drawScaled(image.bgr(), crop, scale, canvas, regionMargin, regionMargin);
    std::vector<TextFragment> fragments;
    const RecognizedPage recognized = recognizeText(Image(canvas), readingOptions(std::nullopt));
    for (const auto& paragraph : recognized.paragraphs) {
        for (const auto& line : paragraph.lines) {
            // The same mapping as in the batched path, with the fixed margin as origin on both
            // axes. Every line is kept, even one found in the margin.
            const BoundingBox box{(crop.x + (line.box.x - regionMargin) / scale) / W,
                                  (crop.y + (line.box.y - regionMargin) / scale) / H,
                                  line.box.width / scale / W, line.box.height / scale / H};
            fragments.push_back(lineFragment(line, page, box));
        }
    }
    return fragments;
}

} // namespace vx
