#pragma once

// A page's image coverage and its rendering to an RGB bitmap on white.

#include <optional>

#include "ingest/ContentWalk.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/RgbImage.h"

namespace vx::PDFPageInspector {

// The largest share of the page (0...1) that one image of the page's own
// XObject resources has samples for.
double largestImageShare(const pdf::PdfPage& page);
// Whether drawing the page shows anything its text layer and vector paths do
// not describe: images (drawn objects or inline), forms, shadings, pattern
// fills, Type 3 glyphs or annotation appearances. A page whose content cannot be read to
// its end counts as drawing them too.
bool drawsRasterContent(const pdf::PdfPage& page);
// The part of that answer outside the content stream: annotation appearances
// and Type 3 glyphs.
bool drawsRasterBesideContent(const pdf::PdfPage& page);
// The part in the content stream, as one handler of a walk of it.
class RasterScan final : public ingest::ContentHandler {
public:
    void handle(ingest::ContentOp op, ingest::Operands operands,
                const ingest::ContentWalk& walk) override;
    bool finish(ingest::ContentWalk::Outcome outcome) const;

private:
    bool raster_ = false;
};

// The pixel size of the page drawn upright at `scale` pixels a point; nothing
// when it would be less than one pixel or more than a million on a side.
struct PixelSize {
    int width = 0;
    int height = 0;
};
std::optional<PixelSize> renderedSize(const pdf::PdfPage& page, double scale);
// The page drawn upright at `scale` pixels a point, renderedSize() pixels;
// nothing when it has no such size or the bitmap cannot be made.
std::optional<pdf::RgbImage> renderPageImage(const pdf::PdfPage& page, double scale);

} // namespace vx::PDFPageInspector
