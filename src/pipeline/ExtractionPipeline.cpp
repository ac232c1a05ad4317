#include "pipeline/ExtractionPipeline.h"

#include <utility>

#include "platform/base/Uuid.h"

namespace vx {

ExtractionPipeline makeExtractionPipeline(PipelineOptions options, DecisionCascade cascade,
                                          GridBuilder gridBuilder) {
    return ExtractionPipeline{std::move(options), std::move(cascade), std::move(gridBuilder),
                              nullptr, Uuid::random().text()};
}

} // namespace vx
