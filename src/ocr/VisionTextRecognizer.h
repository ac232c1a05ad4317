#pragma once

// Reads small areas of a page image a second time: the areas are cut out,
// enlarged, stacked on a white canvas and recognised, and every line found is
// mapped back to the page and to the area it came from.

#include <optional>
#include <vector>

#include "core/Geometry.h"
#include "platform/image/Image.h"

namespace vx {

struct VisionTextRecognizer {
    // One list of line fragments per region, in the order of the regions.
    // Through the OCR result cache; throws the recogniser's error and keeps
    // nothing of a read that failed. A batch size below 1 counts as 1.
    std::vector<std::vector<TextFragment>>
    recognizeRegions(const Image& image, const std::vector<BoundingBox>& regions, int page,
                     double upscale, int perBatch,
                     std::optional<float> minimumTextHeightFraction) const;
    // One region read on its own canvas, without the cache.
    std::vector<TextFragment> recognizeRegion(const Image& image, int page,
                                              const BoundingBox& region, double scale) const;

    std::vector<std::string> cacheTags(const std::vector<BoundingBox>& regions, int page,
                                       double upscale, int perBatch,
                                       std::optional<float> minimumTextHeightFraction) const;

    // The crop a line belongs to: the last crop whose slot starts at or above
    // the line's centre, when the centre lies at most 12 pixels below it.
    static std::optional<std::size_t> slotForLine(const std::vector<double>& slotTops,
                                                  const std::vector<int>& cropHeights,
                                                  double upscale, double centre);
};

} // namespace vx
