/*
 * Returns before building any record when no trace callback is set, and tests the passed stop
 * token before the running task's own, so either ends the work by throwing.
 */
#include "pipeline/AssemblyTrace.h"

#include "platform/concurrency/TaskLocal.h"

namespace vx {

void traceDocumentStage(const PipelineOptions& options, std::string stage,
                        const std::vector<Page>& pages, std::map<std::string, std::string> info) {
    if (!options.trace)
        return;
    PipelineTrace record;
    record.stage = std::move(stage);
    record.pages = pages;
    record.info = std::move(info);
    options.trace(record);
}

void checkCancellation(const std::stop_token& stop) {
    throwIfCancelled(stop);
    throwIfCancelled();
}

} // namespace vx
