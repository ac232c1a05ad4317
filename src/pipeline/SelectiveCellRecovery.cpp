#include "pipeline/SelectiveCellRecovery.h"

#include "pipeline/PageImages.h"

namespace vx {

RegionReader pageRegionReader() {
    return [](const Image& image, const std::vector<BoundingBox>& boxes, int page, double upscale,
              int perBatch, std::stop_token stop) {
        return PageImages::rereadRegions(image, boxes, page, perBatch, upscale, std::move(stop));
    };
}

int recoverEmptyCells(const ExtractionPipeline& pipeline, ExtractedTable& table, const Image& image,
                      int page, const std::optional<std::vector<int>>& columnIndexes,
                      std::optional<int> perColumnLimit, bool useGridEdges, std::stop_token stop,
                      const RegionReader& reader) {
    (void)pipeline, (void)table, (void)image, (void)page, (void)columnIndexes, (void)perColumnLimit,
        (void)useGridEdges, (void)stop, (void)reader;
    return 0;
}

} // namespace vx
