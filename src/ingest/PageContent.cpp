/*
 * Runs the page's scans together as handlers of a single content walk, then asks each one for its
 * result. The walk gets only raw pointers, so the scans, held as locals of read, must live until
 * their results are taken. Outcomes are matched to scans by position in the handler list, so the
 * list must not change after the walk.
 */
#include "ingest/PageContent.h"

#include <memory>

#include "ingest/PDFPageInspector.h"
#include "ingest/PDFRulingExtractor.h"

namespace vx::PageContent {

namespace {

// A scan whose making threw stays out of the walk and gives nothing.
template <typename Scan, typename... Arguments>
std::unique_ptr<Scan> makeScan(Arguments&&... arguments) {
    try {
        return std::make_unique<Scan>(std::forward<Arguments>(arguments)...);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

Content read(const pdf::PdfPage& page, const Request& request) {
    using Outcome = ingest::ContentWalk::Outcome;
    Content content;
    // Without a document or a page dictionary the caller gets the defaults: empty lists, no raster
    // and no ink.
    if (!page.document || page.document->pageDictionary(page.index).isNull())
        return content;
    auto visibility = makeScan<PDFPageScanner::VisibilityScan>(page);
    auto glyphs = makeScan<PDFGlyphScanner::GlyphScan>(page, request.expectedGlyphs);
    PDFRulingExtractor::RulingScan rulings;
    PDFPageInspector::RasterScan raster;
    std::unique_ptr<PDFVectorInk::InkScan> ink;
    if (request.inkPixelsPerPoint &&
        PDFVectorInk::InkScan::isModelled(page, *request.inkPixelsPerPoint))
        ink = makeScan<PDFVectorInk::InkScan>(page, *request.inkPixelsPerPoint);

    std::vector<ingest::ContentHandler*> handlers{&rulings, &raster};
    for (ingest::ContentHandler* scan : {static_cast<ingest::ContentHandler*>(visibility.get()),
                                         static_cast<ingest::ContentHandler*>(glyphs.get()),
                                         static_cast<ingest::ContentHandler*>(ink.get())})
        if (scan)
            handlers.push_back(scan);
    const std::vector<Outcome> outcomes = ingest::ContentWalk::walk(page, handlers);
    const auto outcomeOf = [&](const ingest::ContentHandler* scan) {
        for (std::size_t i = 0; i < handlers.size(); ++i)
            if (handlers[i] == scan)
                return outcomes[i];
        return Outcome::failed;
    };

    content.rulings = rulings.finish(page);
    content.drawsRaster =
        PDFPageInspector::drawsRasterBesideContent(page) || raster.finish(outcomeOf(&raster));
    // Only a failed walk leaves the default here; under any other outcome the scan's result is
    // kept. The ink differs: its scan is handed the outcome and gives nothing unless the content
    // was read to its end.
    if (visibility && outcomeOf(visibility.get()) != Outcome::failed)
        content.visibility = visibility->finish();
    if (glyphs && outcomeOf(glyphs.get()) != Outcome::failed)
        content.glyphs = glyphs->finish();
    if (ink)
        content.ink = ink->finish(outcomeOf(ink.get()));
    return content;
}

} // namespace vx::PageContent
