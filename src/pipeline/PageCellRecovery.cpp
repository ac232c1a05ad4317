#include "pipeline/PageCellRecovery.h"

namespace vx {

std::pair<std::vector<ExtractedTable>, int>
recoverPageCells(const ExtractionPipeline& pipeline, std::vector<ExtractedTable> tables,
                 const std::vector<TextFragment>& words, const std::optional<Image>& image,
                 int page, bool ppocrWords, std::stop_token stop, const RegionReader& reader) {
    (void)pipeline, (void)words, (void)image, (void)page, (void)ppocrWords, (void)stop,
        (void)reader;
    return {std::move(tables), 0};
}

} // namespace vx
