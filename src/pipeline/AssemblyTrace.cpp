#include "pipeline/AssemblyTrace.h"

#include <utility>

#include "pipeline/PipelineTrace.h"

namespace vx {

void traceAssemblyStage(const PipelineOptions& options, std::string stage,
                        const std::vector<Page>& pages, std::map<std::string, std::string> info) {
    if (!options.trace)
        return;
    PipelineTrace record;
    record.stage = std::move(stage);
    record.pages = pages;
    record.info = std::move(info);
    options.trace(record);
}

} // namespace vx
