// The review grid of one table (open, line edits, revert, finish) and the
// second OCR pass over its empty cells.

#include <cstdint>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>

#include "app/workspace/Workspace.h"
#include "decisions/DefaultCascade.h"
#include "grid/GridAssignment.h"
#include "grid/GridBuilder.h"
#include "grid/GridEdges.h"
#include "pipeline/PipelineOptions.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

std::uint64_t nextRereadNumber();
void rereadThreadStarted(std::uint64_t number, std::jthread thread);
void rereadThreadEnded(std::uint64_t number);

namespace {

constexpr int rereadLimitPerColumn = 60;

// The undo name of a change of the table's lines: more lines than the table
// had are an added line, fewer a removed one.
std::string gridEditName(const ExtractedTable& table, const GridEdges& edges) {
    const auto before = gridEdgesOfTable(table);
    if (!before)
        return "Move Grid Line";
    const auto lines = [](const GridEdges& grid) { return grid.xs.size() + grid.ys.size(); };
    if (lines(edges) > lines(*before))
        return "Add Grid Line";
    if (lines(edges) < lines(*before))
        return "Remove Grid Line";
    return "Move Grid Line";
}

} // namespace

std::optional<int> Workspace::reviewPage() const {
    if (!reviewTable_)
        return std::nullopt;
    const auto table = tableWithID(reviewTable_);
    if (!table || table->pages.empty())
        return std::nullopt;
    return table->pages.front();
}

bool Workspace::hasGridEdges(const ExtractedTable& table) const {
    // The document's own tables are answered once per change of the document.
    if (findTable(table.id) != &table)
        return gridEdgesOfTable(table).has_value();
    const auto known = gridEdgesKnown_.find(table.id);
    if (known != gridEdgesKnown_.end())
        return known->second;
    const bool found = gridEdgesOfTable(table).has_value();
    gridEdgesKnown_.emplace(table.id, found);
    return found;
}

std::set<int> Workspace::numericColumnsOf(const ExtractedTable& table) const {
    // The document's own tables are answered once per change of the document.
    if (findTable(table.id) != &table)
        return numericColumns(table);
    auto known = numericKnown_.find(table.id);
    if (known == numericKnown_.end())
        known = numericKnown_.emplace(table.id, numericColumns(table)).first;
    return known->second;
}

void Workspace::beginReview(const Uuid& id) {
    const auto table = tableWithID(id);
    if (!table || table->pages.size() != 1)
        return;
    auto edges = gridEdgesOfTable(*table);
    if (!edges)
        return;
    assign(reviewTable_, std::optional<Uuid>(id), Property::reviewTable);
    assign(reviewSnapshot_, std::optional<ExtractedTable>(*table), Property::reviewSnapshot);
    setEdges(std::move(edges));
    setReviewTool(ReviewTool::move);
    setPanelTab(PanelTab::tables);
    selectCell(id, std::nullopt);
    const int page = table->pages.front();
    if (auto box = tableBox(*table, page)) {
        viewer_.zoomToBox(page, *box);
        std::weak_ptr<Workspace> weak = weak_from_this();
        later(0, [weak, page] {
            if (auto workspace = weak.lock())
                workspace->viewer_.focusOverlay(page);
        });
    }
}

void Workspace::finishReview() {
    if (reviewTable_)
        if (auto table = tableWithID(reviewTable_)) {
            ExtractedTable reviewed = *table;
            reviewed.needsReview = false;
            if (reviewed != *table)
                commitTable(reviewed, "Finish Review");
            const auto tables = allTables(item_.document);
            for (std::size_t index = 0; index < tables.size(); ++index)
                if (tables[index].id == table->id) {
                    setToast("Table " + std::to_string(index + 1) + " marked as reviewed");
                    break;
                }
        }
    assign(reviewTable_, std::optional<Uuid>(), Property::reviewTable);
    setEdges(std::nullopt);
    assign(reviewSnapshot_, std::optional<ExtractedTable>(), Property::reviewSnapshot);
    viewer_.setAutoScales(true);
    highlightCache_.clear();
    viewer_.refreshOverlays();
}

void Workspace::revertReview() {
    if (!reviewTable_ || !reviewSnapshot_)
        return;
    const ExtractedTable snapshot = *reviewSnapshot_;
    if (auto table = tableWithID(reviewTable_); table && *table != snapshot)
        commitTable(snapshot, "Revert Review");
    setEdges(gridEdgesOfTable(snapshot));
    highlightCache_.clear();
    viewer_.refreshOverlays();
}

