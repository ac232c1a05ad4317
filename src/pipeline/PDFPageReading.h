#pragma once

// One reading of an opened PDF: page after page, the page's own text layer is
// judged and either kept or, when it cannot be trusted or the page is mostly
// image and the recognised words disagree with it, replaced by OCR of the
// rendered page. Every page read gives a page and its report; table assembly
// then makes the reading's result.

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "ingest/TextLayerQuality.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

// How a page is read first, from its text layer's verdict and image coverage.
enum class PageRouteChoice {
    textLayer,
    // Rendered and recognised; the text layer stays when enough of the
    // recognised words occur in it.
    scanCheck,
    ocr,
};

PageRouteChoice choosePageRoute(const TextLayerQuality::Verdict& verdict, double imageCoverage,
                                const PipelineOptions& options);

// The route of a page the document lists but cannot hand out. The page stays
// in the result without text, the whole page marked as an unreadable region.
inline constexpr std::string_view unreadablePageRoute = "unreadable (the page could not be read)";

// `name` is the file name used in errors and handed to table assembly. The
// document is shared with the work this reading hands to other threads. The
// pages are read at once on the shared pool (one at a time when a trace
// callback is set), each from a copy of the document of its own; progress is
// reported in page order, from whichever thread finishes the page next in
// line, and no more once `stop` is set. A page that cannot be fetched is kept
// as an unreadable page (see unreadablePageRoute), never left out. Throws
// PipelineError (unreadable) for a document without pages or none of whose
// pages could be fetched,
// vx::Cancelled when `stop` is set at a page's start or in a shared wait, and
// what preparation, page reading and assembly throw (of a failing page, the
// first in page order). However it ends, the readings waiting for this
// reading's default tables are released.
ExtractionResult extractPDF(const ExtractionPipeline& pipeline,
                            std::shared_ptr<const pdf::PdfDocument> document,
                            const std::string& name, std::stop_token stop);

} // namespace vx
