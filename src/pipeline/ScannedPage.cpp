#include "pipeline/ScannedPage.h"

#include "pipeline/DefaultTables.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

std::pair<Page, PageReport>
readScannedPage(const ExtractionPipeline& pipeline, const OCRPageResult& ocr,
                const std::optional<Image>& image, int page, const std::string& route,
                const std::string& textLayerVerdict, double imageCoverage, std::stop_token stop,
                const RegionReader& reader) {
    DefaultTables::PageExit exit(pipeline, page);
    throwIfCancelled(stop);
    (void)ocr;
    (void)image;
    (void)reader;
    Page result = makePage(page, TextSource::ocr, {}, {}, PageRole::unknown, {}, {});
    PageReport report;
    report.page = page;
    report.route = route;
    report.textLayerVerdict = textLayerVerdict;
    report.imageCoverage = imageCoverage;
    report.chosen = "none";
    return {std::move(result), std::move(report)};
}

} // namespace vx
