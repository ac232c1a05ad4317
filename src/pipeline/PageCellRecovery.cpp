#include "pipeline/PageCellRecovery.h"

#include <algorithm>
#include <string>

#include "core/Document.h"
#include "core/RuleSwitch.h"
#include "pipeline/DefaultTables.h"
#include "platform/base/Error.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

std::pair<std::vector<ExtractedTable>, int>
recoverPageCells(const ExtractionPipeline& pipeline, std::vector<ExtractedTable> tables,
                 const std::vector<TextFragment>& words, const std::optional<Image>& image,
                 int page, bool ppocrWords, std::stop_token stop, const RegionReader& reader) {
    const PipelineOptions& options = pipeline.options;
    const bool anyGrid = std::any_of(tables.begin(), tables.end(),
                                     [](const ExtractedTable& table) { return table.geometry; });
    // PP-OCR words that replaced the recogniser's left the recognised cells
    // empty on purpose; reading them again would bring the replaced words back.
    const bool rereads = options.recoverEmptyCells && (!ppocrWords || options.ppocrFillOnly) &&
                         image.has_value() && anyGrid;

    int filled = 0;
    DefaultTables::Recovery recovery;
    recovery.needsRecovery = [rereads](const ExtractedTable& table) {
        return rereads && table.geometry.has_value();
    };
    recovery.recover = [&](const ExtractedTable& table, std::stop_token tableStop) {
        throwIfCancelled(tableStop);
        ExtractedTable result = table;
        filled += recoverEmptyCells(pipeline, result, *image, page, std::nullopt, std::nullopt,
                                    false, tableStop, reader);
        // A re-read cut short leaves tables the other readings must not take
        // as this reading's final ones.
        throwIfCancelled(tableStop);
        return result;
    };
    tables = DefaultTables::recoverPageTables(pipeline, page, tables, recovery, stop);
    throwIfCancelled(stop);

    if (options.trace) {
        PipelineTrace trace;
        trace.stage = "recovery";
        trace.page = page;
        trace.pages = {makePage(page, TextSource::ocr, words, tables, PageRole::unknown, {}, {})};
        trace.info = {{"recovered", std::to_string(filled)}};
        options.trace(trace);
    }
    return {std::move(tables), filled};
}

} // namespace vx
