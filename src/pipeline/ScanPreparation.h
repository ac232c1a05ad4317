#pragma once

// Making a scanned, photographed or rendered page image ready for OCR: turned
// upright, rectified, recognised, read again without the minimum text height
// when that gives more text, and upscaled and read again when the text is too
// small. Also the route text that tells a page's report what was done.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ocr/DocumentRecognizer.h"
#include "pipeline/ExtractionPipeline.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

// The page image as preparation turned it upright and rectified it, before
// any upscaling, with how it was made and what the recogniser read of it and
// of its enlargements. Safe to share between threads.
struct ExtractionPipeline::PreparedPicture {
    Image image;
    int turns = 0;
    bool rectified = false;
    RectificationPlan plan;
    // How it was made: whether its orientation was detected, whether
    // rectification was asked for, and the render scale of the drawn page it
    // came from (none for an image that was not drawn here).
    bool orientationDetected = false;
    bool rectificationAsked = false;
    std::optional<double> renderScale;
    PictureReadings readings;

    // The readings of `image` enlarged by `factor`.
    PictureReadings& enlargedReadings(double factor);

private:
    std::mutex mutex_;
    std::map<double, std::unique_ptr<PictureReadings>> enlarged_;
};

} // namespace vx

namespace vx::ScanPreparation {

// The document recognizer with the options' languages, language correction and
// custom words; the minimum text height only when asked for and set.
VisionDocumentRecognizer recognitionSettings(const PipelineOptions& options, bool useMinimumHeight);

// Pixels a point for rendering a page for recognition: the option renderScale,
// lowered so that the longer side of the media box stays within maxRenderSide.
double pageRenderScale(double mediaWidth, double mediaHeight, const PipelineOptions& options);
double pageRenderScale(const pdf::PdfPage& page, const PipelineOptions& options);

// The factor to enlarge an image by whose recognised fragments are
// `heightsInPixels` high, or none when the text is large enough, too few
// fragments were read or the gain would be too small.
std::optional<double> upscaleFactor(std::vector<double> heightsInPixels, int longerSide,
                                    const PipelineOptions& options);

// Work on the picture as recognition will read it (turned and rectified), run
// on a thread of its own while the recogniser reads; preparation returns once
// both are done. The work's stop token is set when preparation fails. A
// rectified page whose orientation is told from its first reading gives the
// work the picture before that reading; when the reading shows the page
// turned, that work is asked to stop and the turned picture is given.
using AlongsideRecognition = std::function<void(const Image&, std::stop_token)>;

// Throws what recognition throws, and vx::Cancelled between recognitions.
ExtractionPipeline::Prepared preparePageImage(const Image& image, int page, bool useMinimumHeight,
                                              const std::optional<OCRPageResult>& givenOCR,
                                              bool rectify, const PipelineOptions& options,
                                              std::stop_token stop,
                                              const AlongsideRecognition& alongside = {});

// The rest of preparePageImage for a picture already turned and rectified:
// recognised (what its readings hold is not read again), read again without
// the minimum text height when asked, upscaled. Keeps the picture in the
// result when recognised without the minimum text height.
ExtractionPipeline::Prepared
recognisePicture(std::shared_ptr<ExtractionPipeline::PreparedPicture> picture, int page,
                 bool useMinimumHeight, const std::optional<OCRPageResult>& givenOCR,
                 const PipelineOptions& options, std::stop_token stop,
                 const AlongsideRecognition& alongside = {});

// Writes into a page's report how its picture was turned and levelled, so
// that the page can be shown as it was read (see `pictureAsRead`).
void recordGeometry(PageReport& report, const ExtractionPipeline::Prepared& prepared);

// The picture a page was read from, made again from the page's own picture
// (at any size): turned upright by `quarterTurns`, levelled by `plan`, turned
// back. Boxes read from the page are fractions of it. The picture unchanged
// when the plan is the identity or cannot be applied to it.
Image pictureAsRead(const Image& picture, int quarterTurns, const RectificationPlan& plan);
// Its size for a picture of `width` × `height`, without making it.
std::pair<double, double> pictureAsReadSize(double width, double height, int quarterTurns,
                                            const RectificationPlan& plan);

// `base`, followed by what preparation did in brackets when it did anything.
std::string routeText(const std::string& base, const ExtractionPipeline::Prepared& prepared);

} // namespace vx::ScanPreparation
