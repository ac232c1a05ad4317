#pragma once

// The trace record a whole-document stage of assembly hands out when it ends,
// and the cancellation test assembly makes between pages and tables.

#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Document.h"
#include "pipeline/PipelineOptions.h"

namespace vx {

// Whether the options carry a trace callback; stages fill their info maps only then.
inline bool isTracing(const PipelineOptions& options) {
    return static_cast<bool>(options.trace);
}

// Hands {stage, no page, the working pages, info} to the options' trace
// callback, synchronously; does nothing without a callback.
void traceDocumentStage(const PipelineOptions& options, std::string stage,
                        const std::vector<Page>& pages, std::map<std::string, std::string> info);

// Throws Cancelled when `stop` or the running task's own stop token is set:
// stages may be handed the reading's token or run on a task that carries it.
void checkCancellation(const std::stop_token& stop);

} // namespace vx
