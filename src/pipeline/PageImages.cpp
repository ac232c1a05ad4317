#include "pipeline/PageImages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "ingest/PDFPageInspector.h"
#include "ocr/ImageRulings.h"
#include "ocr/OrientationDetector.h"
#include "ocr/VisionTextRecognizer.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScanPreparation.h"
#include "platform/base/RegularFile.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/image/ImageLoader.h"

namespace vx::PageImages {

namespace {

static_assert(ImageLoader::maxFrames == maxDocumentPages,
              "an image file is refused at the page limit of every document");

// The bytes of an image file; PipelineError (unreadable) naming the file when
// it is not a regular file of at most ImageLoader::maxFileBytes, or empty.
std::string imageFileBytes(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = readRegularFile(path, ImageLoader::maxFileBytes);
    } catch (const FileError&) {
    }
    if (bytes.empty())
        throw PipelineError(PipelineError::Case::unreadable, path.filename().string());
    return bytes;
}

PipelineError::Case pipelineCase(const ImageError& error) {
    return error.kind() == ImageError::Kind::tooManyFrames ? PipelineError::Case::tooManyPages
                                                           : PipelineError::Case::unreadable;
}

int largestSide(double sideLimit) {
    const int side =
        sideLimit > 0 && sideLimit < 1e9 ? static_cast<int>(std::trunc(sideLimit)) : 7016;
    return std::max(side, 1);
}

Image fitted(const Image& page, int side) {
    if (auto smaller = OrientationDetector::downscaleToMaxSide(page, side))
        return std::move(*smaller);
    return page;
}

} // namespace

