#pragma once

#include "pipeline/PipelineOptions.h"

namespace vx {

// How a document is read whichever way it comes in (an import, a re-extraction
// of a stored document, the command-line driver): the defaults, with the
// process-wide PP-OCR reader beside the recogniser when `withPPOCR`, and no
// PP-OCR at all otherwise. The two engines' arrangement is chosen here, once,
// so that every caller reads a scan alike.
PipelineOptions documentReadingOptions(bool withPPOCR);

} // namespace vx
