#pragma once

// The trace records of table assembly: one per stage, about the whole
// document, handed to the options' trace callback when the stage ends.

#include <map>
#include <string>
#include <vector>

#include "core/Document.h"
#include "pipeline/PipelineOptions.h"

namespace vx {

// Hands the callback a record with the stage name, no page, the working pages
// and the info map; nothing happens without a callback.
void traceAssemblyStage(const PipelineOptions& options, std::string stage,
                        const std::vector<Page>& pages,
                        std::map<std::string, std::string> info = {});

} // namespace vx
