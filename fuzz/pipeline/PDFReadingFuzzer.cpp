// A whole reading of arbitrary bytes as a PDF: every page judged, checked,
// read from its text layer or by OCR of a small rendering, and assembled.
// Any bytes must give a result or a pipeline error, never a crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "decisions/DefaultCascade.h"
#include "pipeline/PDFPageReading.h"
#include "pipeline/PipelineError.h"

// fontconfig loses a few bytes of its own while it parses its configuration
// files, once per process; that is not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::pdf::PdfDocument::openBytes("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    auto document = std::make_shared<const pdf::PdfDocument>(
        pdf::PdfDocument::openBytes(std::string(reinterpret_cast<const char*>(data), size)));
    if (document->status() != pdf::OpenStatus::open || document->pageCount() > 4)
        return 0;
    PipelineOptions options = defaultPipelineOptions();
    // Small renderings keep each input's recognitions quick.
    options.renderScale = 0.25;
    options.maxRenderSide = 400;
    options.minimumTextHeightFraction.reset();
    options.useVisionRegions = false;
    options.recoverEmptyCells = false;
    const auto pipeline =
        makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
    try {
        (void)extractPDF(pipeline, std::move(document), "fuzz.pdf", {});
    } catch (const PipelineError&) {
    }
    return 0;
}