void Workspace::moveGridLine() {
    const auto page = reviewPage();
    if (!reviewTable_ || !edges_ || !page)
        return;
    std::vector<TextFragment> fragments;
    if (*page >= 0 && *page < static_cast<int>(item_.document.pages.size()))
        fragments = item_.document.pages[static_cast<std::size_t>(*page)].fragments;
    if (auto table = tableWithID(reviewTable_)) {
        ExtractedTable rebuilt = GridAssignment::rebuildTable(
            *table, edges_->xs, edges_->ys, fragments, edges_->skewRadians, edges_->aspectRatio);
        if (rebuilt != *table)
            commitTable(rebuilt, gridEditName(*table, *edges_));
    }
    const auto reviewed = tableWithID(reviewTable_);
    const int rows = reviewed ? reviewed->rowCount() : 0;
    const int columns = reviewed ? reviewed->columnCount() : 0;
    auto outside = [&](const std::optional<CellRef>& cell) {
        return cell && (cell->row >= rows || cell->column >= columns);
    };
    if (outside(selectedCell_))
        assign(selectedCell_, std::optional<CellRef>(), Property::selectedCell);
    if (outside(editingCell_))
        assign(editingCell_, std::optional<CellRef>(), Property::editingCell);
}

void Workspace::rereadEmptyCells() {
    if (!reviewTable_)
        return;
    const auto table = tableWithID(reviewTable_);
    if (!table || table->pages.empty() || !pdf_)
        return;
    const int page = table->pages.front();
    auto image = pdf_->ocrImage(page);
    if (!image || image->isEmpty())
        return;
    assign(isRereading_, true, Property::isRereading);
    std::vector<int> columns;
    for (int column = 0; column < table->columnCount(); ++column)
        columns.push_back(column);

    // The pass keeps the workspace alive until it has committed; the strong
    // reference travels into the posted result and is released on this thread.
    auto strong = std::make_shared<std::shared_ptr<Workspace>>(shared_from_this());
    RegionReader reader = services_.rereadReader ? services_.rereadReader : pageRegionReader();
    const std::uint64_t number = nextRereadNumber();
    rereadThreadStarted(
        number, spawnThread([strong, number, started = *table, image = std::move(*image), page,
                             columns = std::move(columns),
                             reader = std::move(reader)](std::stop_token stop) mutable {
            ExtractedTable reread = started;
            int filled = 0;
            try {
                const ExtractionPipeline pipeline = makeExtractionPipeline(
                    defaultPipelineOptions(), makeDefaultCascade(), GridBuilder());
                filled = recoverEmptyCells(pipeline, reread, image, page, columns,
                                           rereadLimitPerColumn, true, stop, reader);
            } catch (const std::exception&) {
                reread = started;
                filled = 0;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [strong, number, reread = std::move(reread), started = std::move(started), filled] {
                    rereadThreadEnded(number);
                    std::shared_ptr<Workspace> workspace = std::move(*strong);
                    if (workspace)
                        workspace->finishReread(reread, started, filled);
                },
                Qt::QueuedConnection);
        }));
}

void Workspace::finishReread(const ExtractedTable& reread, const ExtractedTable& started, int) {
    // Only cells still empty in the current table take the new readings, and
    // only while the table keeps its shape: edits made meanwhile stay.
    int written = 0;
    if (auto current = tableWithID(reread.id); current &&
                                               current->rowCount() == started.rowCount() &&
                                               current->columnCount() == started.columnCount() &&
                                               reread.rowCount() == started.rowCount()) {
        ExtractedTable merged = *current;
        for (std::size_t row = 0; row < reread.rows.size(); ++row)
            for (std::size_t column = 0; column < reread.rows[row].size(); ++column) {
                if (row >= started.rows.size() || column >= started.rows[row].size() ||
                    row >= merged.rows.size() || column >= merged.rows[row].size())
                    continue;
                const Cell& filled = reread.rows[row][column];
                if (filled == started.rows[row][column] || filled.isEmpty())
                    continue;
                Cell& cell = merged.rows[row][column];
                if (!cell.isEmpty())
                    continue;
                cell = filled;
                ++written;
            }
        if (written > 0) {
            merged.needsReview = merged.needsReview || reread.needsReview;
            if (merged != *current)
                commitTable(merged, "Re-read Empty Cells");
        }
    }
    assign(isRereading_, false, Property::isRereading);
    assign(lastRereadCount_, std::optional<int>(written), Property::lastRereadCount);
    if (written > 0)
        setToast("Filled " + std::to_string(written) + " cell" + (written == 1 ? "" : "s") +
                 " (marked ↻)");
    else
        setToast("No empty cells could be read");
}

} // namespace vx
