#include "pipeline/PageImages.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "ingest/PDFPageInspector.h"
#include "ocr/ImageRulings.h"
#include "ocr/OrientationDetector.h"
#include "ocr/VisionTextRecognizer.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScanPreparation.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/image/ImageLoader.h"

namespace vx::PageImages {

namespace {

// Larger files are refused unread: no page image of a statement comes near it.
constexpr std::uintmax_t maxImageFileBytes = 512ull * 1024 * 1024;

Image imageFromRgb(const pdf::RgbImage& rendered) {
    const cv::Mat rgb(rendered.height, rendered.width, CV_8UC3,
                      const_cast<std::uint8_t*>(rendered.pixels.data()),
                      static_cast<std::size_t>(rendered.stride()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return Image(std::move(bgr));
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > maxImageFileBytes)
        return {};
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (stream.gcount() != static_cast<std::streamsize>(size))
        return {};
    return bytes;
}

} // namespace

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
    return ScanPreparation::preparePageImage(*image, pageIndex, false, std::nullopt, false, options,
                                             std::move(stop));
}

std::optional<ExtractionPipeline::Prepared>
renderAndPrepareForOCR(const pdf::PdfPage& page, const PipelineOptions& options, int pageIndex,
                       const std::optional<OCRPageResult>& earlier, bool rectify,
                       std::stop_token stop) {
    const auto image = renderPage(page, options);
    if (!image)
        return std::nullopt;
    return ScanPreparation::preparePageImage(*image, pageIndex, true, earlier, rectify, options,
                                             std::move(stop));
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

std::vector<PPOCRLine> readPPOCRLines(const PPOCRv6Reader& reader, const Image& image,
                                      std::stop_token stop) {
    throwIfCancelled(stop);
    return reader.readPPOCR(image);
}

std::vector<RulingLine> imageRulings(const Image& image, double skewRadians) {
    return ImageRulings::detectImageRulings(image, 10, skewRadians, 0.04);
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
    const std::vector<std::uint8_t> bytes = readFile(path);
    if (bytes.empty())
        throw PipelineError(PipelineError::Case::unreadable, fileName);
    const int side =
        sideLimit > 0 && sideLimit < 1e9 ? static_cast<int>(std::trunc(sideLimit)) : 7016;
    std::vector<Image> frames;
    try {
        frames = ImageLoader::decodeFrames(bytes);
    } catch (const ImageError&) {
        throw PipelineError(PipelineError::Case::unreadable, fileName);
    }
    std::vector<Image> pages;
    for (const Image& frame : frames) {
        if (frame.isEmpty())
            continue;
        if (auto fitted = OrientationDetector::downscaleToMaxSide(frame, std::max(side, 1)))
            pages.push_back(std::move(*fitted));
        else
            pages.push_back(frame);
    }
    if (pages.empty())
        throw PipelineError(PipelineError::Case::unreadable, fileName);
    return pages;
}

} // namespace vx::PageImages
