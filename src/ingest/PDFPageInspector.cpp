/*
 * Answers whether a page holds images or other raster content, and renders it to a bitmap. The
 * raster question has two halves: drawsRasterBesideContent reads annotations and fonts from the
 * page's dictionaries, and RasterScan watches the content stream. drawsRasterContent asks the
 * first half first and walks the content when that finds nothing. renderPageImage takes its bitmap
 * size from renderedSize, so a page without a valid size is not rendered.
 */
#include "ingest/PDFPageInspector.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "ingest/PageResources.h"

namespace vx::PDFPageInspector {

double largestImageShare(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return 0;
    const pdf::PdfObject xobjects = ingest::pageResources(page).get("XObject");
    if (!xobjects.isDictionary())
        return 0;
    const pdf::Rect box = page.document->mediaBox(page.index);
    // At least 1, so a media box with no area does not divide by zero.
    const double area = std::max(box.width * box.height, 1.0);
    double maxShare = 0;
    for (const auto& key : xobjects.keys()) {
        const pdf::PdfObject value = xobjects.get(key);
        if (!value.isStream() || value.streamDictionary().get("Subtype").name() != "Image")
            continue;
        const pdf::PdfObject dictionary = value.streamDictionary();
        // Samples as doubles: a product beyond the 64-bit range still compares.
        const double width = static_cast<double>(dictionary.get("Width").integer().value_or(0));
        const double height = static_cast<double>(dictionary.get("Height").integer().value_or(0));
        // Samples are set against square points and capped at 1: 306 by 792 samples on a 612 by
        // 792 page give 0.5.
        const double share = std::min(std::max(width * height, 0.0) / area, 1.0);
        maxShare = std::max(maxShare, share);
    }
    return maxShare;
}

bool drawsRasterBesideContent(const pdf::PdfPage& page) {
    if (!page.document)
        return false;
    const pdf::PdfObject dictionary = page.document->pageDictionary(page.index);
    if (dictionary.isNull())
        return false;
    // Annotations are drawn from their appearance streams.
    const pdf::PdfObject annotations = dictionary.get("Annots");
    for (int i = 0; i < annotations.count(); ++i)
        if (!annotations.at(i).get("AP").isNull())
            return true;
    // One Type 3 font among the resources is enough, whether or not the page draws with it.
    const pdf::PdfObject fonts = ingest::pageResources(page).get("Font");
    if (fonts.isDictionary())
        for (const auto& key : fonts.keys())
            if (fonts.get(key).get("Subtype").name() == "Type3")
                return true;
    return false;
}

// A set flag stays set for the rest of the walk. A pattern name comes last among the colour
// operands, so the last one alone is tested, after the size check that back() needs.
void RasterScan::handle(ingest::ContentOp op, ingest::Operands operands,
                        const ingest::ContentWalk&) {
    using enum ingest::ContentOp;
    // Do draws an image or a form; a colour set by name is a pattern.
    if (op == Do || op == BI || op == sh)
        raster_ = true;
    else if ((op == scn || op == SCN) && operands.size() > 0 &&
             operands.remaining().back().kind == pdf::ContentOperand::Kind::name)
        raster_ = true;
}

bool RasterScan::finish(ingest::ContentWalk::Outcome outcome) const {
    return raster_ || outcome != ingest::ContentWalk::Outcome::complete;
}

bool drawsRasterContent(const pdf::PdfPage& page) {
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return false;
    if (drawsRasterBesideContent(page))
        return true;
    RasterScan scan;
    return scan.finish(ingest::ContentWalk::walkOne(page, scan));
}

std::optional<PixelSize> renderedSize(const pdf::PdfPage& page, double scale) {
    if (!page.document)
        return std::nullopt;
    const pdf::Rect box = page.document->mediaBox(page.index);
    // The remainder keeps its sign, so -90 is raised to 270, a quarter turn that swaps width and
    // height.
    int rotation = page.document->rotation(page.index) % 360;
    if (rotation < 0)
        rotation += 360;
    double width = box.width, height = box.height;
    if ((rotation / 90) % 2 == 1)
        std::swap(width, height);
    const double pixelWidth = std::trunc(scale * width);
    const double pixelHeight = std::trunc(scale * height);
    // Checked while still doubles, because casting a value outside int's range is undefined.
    if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth < 1 ||
        pixelHeight < 1 || pixelWidth > 1e6 || pixelHeight > 1e6)
        return std::nullopt;
    return PixelSize{static_cast<int>(pixelWidth), static_cast<int>(pixelHeight)};
}

std::optional<pdf::RgbImage> renderPageImage(const pdf::PdfPage& page, double scale) {
    const auto size = renderedSize(page, scale);
    if (!size)
        return std::nullopt;
    return page.document->render(page.index, scale, size->width, size->height);
}

} // namespace vx::PDFPageInspector
