#pragma once

// A PDF page read from its own text layer: its fragments and ruling lines
// brought into the frame in which the text reads, rotated text marked, the
// page's table regions recognised when wanted, and its tables built at once or
// left to table assembly once page furniture is known.

#include <map>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/PageReport.h"
#include "ingest/TextLayerQuality.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/OwnedPdfPage.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

// What the text-layer pages of one reading leave to table assembly, by page index.
struct TextLayerPageInputs {
    std::map<int, ExtractionPipeline::DeferredGrid> deferredGrids;
    // Reading-frame rulings of the pages whose text is upright.
    std::map<int, std::vector<RulingLine>> rulingsByPage;
    // Page height over width in the reading frame.
    std::map<int, double> aspectRatios;
};

// The page and its report (milliseconds left at 0). The recognition of the
// page's table regions may go on for other readings after this one has
// returned; it holds its own share of the document. `prepared` is the page's
// prepared image from the caller's scan check; `selectiveRecovery` whether the
// Rule::selectiveCellRecovery was on when the reading began; `recognised`
// whether the page is a scan whose text layer a recogniser wrote
// (RecognisedTextLayer.h): its words are then recognised text, the figures
// the recogniser broke at a mark are joined again, and the page's text
// source is OCR. Never throws: a failed or stopped recognition only leaves
// the page without table regions.
std::pair<Page, PageReport> buildTextLayerPage(
    const ExtractionPipeline& pipeline, const OwnedPdfPage& page, int index,
    const TextLayerQuality& quality, double imageCoverage, std::optional<double> agreement,
    const std::optional<ExtractionPipeline::Prepared>& prepared, bool selectiveRecovery,
    TextLayerPageInputs& inputs, std::stop_token stop, bool recognised = false);

// The route of a page read from a text layer that a recogniser wrote.
inline constexpr std::string_view recognisedTextLayerRoute =
    "textLayer [recognised text over the page's picture]";

} // namespace vx
