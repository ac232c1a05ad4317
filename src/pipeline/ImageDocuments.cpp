#include "pipeline/ImageDocuments.h"

#include <chrono>
#include <utility>

#include "core/DecimalText.h"
#include "pipeline/DefaultTables.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScanPreparation.h"
#include "pipeline/ScannedPage.h"
#include "pipeline/TableAssembly.h"
#include "pipeline/TurnedPage.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

namespace {

using Prepared = ExtractionPipeline::Prepared;

Prepared preparedImage(const ExtractionPipeline& pipeline, const Image& image, int index,
                       std::stop_token stop) {
    using Carried = SharedWork::Unchecked<Prepared>;
    const PipelineOptions options = pipeline.options;
    // Images share their pixels on copy, so the work owns what it reads.
    return sharedValue<Carried>(
               pipeline, [index] { return SharedWorkKeys::image(index); },
               [image, index, options](std::stop_token workStop) {
                   return Carried{ScanPreparation::preparePageImage(
                       image, index, true, std::nullopt, true, options, std::move(workStop))};
               },
               std::move(stop))
        .value;
}

} // namespace

ExtractionResult extractImage(const ExtractionPipeline& pipeline, const ImageSource& images,
                              const std::string& name, std::stop_token stop) {
    const int count = images.count;
    const DefaultTables::DocumentExit release(pipeline, count);
    const PipelineOptions& options = pipeline.options;
    std::vector<Page> pages;
    std::vector<PageReport> reports;

    for (int frame = 0; frame < count; ++frame) {
        throwIfCancelled(stop);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<Image> image = images.page(frame);
        if (!image) {
            if (options.progress)
                options.progress(frame + 1, count);
            continue;
        }
        const int index = static_cast<int>(pages.size());
        const Prepared prepared = preparedImage(pipeline, *image, index, stop);
        const std::string route = ScanPreparation::routeText("ocr", prepared);
        auto [page, report] = readScannedPage(pipeline, prepared.ocr, prepared.image, index, route,
                                              "n/a (image)", 1.0, stop);
        if (prepared.turns != 0)
            page = TurnedPage::unrotatePage(page, prepared.turns);
        report.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (options.trace) {
            PipelineTrace trace;
            trace.stage = "route";
            trace.page = index;
            trace.pages = {page};
            trace.info = {{"turns", std::to_string(prepared.turns)},
                          {"upscale", decimalText(prepared.upscale)}};
            trace.image = prepared.image;
            options.trace(trace);
        }
        pages.push_back(std::move(page));
        reports.push_back(std::move(report));
        if (options.progress)
            options.progress(frame + 1, count);
        if (pipeline.shared)
            pipeline.shared->completePage(index, pipeline.readingID);
    }

    if (count > 0 && pages.empty())
        throw PipelineError(PipelineError::Case::unreadable, name);
    return assembleTables(pipeline, std::move(pages), std::move(reports), name, {}, {}, {},
                          std::move(stop));
}

ExtractionResult extractImage(const ExtractionPipeline& pipeline, const std::vector<Image>& images,
                              const std::string& name, std::stop_token stop) {
    const ImageSource source{static_cast<int>(images.size()), [&images](int index) {
                                 return std::optional<Image>(
                                     images[static_cast<std::size_t>(index)]);
                             }};
    return extractImage(pipeline, source, name, std::move(stop));
}

} // namespace vx
