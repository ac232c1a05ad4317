/*
 * Lets the default reading and the alternative readings of one document split the re-reading of
 * empty cells through the pipeline's shared work. In recoverPageTables the two predicates pick the
 * side a reading is on, the match test picks the tables an alternative reading skips, and a turn
 * object holds the page while one table is re-read. When neither side applies, each table that
 * needs recovery is re-read at once, with no waiting and no turn.
 */
#include "pipeline/DefaultTables.h"

#include "core/RuleSwitch.h"
#include "pipeline/PageWalkUtilities.h"
#include "platform/base/Error.h"

namespace vx::DefaultTables {

namespace {

// The null test on the shared work comes first; the callers below dereference it only after this
// has held.
bool protocolOn(const ExtractionPipeline& pipeline) {
    return pipeline.shared && RuleSwitch::isRuleEnabled(Rule::selectiveCellRecovery);
}

// Gives the page's turn on when the holder leaves, also by a throw.
class Turn {
public:
    // Does not take the turn itself: build it only after beginPageRecovery has returned true, or
    // the destructor ends a turn that was not held.
    Turn(SharedWork& shared, int page)
        : shared_(shared)
        , page_(page) {}
    ~Turn() { shared_.endPageRecovery(page_); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    SharedWork& shared_;
    int page_;
};

} // namespace

bool publishes(const ExtractionPipeline& pipeline) {
    return protocolOn(pipeline) && !pipeline.options.isAlternativeReading;
}

bool waits(const ExtractionPipeline& pipeline) {
    return protocolOn(pipeline) && pipeline.options.isAlternativeReading;
}

// Runs from the destructors of the exit guards, where an escaping exception would end the process,
// hence the catch-all.
void cancelDefaultTablesOfPage(const ExtractionPipeline& pipeline, int page) noexcept {
    try {
        if (!publishes(pipeline))
            return;
        pipeline.shared->cancelDefaultPreTables(page);
        pipeline.shared->cancelDefaultTables(page);
    } catch (...) {
        // Only allocation can fail here; the waiting readings then wait for their own stop.
    }
}

void cancelDefaultTablesOfAllPages(const ExtractionPipeline& pipeline, int pageCount) noexcept {
    for (int page = 0; page < pageCount; ++page)
        cancelDefaultTablesOfPage(pipeline, page);
}

void releaseDefaultTables(const ExtractionPipeline& pipeline, int pageCount) noexcept {
    cancelDefaultTablesOfAllPages(pipeline, pageCount);
}

void publishTextLayerPage(const ExtractionPipeline& pipeline, int page) {
    if (!publishes(pipeline))
        return;
    // Both stages get empty lists, so a reading that asks for either one has its answer.
    pipeline.shared->publishDefaultPreTables(page, {});
    pipeline.shared->publishDefaultTables(page, {}, {});
}

bool matchesDefaultTable(const std::vector<ExtractedTable>& published,
                         const ExtractedTable& table) {
    for (const ExtractedTable& candidate : published) {
        if (PageWalk::sameWordsPerRow(candidate, table))
            return true;
    }
    for (const ExtractedTable& candidate : published) {
        if (sameRows(table, candidate))
            return true;
    }
    return false;
}

std::vector<ExtractedTable> recoverPageTables(const ExtractionPipeline& pipeline, int page,
                                              const std::vector<ExtractedTable>& tables,
                                              const Recovery& recovery, std::stop_token stop) {
    const bool isDefault = publishes(pipeline);
    const bool isAlternative = waits(pipeline);
    if (isDefault)
        pipeline.shared->publishDefaultPreTables(page, tables);

    // Works on a copy because the tables as they came in are published next to the result at the
    // end.
    std::vector<ExtractedTable> result = tables;
    std::optional<std::vector<ExtractedTable>> published;
    for (ExtractedTable& table : result) {
        if (!recovery.needsRecovery(table))
            continue;
        if (!isAlternative) {
            table = recovery.recover(table, stop);
            continue;
        }
        // Fetched on the first table that needs recovery and kept for the rest, so a page without
        // such a table never waits.
        if (!published)
            published = pipeline.shared->awaitDefaultPreTables(page, stop);
        if (matchesDefaultTable(*published, table))
            continue;
        if (!pipeline.shared->beginPageRecovery(page, stop)) {
            cancelDefaultTablesOfPage(pipeline, page);
            throw Cancelled();
        }
        // Lives for one loop pass: with three tables to recover and one matched, the turn is taken
        // and given back twice.
        Turn turn(*pipeline.shared, page);
        // A stop can arrive while the turn is being granted; throwing here still gives it back
        // through the destructor.
        if (stop.stop_requested()) {
            cancelDefaultTablesOfPage(pipeline, page);
            throw Cancelled();
        }
        table = recovery.recover(table, stop);
    }

    // Not reached when a recovery throws, so by then only the tables from before are published.
    if (isDefault)
        pipeline.shared->publishDefaultTables(page, tables, result);
    return result;
}

} // namespace vx::DefaultTables
