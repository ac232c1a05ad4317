#pragma once

// The horizontal and vertical lines a page paints as vector graphics (stroked
// lines and rectangles, thin filled bars), as ruling lines in page fractions
// of the unrotated media box.

#include <memory>
#include <vector>

#include "core/Document.h"
#include "ingest/ContentWalk.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PDFRulingExtractor {

// A bound on work: the most segments, rectangles and rulings a page keeps.
inline constexpr std::size_t maxSegments = 10000;

// The scan as one handler of a walk of the page's content. A walk that ends
// early, or a scan that throws, keeps the rulings found until then.
class RulingScan final : public ingest::ContentHandler {
public:
    RulingScan();
    ~RulingScan() override;
    void handle(ingest::ContentOp op, ingest::Operands operands,
                const ingest::ContentWalk& walk) override;
    std::vector<RulingLine> finish(const pdf::PdfPage& page) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::vector<RulingLine> extractRulings(const pdf::PdfPage& page);

} // namespace vx::PDFRulingExtractor
