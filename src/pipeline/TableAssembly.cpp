#include "pipeline/TableAssembly.h"

#include <utility>

#include "platform/base/Date.h"
#include "platform/base/Uuid.h"

namespace vx {

ExtractionResult
assembleTables(const ExtractionPipeline& pipeline, std::vector<Page> pages,
               std::vector<PageReport> reports, const std::string& sourceName,
               const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids,
               const std::map<int, std::vector<RulingLine>>& pageRulings,
               const std::map<int, double>& pageAspectRatios, std::stop_token stop) {
    (void)pipeline;
    (void)deferredGrids;
    (void)pageRulings;
    (void)pageAspectRatios;
    (void)stop;
    Document document =
        makeDocument(Uuid::random(), sourceName, std::move(pages), std::nullopt, Date::now(),
                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return ExtractionResult{std::move(document), std::move(reports), {}};
}

} // namespace vx
