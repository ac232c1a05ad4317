#pragma once

// What a page's vector paths paint, as the ruling scan of its drawing would
// meet it: axis-aligned boxes of ink taken from its strokes and fills, with
// their widths, dashes, caps, joins, colours and rectangular clips. Text is
// not part of it; the page's words stand for their glyphs.

#include <memory>
#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "ingest/ContentWalk.h"
#include "platform/pdf/PdfDocument.h"

namespace vx::PDFVectorInk {

// Boxes in page fractions of the media box, top-left origin.
struct Ink {
    // Dark enough that the scan reads them as ink.
    std::vector<BoundingBox> dark;
    // Near the scan's ink threshold in colour: ink that may or may not be there.
    std::vector<BoundingBox> uncertain;
    // Ink known only by its bounds (curves, slanted edges, fills whose
    // overlaps may cut holes): any part of the box may be ink.
    std::vector<BoundingBox> bounded;
    // Painted, but light enough to stay out of the ink.
    std::vector<BoundingBox> tinted;
    // Where lighter paint was laid over ink: what shows there, the boxes above
    // cannot tell; only a drawing of that part of the page can.
    std::vector<BoundingBox> hidden;
    friend bool operator==(const Ink&, const Ink&) = default;
};

// Above this many boxes the paths are not modelled.
inline constexpr std::size_t maxBoxes = 20000;

// The page's ink drawn at `pixelsPerPoint`, which sets how wide the thinnest
// stroke is drawn; nothing when the page draws something its paths cannot
// tell (images, forms, shadings, patterns, Type 3 glyphs, annotation
// appearances, transparency, clips other than rectangles, colour spaces of
// its own, text used as a clip, a rotated page) or its content cannot be read
// to its end.
std::optional<Ink> extractVectorInk(const pdf::PdfPage& page, double pixelsPerPoint);

// The scan as one handler of a walk of the page's content.
class InkScan final : public ingest::ContentHandler {
public:
    // Whether the page's ink can be modelled at all (an upright page with a
    // media box); a scan is made only for such a page.
    static bool isModelled(const pdf::PdfPage& page, double pixelsPerPoint);

    InkScan(const pdf::PdfPage& page, double pixelsPerPoint);
    ~InkScan() override;
    void handle(ingest::ContentOp op, ingest::Operands operands,
                const ingest::ContentWalk& walk) override;
    // Nothing unless the walk read the content to its end without the scan
    // meeting what it cannot model.
    std::optional<Ink> finish(ingest::ContentWalk::Outcome outcome) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vx::PDFVectorInk