Image imageFromRgb(const pdf::RgbImage& rendered) {
    const cv::Mat rgb(rendered.height, rendered.width, CV_8UC3,
                      const_cast<std::uint8_t*>(rendered.pixels.data()),
                      static_cast<std::size_t>(rendered.stride()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    // A scanned grey page draws with its grey repeated in every colour.
    return Image::keepingGrey(std::move(bgr));
}

std::optional<Image> renderPage(const pdf::PdfPage& page, const PipelineOptions& options) {
    const double scale = ScanPreparation::pageRenderScale(page, options);
    const auto rendered = PDFPageInspector::renderPageImage(page, scale);
    if (!rendered || rendered->width < 1 || rendered->height < 1)
        return std::nullopt;
    return imageFromRgb(*rendered);
}

std::optional<ExtractionPipeline::Prepared> renderAndPreparePage(const pdf::PdfPage& page,
                                                                 const PipelineOptions& options,
                                                                 int pageIndex,
                                                                 std::stop_token stop) {
    const auto image = renderPage(page, options);
    if (!image)
        return std::nullopt;
    auto prepared = ScanPreparation::preparePageImage(*image, pageIndex, false, std::nullopt, false,
                                                      options, std::move(stop));
    if (prepared.picture)
        prepared.picture->renderScale = ScanPreparation::pageRenderScale(page, options);
    return prepared;
}

std::optional<ExtractionPipeline::Prepared>
renderAndPrepareForOCR(const pdf::PdfPage& page, const PipelineOptions& options, int pageIndex,
                       const std::optional<OCRPageResult>& earlier, bool rectify,
                       std::stop_token stop,
                       std::shared_ptr<ExtractionPipeline::PreparedPicture> drawn,
                       const ScanPreparation::AlongsideRecognition& alongside) {
    if (drawn && drawn->renderScale == ScanPreparation::pageRenderScale(page, options) &&
        drawn->orientationDetected == options.detectOrientation &&
        drawn->rectificationAsked == (rectify && options.rectifyImages))
        return ScanPreparation::recognisePicture(std::move(drawn), pageIndex, true, earlier,
                                                 options, std::move(stop), alongside);
    const auto image = renderPage(page, options);
    if (!image)
        return std::nullopt;
    return ScanPreparation::preparePageImage(*image, pageIndex, true, earlier, rectify, options,
                                             std::move(stop), alongside);
}

std::optional<OCRPageResult> renderAndFindTables(const pdf::PdfPage& page,
                                                 const std::vector<PositionedWord>& words,
                                                 const PipelineOptions& options, int pageIndex,
                                                 std::stop_token stop) {
    const auto image = renderPage(page, options);
    if (!image)
        return std::nullopt;
    throwIfCancelled(stop);
    return ScanPreparation::recognitionSettings(options, false)
        .recognizeTables(*image, words, pageIndex);
}

OCRPageResult findTablesFromVectors(PDFPageInspector::PixelSize size,
                                    const std::vector<RulingLine>& rulings,
                                    const std::vector<PositionedWord>& words,
                                    const PipelineOptions& options, int pageIndex) {
    return ScanPreparation::recognitionSettings(options, false)
        .recognizeTables(rulings, words, pageIndex, size.width, size.height);
}

std::optional<std::vector<RulingLine>> scannedPageInk(const pdf::PdfPage& page, double scale,
                                                      PDFPageInspector::PixelSize size,
                                                      const PDFVectorInk::Ink& ink,
                                                      const std::vector<BoundingBox>& text) {
    using ImageRulings::InkPixels;
    // Past these, the page is drawn whole.
    constexpr std::size_t mostRegions = 64;
    constexpr double largestDrawnShare = 0.25;
    if (ink.hidden.size() + ink.bounded.size() > 16 * mostRegions)
        return std::nullopt;
    ImageRulings::InkBoxes boxes{ink.dark, ink.uncertain, {}, ink.tinted, ink.hidden, {}, {}};
    // The parts of the page to draw: each box's pixels and a margin for the
    // drawing's rounding, those that meet drawn as one.
    std::vector<InkPixels> regions;
    const auto addRegion = [&regions, size](const BoundingBox& box) {
        constexpr int margin = 2;
        const auto pixel = [](double fraction, int side) {
            return static_cast<int>(
                std::clamp(std::floor(fraction * side), 0.0, static_cast<double>(side)));
        };
        InkPixels region{std::max(pixel(box.x, size.width) - margin, 0),
                         std::max(pixel(box.y, size.height) - margin, 0),
                         std::min(pixel(box.maxX(), size.width) + 1 + margin, size.width),
                         std::min(pixel(box.maxY(), size.height) + 1 + margin, size.height)};
        for (auto other = regions.begin(); other != regions.end();) {
            if (other->x0 <= region.x1 && region.x0 <= other->x1 && other->y0 <= region.y1 &&
                region.y0 <= other->y1) {
                region = {std::min(region.x0, other->x0), std::min(region.y0, other->y0),
                          std::max(region.x1, other->x1), std::max(region.y1, other->y1)};
                regions.erase(other);
                other = regions.begin();
            } else {
                ++other;
            }
        }
        regions.push_back(region);
    };
    for (const BoundingBox& box : ink.bounded) {
        if (ImageRulings::mayHoldLine(box, size.width, size.height, ImageRulings::shortestRuling))
            addRegion(box);
        else
            boxes.bounded.push_back(box);
    }
    for (const BoundingBox& box : ink.hidden)
        addRegion(box);
    double drawnShare = 0;
    for (const InkPixels& region : regions)
        drawnShare += static_cast<double>(region.x1 - region.x0) * (region.y1 - region.y0) /
                      (static_cast<double>(size.width) * size.height);
    if (regions.size() > mostRegions || drawnShare > largestDrawnShare || !page.document)
        return std::nullopt;
    for (const InkPixels& region : regions) {
        if (region.x1 <= region.x0 || region.y1 <= region.y0)
            return std::nullopt;
        const auto drawn = page.document->renderRegion(
            page.index, scale,
            {region.x0, region.y0, region.x1 - region.x0, region.y1 - region.y0});
        if (!drawn)
            return std::nullopt;
        const auto found = ImageRulings::drawnInk(imageFromRgb(*drawn), region.x0, region.y0);
        boxes.drawn.insert(boxes.drawn.end(), found.begin(), found.end());
        boxes.drawnRegions.push_back(region);
    }
    return ImageRulings::scannedInkRulings(boxes, text, size.width, size.height,
                                           ImageRulings::thickestRuling,
                                           ImageRulings::shortestRuling);
}

std::optional<OCRPageResult> findTablesFromInk(const pdf::PdfPage& page, double scale,
                                               PDFPageInspector::PixelSize size,
                                               const PDFVectorInk::Ink& ink,
                                               const std::vector<PositionedWord>& words,
                                               const PipelineOptions& options, int pageIndex) {
    std::vector<BoundingBox> text;
    text.reserve(words.size());
    for (const PositionedWord& word : words)
        text.push_back(word.box);
    const auto found = scannedPageInk(page, scale, size, ink, text);
    if (!found)
        return std::nullopt;
    return ScanPreparation::recognitionSettings(options, false)
        .recognizeTablesOfFoundRulings(*found, words, pageIndex, size.width, size.height);
}

std::vector<PPOCRLine> readPPOCRLines(const PPOCRv6Reader& reader, const Image& image,
                                      std::stop_token stop) {
    throwIfCancelled(stop);
    return reader.readPPOCR(image);
}

std::vector<RulingLine> imageRulings(const Image& image, double skewRadians) {
    return ImageRulings::detectImageRulings(image, ImageRulings::thickestRuling, skewRadians,
                                            ImageRulings::shortestRuling);
}

std::vector<std::vector<TextFragment>> rereadRegions(const Image& image,
                                                     const std::vector<BoundingBox>& regions,
                                                     int page, int perBatch, double upscale,
                                                     std::stop_token stop) {
    throwIfCancelled(stop);
    return VisionTextRecognizer().recognizeRegions(image, regions, page, upscale, perBatch,
                                                   std::nullopt);
}

std::vector<Image> loadImagePages(const std::filesystem::path& path, double sideLimit) {
    const std::string fileName = path.filename().string();
    const std::string bytes = imageFileBytes(path);
    std::vector<Image> frames;
    try {
        frames = ImageLoader::decodeFrames(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    } catch (const ImageError& error) {
        throw PipelineError(pipelineCase(error), fileName);
    }
    const int side = largestSide(sideLimit);
    std::vector<Image> pages;
    for (const Image& frame : frames)
        if (!frame.isEmpty())
            pages.push_back(fitted(frame, side));
    if (pages.empty())
        throw PipelineError(PipelineError::Case::unreadable, fileName);
    return pages;
}

ImageSource openImagePages(const std::filesystem::path& path, double sideLimit) {
    std::shared_ptr<ImageLoader::ImagePages> pages;
    try {
        pages = std::make_shared<ImageLoader::ImagePages>(imageFileBytes(path));
    } catch (const ImageError& error) {
        throw PipelineError(pipelineCase(error), path.filename().string());
    }
    const int side = largestSide(sideLimit);
    return {pages->count(), [pages, side](int index) -> std::optional<Image> {
                try {
                    Image page = pages->page(index);
                    if (page.isEmpty())
                        return std::nullopt;
                    return fitted(page, side);
                } catch (const ImageError&) {
                    return std::nullopt;
                }
            }};
}

} // namespace vx::PageImages
