/*
 * Converts a page result to JSON and back, and supplies the engine that refuses every request. The
 * two conversions must keep the same keys and agree on which are optional, or stored results stop
 * decoding.
 */
#include "ocr/OCRPageResult.h"

namespace vx {

// Leaves cellBoxes empty even when tables are given, so the caller must fill in one list per table
// to keep the two parallel.
OCRPageResult::OCRPageResult(std::vector<TextFragment> fragments_,
                             std::vector<ExtractedTable> tables_, double aspectRatio_,
                             std::optional<double> skewRadians_)
    : fragments(std::move(fragments_))
    , tables(std::move(tables_))
    , aspectRatio(aspectRatio_)
    , skewRadians(skewRadians_) {}

void to_json(Json& json, const OCRPageResult& result) {
    json = Json::object();
    json::put(json, "fragments", result.fragments);
    json::put(json, "tables", result.tables);
    json::put(json, "aspectRatio", result.aspectRatio);
    json::put(json, "cellBoxes", result.cellBoxes);
    json::put(json, "paragraphBoxes", result.paragraphBoxes);
    json::putOptional(json, "skewRadians", result.skewRadians);
}

// Only skewRadians may be absent. Fields are assigned one by one, so a failure partway leaves
// `result` partly filled and it should be discarded.
void from_json(const Json& json, OCRPageResult& result) {
    json::expectObject(json, "an OCR page result");
    result.fragments = json::required<std::vector<TextFragment>>(json, "fragments");
    result.tables = json::required<std::vector<ExtractedTable>>(json, "tables");
    result.aspectRatio = json::required<double>(json, "aspectRatio");
    result.cellBoxes = json::required<std::vector<std::vector<VisionCell>>>(json, "cellBoxes");
    result.paragraphBoxes = json::required<std::vector<BoundingBox>>(json, "paragraphBoxes");
    result.skewRadians = json::optional<double>(json, "skewRadians");
}

// The message is the same for whatever kind is passed; callers tell errors apart by kind().
OCRError::OCRError(Kind kind)
    : Error("Text recognition is not available on this computer.")
    , kind_(kind) {}

// Throws before looking at its input, so even empty image data gives this error.
OCRPageResult UnavailableOCREngine::recognize(std::span<const std::uint8_t>, int) const {
    throw OCRError(OCRError::Kind::unavailable);
}

} // namespace vx
