#pragma once

// The image jobs of the page walk: render a PDF page and prepare or recognise
// it, read a page image with the PP-OCR reader, find its ruling lines, re-read
// small regions of it, and load the pages of an image file. Each job reads only
// what it is given, so that it can run directly or as the shared work of
// concurrent readings.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFVectorInk.h"
#include "ocr/DocumentRecognizer.h"
#include "ocr/PPOCRv6Reader.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ImageDocuments.h"
#include "pipeline/ScanPreparation.h"
#include "platform/image/Image.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PageImages {

// A rendered page as an image (blue, green, red samples).
Image imageFromRgb(const pdf::RgbImage& rendered);
// The page drawn at its render scale; none when it cannot be drawn.
std::optional<Image> renderPage(const pdf::PdfPage& page, const PipelineOptions& options);

// Rendered and prepared without the minimum text height, without an earlier
// reading and without rectification; none when rendering fails.
std::optional<ExtractionPipeline::Prepared> renderAndPreparePage(const pdf::PdfPage& page,
                                                                 const PipelineOptions& options,
                                                                 int pageIndex,
                                                                 std::stop_token stop);
// Rendered and prepared with the minimum text height, the page's earlier
// reading and the rectification flag; none when rendering fails. The picture
// of an earlier preparation of the page (`drawn`, from renderAndPreparePage)
// is recognised again instead when it is what this preparation would draw,
// turn and rectify: the page is then neither drawn nor turned again, and
// what the recogniser read of it is not read again.
std::optional<ExtractionPipeline::Prepared>
renderAndPrepareForOCR(const pdf::PdfPage& page, const PipelineOptions& options, int pageIndex,
                       const std::optional<OCRPageResult>& earlier, bool rectify,
                       std::stop_token stop,
                       std::shared_ptr<ExtractionPipeline::PreparedPicture> drawn = nullptr,
                       const ScanPreparation::AlongsideRecognition& alongside = {});
// Rendered for its ruling lines only: the tables of a page whose words are
// known, without text recognition; none when rendering fails.
std::optional<OCRPageResult> renderAndFindTables(const pdf::PdfPage& page,
                                                 const std::vector<PositionedWord>& words,
                                                 const PipelineOptions& options, int pageIndex,
                                                 std::stop_token stop);
// The same tables of a page that draws no raster content, without drawing it:
// its vector `rulings` (page fractions of the upright page) stand for what the
// ruling scan of its rendering, `size` pixels, would find.
OCRPageResult findTablesFromVectors(PDFPageInspector::PixelSize size,
                                    const std::vector<RulingLine>& rulings,
                                    const std::vector<PositionedWord>& words,
                                    const PipelineOptions& options, int pageIndex);
// The lines the ruling scan of the page's drawing at `scale`, `size` pixels,
// would find, read from the ink of its vector paths (`ink`, page fractions of
// the upright page) beside its words' boxes (`text`). Ink known only by its
// bounds and long enough to hold a line is read from a drawing of its part of
// the page alone. None when that cannot tell and the page must be drawn.
std::optional<std::vector<RulingLine>> scannedPageInk(const pdf::PdfPage& page, double scale,
                                                      PDFPageInspector::PixelSize size,
                                                      const PDFVectorInk::Ink& ink,
                                                      const std::vector<BoundingBox>& text);
// The tables of a page found from the lines of scannedPageInk(); none when it
// has no answer.
std::optional<OCRPageResult> findTablesFromInk(const pdf::PdfPage& page, double scale,
                                               PDFPageInspector::PixelSize size,
                                               const PDFVectorInk::Ink& ink,
                                               const std::vector<PositionedWord>& words,
                                               const PipelineOptions& options, int pageIndex);

// Throws vx::Cancelled before the reader starts, else what the reader throws.
std::vector<PPOCRLine> readPPOCRLines(const PPOCRv6Reader& reader, const Image& image,
                                      std::stop_token stop);
// Never throws.
std::vector<RulingLine> imageRulings(const Image& image, double skewRadians);
// One fragment list per region. Throws vx::Cancelled before the reader starts,
// else what the reader throws.
std::vector<std::vector<TextFragment>> rereadRegions(const Image& image,
                                                     const std::vector<BoundingBox>& regions,
                                                     int page, int perBatch, double upscale,
                                                     std::stop_token stop);

// Every page of an image file, each no longer than `sideLimit` pixels on its
// longer side (7016 when the limit is not positive). Throws PipelineError
// naming the file: unreadable when it cannot be read or holds no picture,
// tooManyPages past maxDocumentPages.
std::vector<Image> loadImagePages(const std::filesystem::path& path, double sideLimit);
// The same pages for the image reading, decoded and fitted one at a time as
// it asks for them. Throws as loadImagePages does, for the file as a whole;
// a page that cannot be decoded comes back as nothing when asked for.
ImageSource openImagePages(const std::filesystem::path& path, double sideLimit);

} // namespace vx::PageImages
