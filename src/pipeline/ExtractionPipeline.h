#pragma once

// The value one reading of a document works on: its settings, the deciders it
// asks, the grid builder's settings, the work it shares with the other
// readings of the document and its name towards that shared work. Copies are
// independent except for `shared` and the options' callbacks.

#include <memory>
#include <string>

#include "decisions/DecisionCascade.h"
#include "pipeline/PipelineOptions.h"
#include "pipeline/SharedWork.h"
#include "tablebuilder/GridBuilder.h"

namespace vx {

struct ExtractionPipeline {
    PipelineOptions options;
    DecisionCascade cascade;
    GridBuilder gridBuilder;
    // FIXME: `roleClassifier` joins with the column-role classifier.
    // Absent for a lone reading; all readings of one candidate run share one.
    std::shared_ptr<SharedWork> shared;
    std::string readingID;
};

// A lone reading: no shared work, and a fresh random identifier as its name.
ExtractionPipeline makeExtractionPipeline(PipelineOptions options, DecisionCascade cascade,
                                          GridBuilder gridBuilder);

} // namespace vx
