#pragma once

// The value one reading of a document works on: its settings, the deciders it
// asks, the grid builder's settings, the work it shares with the other
// readings of the document and its name towards that shared work. Copies are
// independent except for `shared` and the options' callbacks.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/PageReport.h"
#include "decisions/DecisionCascade.h"
#include "grid/GridBuilder.h"
#include "grid/RegionTables.h"
#include "ocr/OCRPageResult.h"
#include "pipeline/PageMemory.h"
#include "pipeline/PipelineOptions.h"
#include "pipeline/SharedWork.h"
#include "platform/image/Image.h"

namespace vx {

namespace pdf {
class PdfDocument;
}

struct ExtractionPipeline {
    // What the grid builder needs for one text-layer page, held back until page
    // furniture is known for the whole document.
    struct DeferredGrid {
        // The grid reads the page's own fragments, turned upright; it needs no
        // copy of them while it waits.
        std::vector<RulingLine> rulings;
        // The quarter turns given to the upright mappings; unrotatePage with this
        // count takes tables built from them back to page orientation.
        int turns = 0;
        // The page's table regions from document recognition, in the upright
        // frame; empty when none were computed.
        std::vector<RegionTables::Region> regions;
        std::optional<double> aspectRatio;

        friend bool operator==(const DeferredGrid&, const DeferredGrid&) = default;
    };

    // A page image made ready for OCR, with the recognition of that image.
    // A page image turned upright and rectified, with the recogniser's
    // readings of it (see ScanPreparation::PreparedPicture).
    struct PreparedPicture;

    struct Prepared {
        // Fragment boxes are fractions of `image`.
        OCRPageResult ocr;
        // The image finally recognised: turned, rectified and possibly upscaled.
        Image image;
        // Quarter turns applied to make the page upright.
        int turns = 0;
        // Scale of `image` relative to the turned and rectified image.
        double upscale = 1;
        bool rectified = false;
        // How the turned image was levelled; identity when it was not.
        RectificationPlan plan;
        // Kept by a preparation without the minimum text height, so that the
        // page can be recognised again with it without being drawn, turned or
        // read again; none otherwise.
        std::shared_ptr<PreparedPicture> picture;
    };

    PipelineOptions options;
    DecisionCascade cascade;
    GridBuilder gridBuilder;
    // Absent while no on-device model is loaded.
    std::shared_ptr<const ColumnRoleClassifier> roleClassifier;
    // The memory the pages read at once may take; absent: the process's.
    // Declared before `shared`, whose entries may hold some of it.
    std::shared_ptr<PageMemoryBudget> pageMemory;
    // Absent for a lone reading; all readings of one candidate run share one.
    std::shared_ptr<SharedWork> shared;
    std::string readingID;
    // The file as already opened (and found readable) for this reading, which
    // then does not open it again; absent: the reading opens the file.
    std::shared_ptr<const pdf::PdfDocument> openedDocument;
};

// A lone reading: no shared work, and a fresh random identifier as its name.
ExtractionPipeline makeExtractionPipeline(PipelineOptions options, DecisionCascade cascade,
                                          GridBuilder gridBuilder);

// Where the pages a reading prepares for recognition hold their memory: the
// pipeline's budget or the process's, under the document's name. The pages of
// one document are told apart by its shared work or, for a lone reading, by
// its options, which live as long as the reading.
struct PageMemoryShare {
    std::shared_ptr<PageMemoryBudget> budget;
    const void* document = nullptr;

    // Waits until page `page` of `width` x `height` pixels fits (see
    // PageMemoryBudget::hold) and holds its estimate.
    std::shared_ptr<const PageMemoryBudget::Hold> hold(int page, int width, int height,
                                                       std::stop_token stop) const;
};
PageMemoryShare pageMemoryShare(const ExtractionPipeline& pipeline);

// Height over width of the upright page for a media box of width x height
// points shown with `rotation` degrees and made upright by `turns` quarter turns.
double deferredGridAspectRatio(double mediaWidth, double mediaHeight, int rotation, int turns);

// The result of `work`, computed once for all readings through the pipeline's
// shared work under the key `key()` makes, or directly (no key built) for a
// lone reading.
template <typename T>
T sharedValue(const ExtractionPipeline& pipeline, const std::function<std::string()>& key,
              std::function<T(std::stop_token)> work, std::stop_token stop) {
    if (!pipeline.shared)
        return work(std::move(stop));
    return pipeline.shared->value<T>(key(), std::move(work), std::move(stop));
}

// Cell recovery's re-read of cell crops through the shared work under a
// "recover" key: one fragment list per crop.
std::vector<std::vector<TextFragment>>
sharedRecoveryRead(SharedWork& shared, const std::string& key,
                   std::function<std::vector<std::vector<TextFragment>>(std::stop_token)> work,
                   std::stop_token stop);

} // namespace vx
