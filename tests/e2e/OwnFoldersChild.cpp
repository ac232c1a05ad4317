// own_folders_child: what OwnFoldersTest runs in a home of its own. It reads a
// rendered statement page with the PP-OCR models, extracts the same page saved
// as a scan, fetches the on-device model from the source given as its one
// argument into the default cache folder, and asks the model one question.
// Prints what it read and answered; exits 0 only when all of it worked.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "decisions/DefaultCascade.h"
#include "laya/LayaModelProvider.h"
#include "ocr/PPOCRv6Reader.h"
#include "ocr/PageRenderer.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/settings/Settings.h"

namespace {

namespace fs = std::filesystem;

int run(const std::string& source) {
    const vx::Image page = vx::testing::statementPage();
    const vx::PPOCRv6Reader* reader = vx::PPOCRv6Reader::shared();
    if (reader == nullptr) {
        std::puts("no PP-OCR models");
        return 3;
    }
    const auto lines = reader->readPPOCR(page);

    const fs::path scan = fs::temp_directory_path() / "own-folders-scan.png";
    if (!cv::imwrite(scan.string(), page.bgr())) {
        std::puts("could not write the scan");
        return 4;
    }
    const vx::ExtractionPipeline pipeline = vx::makeExtractionPipeline(
        vx::defaultPipelineOptions(), vx::makeDefaultCascade(), vx::GridBuilder());
    const auto extracted = vx::extractDocument(pipeline, scan, {});
    fs::remove(scan);

    const vx::InMemorySettings settings({{"layaModelSource", source}});
    vx::LayaModelProvider provider({128}, "e8", settings);
    provider.ensureReady();
    const auto runtime = provider.runtime();
    if (!runtime) {
        std::puts("the model did not load");
        return 5;
    }
    const auto scores = runtime->scoreOptions("Date 01/03", "Which column?", {"amount", "date"});
    std::printf("read %zu lines, extracted %zu pages, answered %zu options\n", lines.size(),
                extracted.document.pages.size(), scores.size());
    return lines.empty() || scores.size() != 2 ? 6 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("usage: own_folders_child <model source JSON>");
        return 2;
    }
    try {
        return run(argv[1]);
    } catch (const std::exception& error) {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
}
