#pragma once

// The document read several ways at once, each reading scored and the best
// composed into one result. For now the default reading alone stands for the
// candidates.

#include <filesystem>
#include <stop_token>

#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"

namespace vx {

// Throws what the readings throw, and vx::Cancelled when `stop` is set.
ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop);

} // namespace vx
