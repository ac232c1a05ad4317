#include "pipeline/ImageDocuments.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/DecimalText.h"
#include "ocr/InkDetector.h"
#include "pipeline/DefaultTables.h"
#include "pipeline/PageMemory.h"
#include "pipeline/PageWalkUtilities.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScanPreparation.h"
#include "pipeline/ScannedPage.h"
#include "pipeline/TableAssembly.h"
#include "pipeline/TurnedPage.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

using Prepared = ExtractionPipeline::Prepared;
using Clock = std::chrono::steady_clock;

using MemoryHold = std::shared_ptr<const PageMemoryBudget::Hold>;

// The prepared page with its hold on the page memory, `hold` taken by this
// reading. Shared by the readings of a document, the hold of the reading that
// prepared the page lasts until every reading has finished the page.
std::pair<Prepared, MemoryHold> preparedImage(const ExtractionPipeline& pipeline,
                                              const Image& image, int index, MemoryHold hold,
                                              std::stop_token stop) {
    using Carried = SharedWork::Unchecked<std::pair<Prepared, MemoryHold>>;
    const PipelineOptions options = pipeline.options;
    // Images share their pixels on copy, so the work owns what it reads.
    return sharedValue<Carried>(
               pipeline, [index] { return SharedWorkKeys::image(index); },
               [image, index, options, hold,
                alongside = ppocrAlongside(pipeline, index)](std::stop_token workStop) {
                   return Carried{
                       {ScanPreparation::preparePageImage(image, index, true, std::nullopt, true,
                                                          options, std::move(workStop), alongside),
                        hold}};
               },
               std::move(stop))
        .value;
}

// A frame that cannot hold text: an empty page, read by no engine.
std::pair<Page, PageReport> emptyPage(const ExtractionPipeline& pipeline, int index) {
    const DefaultTables::PageExit exit(pipeline, index);
    PageReport report;
    report.page = index;
    report.route = "ocr";
    report.textLayerVerdict = "n/a (image)";
    report.imageCoverage = 1.0;
    report.chosen = "none";
    return {makePage(index, TextSource::ocr, {}, {}, PageRole::unknown, {}, {}), report};
}

// The page read from one decoded frame, numbered `index`; `start` is when its
// decoding began. A frame with no hold on the page memory cannot hold text.
std::pair<Page, PageReport> readFrame(const ExtractionPipeline& pipeline, const Image& image,
                                      int index, MemoryHold hold, Clock::time_point start,
                                      std::stop_token stop) {
    const PipelineOptions& options = pipeline.options;
    Prepared prepared;
    std::pair<Page, PageReport> read;
    if (!hold) {
        prepared.image = image;
        read = emptyPage(pipeline, index);
    } else {
        std::tie(prepared, hold) = preparedImage(pipeline, image, index, std::move(hold), stop);
        const std::string route = ScanPreparation::routeText("ocr", prepared);
        read = readScannedPage(pipeline, prepared.ocr, prepared.image, index, route, "n/a (image)",
                               1.0, stop);
        if (prepared.turns != 0)
            read.first = TurnedPage::unrotatePage(read.first, prepared.turns);
        ScanPreparation::recordGeometry(read.second, prepared);
    }
    auto& [page, report] = read;
    report.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
    return read;
}

// What the reading of one frame leaves: its page and report (none for a frame
// passed over or not reached), or how it failed.
struct FrameSlot {
    std::optional<std::pair<Page, PageReport>> read;
    std::exception_ptr failure;
};

} // namespace

ExtractionResult extractImage(const ExtractionPipeline& pipeline, const ImageSource& images,
                              const std::string& name, std::stop_token stop) {
    const int count = images.count;
    const DefaultTables::DocumentExit release(pipeline, count);
    const PipelineOptions& options = pipeline.options;
    PageWalk::PagesReportedInOrder progress(options, count, stop);
    std::vector<FrameSlot> slots(static_cast<std::size_t>(count));
    std::mutex decoding;
    int nextFrame = 0;
    int nextIndex = 0;
    std::atomic<bool> failed = false;
    const PageMemoryShare memory = pageMemoryShare(pipeline);

    // Frames are decoded one at a time and in order, under the lock, so that
    // pages are numbered in frame order; the pages themselves are read at once.
    // A reader takes the next frame only when it has finished its page, so no
    // more pages are held decoded than there are readers.
    const auto readFrames = [&] {
        for (;;) {
            int frame = 0;
            int index = 0;
            std::optional<Image> image;
            MemoryHold hold;
            Clock::time_point start;
            {
                const std::scoped_lock lock(decoding);
                if (failed || nextFrame >= count)
                    return;
                frame = nextFrame++;
                try {
                    throwIfCancelled(stop);
                    start = Clock::now();
                    image = images.page(frame);
                    if (image)
                        index = nextIndex++;
                    // Pages take their hold on the page memory in page order,
                    // so that a page waiting for room is never passed by a
                    // later one. An empty picture goes on to the engines,
                    // which refuse it.
                    if (image && (image->isEmpty() || InkDetector::mayHoldText(*image)))
                        hold = memory.hold(index, image->width(), image->height(), stop);
                } catch (...) {
                    slots[static_cast<std::size_t>(frame)].failure = std::current_exception();
                    failed = true;
                    return;
                }
            }
            FrameSlot& slot = slots[static_cast<std::size_t>(frame)];
            try {
                if (image) {
                    slot.read = readFrame(pipeline, *image, index, std::move(hold), start, stop);
                    image.reset();
                    if (pipeline.shared)
                        pipeline.shared->completePage(index, pipeline.readingID);
                }
                progress.finished(frame, true);
            } catch (...) {
                slot.failure = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    // With a trace callback the pages go one after another, so that their
    // traces come in page order.
    const int readers = options.trace ? 1 : std::min(poolConcurrency(), count);
    if (readers <= 1)
        readFrames();
    else
        parallelForIsolated(0, readers, [&readFrames](int) { readFrames(); });

    for (FrameSlot& slot : slots) {
        if (slot.failure)
            std::rethrow_exception(slot.failure);
    }
    std::vector<Page> pages;
    std::vector<PageReport> reports;
    for (FrameSlot& slot : slots) {
        if (!slot.read)
            continue;
        pages.push_back(std::move(slot.read->first));
        reports.push_back(std::move(slot.read->second));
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
