#pragma once

// Making a scanned, photographed or rendered page image ready for OCR: turned
// upright, rectified, recognised, read again without the minimum text height
// when that gives more text, and upscaled and read again when the text is too
// small. Also the route text that tells a page's report what was done.

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ocr/DocumentRecognizer.h"
#include "pipeline/ExtractionPipeline.h"
#include "platform/pdf/PdfDocument.h"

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

// Throws what recognition throws, and vx::Cancelled between recognitions.
ExtractionPipeline::Prepared preparePageImage(const Image& image, int page, bool useMinimumHeight,
                                              const std::optional<OCRPageResult>& givenOCR,
                                              bool rectify, const PipelineOptions& options,
                                              std::stop_token stop);

// `base`, followed by what preparation did in brackets when it did anything.
std::string routeText(const std::string& base, const ExtractionPipeline::Prepared& prepared);

} // namespace vx::ScanPreparation
