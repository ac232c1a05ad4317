#include "pipeline/HeaderRowStage.h"

namespace vx::HeaderRowStage {

void detectHeaderRows(std::vector<Page>&, const std::map<int, ExtractionPipeline::DeferredGrid>&,
                      const ExtractionPipeline&, AssemblyQuestions::State&, std::stop_token) {}

std::vector<RulingLine>
headerRulings(const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, int pageIndex) {
    const auto grid = deferredGrids.find(pageIndex);
    if (grid == deferredGrids.end() || grid->second.turns != 0)
        return {};
    return grid->second.rulings;
}

} // namespace vx::HeaderRowStage
