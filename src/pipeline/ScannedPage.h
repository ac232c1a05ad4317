#pragma once

// A page read by OCR: the words recognition found (or the PP-OCR reader's in
// their place or beside them), cleaned of foreign scripts, rotated text and
// watermarks; the page's tables from the grid builder or from the recognised
// table regions, re-cut by the image's ruling lines, with split columns and
// header rows; and the empty cells of those tables read a second time.

#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "core/Document.h"
#include "core/PageReport.h"
#include "ocr/OCRPageResult.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ScanPreparation.h"
#include "pipeline/SelectiveCellRecovery.h"
#include "platform/image/Image.h"

namespace vx {

// The page and its report (milliseconds left at 0). `ocr` is the recognition of
// `image`; `image` is absent when the caller has none (no PP-OCR read, no
// ruling lines and no cell recovery then). `route`, `textLayerVerdict` and
// `imageCoverage` go into the report unchanged. Throws only vx::Cancelled, and
// releases the page's default tables for the other readings however it ends.
// `reader` re-reads the crops of empty cells.
// The page's PP-OCR reading, started beside the recognition of its prepared
// picture, so that readScannedPage finds it done or under way; none when the
// pipeline has no PP-OCR reader or no work shared between its readings.
ScanPreparation::AlongsideRecognition ppocrAlongside(const ExtractionPipeline& pipeline, int page);

std::pair<Page, PageReport>
readScannedPage(const ExtractionPipeline& pipeline, const OCRPageResult& ocr,
                const std::optional<Image>& image, int page, const std::string& route,
                const std::string& textLayerVerdict, double imageCoverage, std::stop_token stop,
                const RegionReader& reader = pageRegionReader());

} // namespace vx
