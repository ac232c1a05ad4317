#pragma once

// One reading of an image document: every image is a scanned page, prepared
// (turned upright, rectified, upscaled when its text is small), read by OCR
// and handed with the others to table assembly.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "platform/image/Image.h"

namespace vx {

// The pages an image reading reads, asked for one at a time, in order and from
// one thread at a time, so that only the pages being read are held decoded.
struct ImageSource {
    int count = 0;
    // The page image; nothing when it cannot be decoded, and the page is
    // passed over.
    std::function<std::optional<Image>(int index)> page;
};

// `name` is the file name handed to table assembly. Pages are numbered in frame
// order, passed-over images left out. The pages are read at once on the shared
// pool, at most one per thread of the pool, and report their progress in frame
// order (a passed-over frame too); with a trace callback they are read one
// after another. Throws PipelineError (unreadable) when images were given but
// none could be decoded, vx::Cancelled when `stop` is set before an image or
// in a shared wait, and what preparation, page reading and assembly throw (the
// first such failure in frame order). However it ends, the readings
// waiting for this reading's default tables are released.
ExtractionResult extractImage(const ExtractionPipeline& pipeline, const ImageSource& images,
                              const std::string& name, std::stop_token stop);
// The same for images already in memory.
ExtractionResult extractImage(const ExtractionPipeline& pipeline, const std::vector<Image>& images,
                              const std::string& name, std::stop_token stop);

} // namespace vx
