#include "pipeline/ScoredCandidates.h"

#include "pipeline/ExtractionEntry.h"

namespace vx {

ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop) {
    return extractSingleReading(pipeline, path, std::move(stop));
}

} // namespace vx
