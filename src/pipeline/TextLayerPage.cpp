#include "pipeline/TextLayerPage.h"

#include <algorithm>
#include <functional>
#include <string>

#include "grid/GridBuilder.h"
#include "grid/RotatedText.h"
#include "grid/TextOrientation.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/PageContent.h"
#include "ocr/WordSpaces.h"
#include "pipeline/DefaultTables.h"
#include "pipeline/PageImages.h"
#include "pipeline/PageTables.h"
#include "pipeline/PageWalkUtilities.h"
#include "pipeline/ScanPreparation.h"
#include "pipeline/TurnedPage.h"

namespace vx {

namespace {

// The text layer's words as the table finder takes them, numbered by line.
std::vector<PositionedWord> positionedWords(const std::vector<TextFragment>& fragments) {
    std::vector<PositionedWord> words;
    words.reserve(fragments.size());
    int line = 0;
    for (const auto& group : GridBuilder::groupRows(fragments, GridBuilder::Options{})) {
        for (const auto& fragment : group)
            words.push_back({fragment.text, fragment.bbox(), 1.0, line});
        ++line;
    }
    return words;
}

// A rule of a table is at least this share of the page's side long: about the
// scan's shortest line, a little shorter.
constexpr double tableRuleLength = 0.03;

// Whether ruling lines may frame a table for the ruling scan: a table's rules
// end on rules of the other direction, so it takes rules of both directions,
// each about as long as the scan's shortest line (4% of the page side) or longer.
bool rulesOfBothDirections(const std::vector<RulingLine>& rulings) {
    const auto some = [&rulings](RulingLine::Axis axis) {
        return std::any_of(rulings.begin(), rulings.end(), [axis](const RulingLine& line) {
            return line.axis == axis && line.end - line.start >= tableRuleLength;
        });
    };
    return some(RulingLine::Axis::horizontal) && some(RulingLine::Axis::vertical);
}

// Whether the page's table regions are looked for in its content beyond what its
// preparation for recognition found.
bool findsRegions(const ExtractionPipeline& pipeline,
                  const std::optional<ExtractionPipeline::Prepared>& prepared) {
    return pipeline.options.useVisionRegions && !pipeline.options.fastMode &&
           !(prepared && prepared->turns == 0 && prepared->upscale == 1);
}

// The regions of a page whose drawing shows more than its vector paths say:
// raster content, or rules of both directions, whose ends and crossings the
// scan of the drawing measures to the pixel (the page's ink tells them unless
// rounding, colours near the threshold or glyphs could change them). The work
// owns its share of the document: when this reading stops waiting, the work
// may still be drawing the page for another one.
std::function<std::optional<OCRPageResult>(std::stop_token)>
drawnRegionsWork(const OwnedPdfPage& page, int index, double scale,
                 const std::optional<PDFPageInspector::PixelSize>& size,
                 const PageContent::Content& content, std::vector<PositionedWord> words,
                 const PipelineOptions& options) {
    if (content.drawsRaster || !size)
        return [options, page, index, words = std::move(words)](std::stop_token workStop) {
            return PageImages::renderAndFindTables(page.page(), words, options, index,
                                                   std::move(workStop));
        };
    return [options, page, index, scale, size = *size, ink = content.ink,
            words = std::move(words)](std::stop_token workStop) {
        if (ink)
            if (auto found = PageImages::findTablesFromInk(page.page(), scale, size, *ink, words,
                                                           options, index))
                return found;
        return PageImages::renderAndFindTables(page.page(), words, options, index,
                                               std::move(workStop));
    };
}

// The page's table regions in the reading frame, from the caller's reading
// when it is of the unturned, unscaled page, else from the ruling lines and the
// text layer's words (`displayed`, `rulings`: in the frame of the rendered
// page), which every reading of the document shares. The page is drawn for its
// ruling lines only where its drawing shows more than its vector paths say:
// raster content, or rules that may frame a table whose ends and crossings its
// ink cannot tell to the pixel. Elsewhere the vector rules, or the ink its
// paths paint, stand for what the scan would find.
std::vector<RegionTables::Region>
tableRegions(const ExtractionPipeline& pipeline, const OwnedPdfPage& page, int index,
             const std::optional<ExtractionPipeline::Prepared>& prepared,
             const std::vector<TextFragment>& displayed, const std::vector<RulingLine>& rulings,
             const PageContent::Content& content, int orientation, std::stop_token stop) {
    if (!pipeline.options.useVisionRegions || pipeline.options.fastMode)
        return {};
    if (prepared && prepared->turns == 0 && prepared->upscale == 1)
        return TurnedPage::unrotatedVisionRegions(prepared->ocr.tables, prepared->ocr.cellBoxes,
                                                  orientation);
    const PipelineOptions& options = pipeline.options;
    const double scale = ScanPreparation::pageRenderScale(page.page(), options);
    const auto size = PDFPageInspector::renderedSize(page.page(), scale);
    std::optional<OCRPageResult> ocr;
    try {
        if (!content.drawsRaster && size && !rulesOfBothDirections(rulings)) {
            // Drawn, the page would show nothing but its text and these lines.
            // The regions follow from them in a moment, here: handing so
            // little work to a thread of its own cost more than the work.
            ocr = PageImages::findTablesFromVectors(*size, rulings, positionedWords(displayed),
                                                    options, index);
        } else {
            ocr = sharedValue<std::optional<OCRPageResult>>(
                pipeline, [index] { return "regions " + std::to_string(index); },
                drawnRegionsWork(page, index, scale, size, content, positionedWords(displayed),
                                 options),
                std::move(stop));
        }
    } catch (...) {
        // Regions only refine the tables; the page reads without them.
        return {};
    }
    if (!ocr)
        return {};
    return TurnedPage::unrotatedVisionRegions(ocr->tables, ocr->cellBoxes, orientation);
}

} // namespace

std::pair<Page, PageReport> buildTextLayerPage(
    const ExtractionPipeline& pipeline, const OwnedPdfPage& owned, int index,
    const TextLayerQuality& quality, double imageCoverage, std::optional<double> agreement,
    const std::optional<ExtractionPipeline::Prepared>& prepared, bool selectiveRecovery,
    TextLayerPageInputs& inputs, std::stop_token stop, bool recognised) {
    const auto& options = pipeline.options;
    const pdf::PdfPage page = owned.page();
    // One walk of the page's content serves the text layer, the rulings and
    // the table regions.
    PageContent::Request request{PDFTextLayerExtractor::expectedGlyphs(page), std::nullopt};
    if (findsRegions(pipeline, prepared))
        request.inkPixelsPerPoint = ScanPreparation::pageRenderScale(page, options);
    PageContent::Content content = PageContent::read(page, request);
    auto layer = PDFTextLayerExtractor::extractTextLayer(page, index, recognised, content);
    const int turns = owned.rotationQuarterTurns();
    const pdf::Rect media = page.document ? page.document->mediaBox(page.index) : pdf::Rect{};
    const double ratio = media.width / std::max(media.height, 1.0);
    auto displayed = TurnedPage::unrotateFragments(layer.fragments, turns);
    if (recognised)
        displayed =
            WordSpaces::joinBrokenFigures(std::move(displayed), turns % 2 == 0 ? 1 / ratio : ratio);
    const auto rulingsDisplayed = TurnedPage::unrotateRulings(content.rulings, turns);

    const int orientation = TextOrientation::detectTextOrientation(displayed);

    const double widthToHeight = (turns + orientation) % 2 == 0 ? ratio : 1 / ratio;
    const double aspectRatio = 1 / widthToHeight;

    auto reading = TurnedPage::unrotateFragments(displayed, orientation);
    if (options.dropRotatedText)
        reading = RotatedText::removeRotatedFragments(std::move(reading), widthToHeight);
    auto pageFragments = PageWalk::pairFragments(displayed, reading);
    auto rulingsReading = TurnedPage::unrotateRulings(rulingsDisplayed, orientation);

    auto regions = tableRegions(pipeline, owned, index, prepared, displayed, rulingsDisplayed,
                                content, orientation, stop);

    if (orientation == 0)
        inputs.rulingsByPage[index] = rulingsReading;
    inputs.aspectRatios[index] = aspectRatio;

    // The trace shows the regions after the grid took them; else they move.
    ExtractionPipeline::DeferredGrid grid{std::move(rulingsReading), orientation,
                                          options.trace ? regions : std::move(regions),
                                          aspectRatio};
    std::vector<ExtractedTable> tables;
    if (options.detectPageFurniture)
        inputs.deferredGrids[index] = std::move(grid);
    else
        tables = regionAndGridTables(pipeline, grid, pageFragments, index);

    const std::size_t discardedCount = layer.discardedGlyphs.size();
    const auto tableCount = static_cast<int>(tables.size());
    Page result = makePage(index, recognised ? TextSource::ocr : TextSource::textLayer,
                           std::move(pageFragments), std::move(tables), PageRole::unknown, {},
                           std::move(layer.discardedGlyphs));

    if (selectiveRecovery)
        DefaultTables::publishTextLayerPage(pipeline, index);

    const std::string verdict =
        TextLayerQuality::verdictText(TextLayerQuality::textLayerVerdict(quality));
    if (options.trace) {
        PipelineTrace route;
        route.stage = "route";
        route.page = index;
        route.pages = {result};
        route.info = {{"verdict", verdict},
                      {"final", "trustworthy"},
                      {"turns", std::to_string(orientation)},
                      {"chars", std::to_string(quality.characterCount)}};
        route.regions = std::move(regions);
        options.trace(route);
        if (!result.discardedGlyphs.empty()) {
            PipelineTrace invisible;
            invisible.stage = "invisibleText";
            invisible.page = index;
            invisible.pages = {result};
            std::string details;
            for (const auto& glyph : result.discardedGlyphs)
                details += (details.empty() ? "" : ", ") + glyph.reason + ":" + glyph.text;
            invisible.info = {{"count", std::to_string(discardedCount)}, {"details", details}};
            options.trace(invisible);
        }
    }

    PageReport report;
    report.page = index;
    report.route = recognised ? std::string(recognisedTextLayerRoute) : "textLayer";
    report.textLayerVerdict = verdict;
    report.imageCoverage = imageCoverage;
    report.agreementWithOCR = agreement;
    report.gridBuilderTables = tableCount;
    report.filteredInvisibleTokens = static_cast<int>(discardedCount);
    return {std::move(result), std::move(report)};
}

} // namespace vx
