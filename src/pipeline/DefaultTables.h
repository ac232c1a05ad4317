#pragma once

// The pipeline's side of the default reading's tables: while the rule
// Rule::selectiveCellRecovery is on and readings share work, the default reading
// publishes each page's tables before and after re-reading their empty cells,
// alternative readings wait for them and leave alone the tables the default
// reading already has, and re-read the others one reading at a time per page.
// The default reading releases the waiting readings whenever it leaves a page
// or the document without publishing.

#include <functional>
#include <stop_token>
#include <vector>

#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::DefaultTables {

// The default reading's side of the protocol applies (rule on, shared work,
// not an alternative reading).
bool publishes(const ExtractionPipeline& pipeline);
// An alternative reading's side applies.
bool waits(const ExtractionPipeline& pipeline);

// Releases the readings waiting for the page's default tables: they and every
// later request get empty tables unless tables were published. Nothing for an
// alternative reading. Never fails.
void cancelDefaultTablesOfPage(const ExtractionPipeline& pipeline, int page) noexcept;
// The same for every page from 0 to pageCount - 1, in order.
void cancelDefaultTablesOfAllPages(const ExtractionPipeline& pipeline, int pageCount) noexcept;
// The release an image document performs on every exit; the same as above.
void releaseDefaultTables(const ExtractionPipeline& pipeline, int pageCount) noexcept;

// A page whose tables come from its text layer: nothing to wait for.
void publishTextLayerPage(const ExtractionPipeline& pipeline, int page);

// Whether a published default pre table leaves `table` alone: first the
// same-words test of every published table against it, then the same-rows test.
bool matchesDefaultTable(const std::vector<ExtractedTable>& published, const ExtractedTable& table);

// Releases the page's default tables when the OCR reading of the page ends,
// however it ends.
class PageExit {
public:
    PageExit(const ExtractionPipeline& pipeline, int page)
        : pipeline_(pipeline)
        , page_(page) {}
    ~PageExit() { cancelDefaultTablesOfPage(pipeline_, page_); }
    PageExit(const PageExit&) = delete;
    PageExit& operator=(const PageExit&) = delete;

private:
    const ExtractionPipeline& pipeline_;
    int page_;
};

// Releases the default tables of every page of the document when a reading
// of it ends, however it ends.
class DocumentExit {
public:
    DocumentExit(const ExtractionPipeline& pipeline, int pageCount)
        : pipeline_(pipeline)
        , pageCount_(pageCount) {}
    ~DocumentExit() { cancelDefaultTablesOfAllPages(pipeline_, pageCount_); }
    DocumentExit(const DocumentExit&) = delete;
    DocumentExit& operator=(const DocumentExit&) = delete;

private:
    const ExtractionPipeline& pipeline_;
    int pageCount_;
};

struct Recovery {
    // Whether the table has empty cells the recovery would re-read.
    std::function<bool(const ExtractedTable&)> needsRecovery;
    // The table with its empty cells re-read.
    std::function<ExtractedTable(const ExtractedTable&, std::stop_token)> recover;
};

// Runs the re-reading of empty cells over one OCR page's tables under the
// protocol and returns the tables after it. The default reading publishes the
// tables before and after; an alternative reading skips the tables the default
// reading has and takes the page's turn for each other one. Throws vx::Cancelled
// when `stop` is set while it holds or waits for a turn.
std::vector<ExtractedTable> recoverPageTables(const ExtractionPipeline& pipeline, int page,
                                              const std::vector<ExtractedTable>& tables,
                                              const Recovery& recovery, std::stop_token stop);

} // namespace vx::DefaultTables
