#pragma once

// What OCR of one page image yields, and the one-operation engine interface.

#include <optional>
#include <span>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Table.h"

namespace vx {

struct OCRPageResult {
    std::vector<TextFragment> fragments;
    std::vector<ExtractedTable> tables;
    double aspectRatio = 1;
    // One list per table, parallel to `tables`.
    std::vector<std::vector<VisionCell>> cellBoxes;
    std::vector<BoundingBox> paragraphBoxes;
    std::optional<double> skewRadians;

    OCRPageResult() = default;
    // Cell and paragraph boxes start empty.
    OCRPageResult(std::vector<TextFragment> fragments, std::vector<ExtractedTable> tables,
                  double aspectRatio, std::optional<double> skewRadians);

    friend bool operator==(const OCRPageResult&, const OCRPageResult&) = default;
};

void to_json(Json& json, const OCRPageResult& result);
void from_json(const Json& json, OCRPageResult& result);

class OCRError : public Error {
public:
    enum class Kind { unavailable };
    explicit OCRError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class OCREngine {
public:
    virtual ~OCREngine() = default;
    // Recognises one encoded page image; `page` goes into every provenance and
    // table page list. Passes the engine's error on.
    virtual OCRPageResult recognize(std::span<const std::uint8_t> imageData, int page) const = 0;
};

// An engine that is never there.
class UnavailableOCREngine final : public OCREngine {
public:
    OCRPageResult recognize(std::span<const std::uint8_t> imageData, int page) const override;
};

} // namespace vx
