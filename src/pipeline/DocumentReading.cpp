#include "pipeline/DocumentReading.h"

namespace vx {

PipelineOptions documentReadingOptions(bool withPPOCR) {
    PipelineOptions options = defaultPipelineOptions();
    if (withPPOCR) {
        // Named, not loaded: the models load when a page first needs them, so
        // a text-layer document never waits for them.
        options.ppocrShared = true;
        // PP-OCR's lines carry the words, the recogniser's words settle what
        // PP-OCR has no characters for: on scans of every kind this reads more
        // dates, amounts and descriptions right than the recogniser's words
        // with PP-OCR only filling their gaps.
        options.ppocrFillOnly = false;
    }
    return options;
}

} // namespace vx
