/*
 * Sets up a lone reading's pipeline and provides what readings need around shared resources: a
 * budget to hold page memory in, the upright page ratio, and the shared re-read of cell crops.
 */
#include "pipeline/ExtractionPipeline.h"

#include <algorithm>
#include <utility>

#include "platform/base/Uuid.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

ExtractionPipeline makeExtractionPipeline(PipelineOptions options, DecisionCascade cascade,
                                          GridBuilder gridBuilder) {
    // The values follow the struct's field order, so a field added or moved there must be matched
    // here.
    return ExtractionPipeline{std::move(options),
                              std::move(cascade),
                              std::move(gridBuilder),
                              nullptr,
                              nullptr,
                              nullptr,
                              Uuid::random().text(),
                              nullptr};
}

std::shared_ptr<const PageMemoryBudget::Hold> PageMemoryShare::hold(int page, int width, int height,
                                                                    std::stop_token stop) const {
    return budget->hold(document, page, PageMemoryBudget::pageEstimate(width, height),
                        std::move(stop));
}

// The process's budget is wrapped in a shared_ptr with an empty owner: it points at the budget but
// never deletes it.
PageMemoryShare pageMemoryShare(const ExtractionPipeline& pipeline) {
    // The process's budget lives as long as the process; a reading's own goes
    // with the work that holds it.
    std::shared_ptr<PageMemoryBudget> budget =
        pipeline.pageMemory ? pipeline.pageMemory
                            : std::shared_ptr<PageMemoryBudget>(std::shared_ptr<void>(),
                                                                &PageMemoryBudget::process());
    // A lone reading is known by the address of its options, so a copy of its pipeline counts as
    // another document.
    const void* document =
        pipeline.shared ? static_cast<const void*>(pipeline.shared.get()) : &pipeline.options;
    return {std::move(budget), document};
}

double deferredGridAspectRatio(double mediaWidth, double mediaHeight, int rotation, int turns) {
    // The remainder keeps its sign in C++, so -90 is brought to 270 before the quarter turns are
    // counted.
    int degrees = rotation % 360;
    if (degrees < 0)
        degrees += 360;
    const double widthOverHeight = mediaWidth / std::max(mediaHeight, 1.0);
    // Only odd or even matters, as two quarter turns restore the proportions. A 600 x 800 box with
    // rotation 90 and no turns is odd against even and gives 600 / 800 = 0.75; with one turn the
    // parities agree and it gives 800 / 600, about 1.33.
    if ((degrees / 90) % 2 != ((turns % 4) + 4) % 2)
        return widthOverHeight;
    // A page without width would otherwise give an infinite ratio.
    return std::max(mediaHeight, 1.0) / std::max(mediaWidth, 1.0);
}

std::vector<std::vector<TextFragment>>
sharedRecoveryRead(SharedWork& shared, const std::string& key,
                   std::function<std::vector<std::vector<TextFragment>>(std::stop_token)> work,
                   std::stop_token stop) {
    // Checked before the shared work is asked, so a reading already cancelled does not start it.
    throwIfCancelled(stop);
    return shared.value<std::vector<std::vector<TextFragment>>>(key, std::move(work),
                                                                std::move(stop));
}

} // namespace vx
