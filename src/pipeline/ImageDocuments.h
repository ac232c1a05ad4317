#pragma once

// One reading of an image document: every image is a scanned page, prepared
// (turned upright, rectified, upscaled when its text is small), read by OCR
// and handed with the others to table assembly.

#include <stop_token>
#include <string>
#include <vector>

#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "platform/image/Image.h"

namespace vx {

// `name` is the file name handed to table assembly. Throws vx::Cancelled when
// `stop` is set before an image or in a shared wait, and what preparation,
// page reading and assembly throw. However it ends, the readings waiting for
// this reading's default tables are released.
ExtractionResult extractImage(const ExtractionPipeline& pipeline, const std::vector<Image>& images,
                              const std::string& name, std::stop_token stop);

} // namespace vx
