/*
 * Fills empty cells of an alternative reading with text the default reading recovered.
 * takeOverRecoveredCells chooses the pages and tables and waits for the default tables, and
 * takeOverCells then copies cell by cell, by position.
 */
#include "pipeline/RecoveredCells.h"

#include <algorithm>
#include <cstddef>

#include "core/RuleSwitch.h"
#include "pipeline/AssemblyTrace.h"

namespace vx::RecoveredCells {

namespace {

// Checks the length of the row itself, since rows may differ in length.
const Cell* cellAt(const ExtractedTable& table, std::size_t row, std::size_t column) {
    if (row >= table.rows.size() || column >= table.rows[row].size())
        return nullptr;
    return &table.rows[row][column];
}

} // namespace

void takeOverCells(ExtractedTable& table, const ExtractedTable& pre, const ExtractedTable& post) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            Cell& cell = table.rows[r][c];
            const Cell* before = cellAt(pre, r, c);
            const Cell* after = cellAt(post, r, c);
            // An empty `before` shows that the text came with recovery. With "12.50" in `post`, an
            // empty cell takes it if `pre` is empty there, but stays empty if `pre` already held
            // "12.50".
            if (cell.isEmpty() && before && before->isEmpty() && after && !after->isEmpty())
                cell = *after;
        }
    }
}

void takeOverRecoveredCells(const ExtractionPipeline& pipeline, std::vector<Page>& pages,
                            std::stop_token stop) {
    if (!RuleSwitch::isRuleEnabled(Rule::selectiveCellRecovery) ||
        !pipeline.options.isAlternativeReading || !pipeline.shared)
        return;
    for (Page& page : pages) {
        if (page.textSource != TextSource::ocr)
            continue;
        checkCancellation(stop);
        const SharedWork::DefaultTablesInfo published =
            pipeline.shared->awaitDefaultTables(page.index, stop);
        for (ExtractedTable& table : page.tables) {
            if (!table.geometry)
                continue;
            const auto pair = published.pair(table);
            if (!pair)
                continue;
            const auto& [pre, post] = *pair;
            // Cells are copied by position, so a differing column count could put text under the
            // wrong column. Differing row counts are harmless, as cellAt returns null past the
            // end.
            if (pre.columnCount() != table.columnCount() ||
                post.columnCount() != table.columnCount())
                continue;
            takeOverCells(table, pre, post);
        }
    }
}

} // namespace vx::RecoveredCells
