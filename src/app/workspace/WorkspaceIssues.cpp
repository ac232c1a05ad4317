// The cells to check and the walk through them, and the highlight lists of
// each page that the overlays draw.

#include <algorithm>
#include <tuple>

#include "app/common/CellMarks.h"
#include "app/workspace/Workspace.h"

namespace vx {

namespace {

constexpr double pulseSeconds = 0.15;
constexpr double pulseEndDelay = 0.16;

BoundingBox grown(const BoundingBox& box, double by) {
    return {box.x - by, box.y - by, box.width + 2 * by, box.height + 2 * by};
}

bool rowHoldsNumberOrDate(const std::vector<Cell>& row) {
    return std::any_of(row.begin(), row.end(), [](const Cell& cell) {
        return cell.text && !cell.text->empty() && looksLikeNumberOrDate(*cell.text);
    });
}

} // namespace

std::vector<CellRef> Workspace::issueCells(const std::vector<ExtractedTable>& tables) const {
    std::vector<CellRef> issues;
    for (const ExtractedTable& table : tables) {
        std::set<int> numeric;
        bool numericKnown = false;
        for (int row = std::max(table.headerRowCount, 0); row < table.rowCount(); ++row) {
            const auto& cells = table.rows[static_cast<std::size_t>(row)];
            std::optional<bool> rowHasData;
            for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
                const Cell& cell = cells[static_cast<std::size_t>(column)];
                const CellState state = cellState(cell);
                bool issue = false;
                if (issueFilter_) {
                    issue = state.intersects(*issueFilter_);
                } else if (state.contains(CellState::lowConfidence)) {
                    issue = true;
                } else if (table.needsReview && !cell.text) {
                    if (!numericKnown) {
                        numeric = numericColumns(table);
                        numericKnown = true;
                    }
                    if (numeric.contains(column)) {
                        if (!rowHasData)
                            rowHasData = rowHoldsNumberOrDate(cells);
                        issue = *rowHasData;
                    }
                }
                if (issue)
                    issues.push_back({table.id, row, column});
            }
        }
    }
    return issues;
}

const std::vector<CellRef>& Workspace::documentIssueCells() const {
    if (!documentIssues_)
        documentIssues_ = issueCells(allTables(item_.document));
    return *documentIssues_;
}

bool Workspace::stepToIssue(bool forward) {
    const auto tables = allTables(item_.document);
    const auto issues = issueCells(tables);
    if (issues.empty()) {
        setToast("Nothing left to check");
        return false;
    }
    auto tableIndex = [&](const Uuid& id) {
        for (std::size_t index = 0; index < tables.size(); ++index)
            if (tables[index].id == id)
                return static_cast<int>(index);
        return 0;
    };
    auto position = [&](const CellRef& ref) {
        return std::make_tuple(tableIndex(ref.table), ref.row, ref.column);
    };
    CellRef target = forward ? issues.front() : issues.back();
    if (selectedCell_) {
        const auto from = position(*selectedCell_);
        if (forward) {
            const auto found = std::find_if(issues.begin(), issues.end(), [&](const CellRef& ref) {
                return position(ref) > from;
            });
            if (found != issues.end())
                target = *found;
        } else {
            const auto found =
                std::find_if(issues.rbegin(), issues.rend(),
                             [&](const CellRef& ref) { return position(ref) < from; });
            if (found != issues.rend())
                target = *found;
        }
    }
    selectionFromKeyboard_ = true;
    setPanelTab(PanelTab::tables);
    if (services_.settings && reduceMotion(*services_.settings)) {
        selectCell(target.table, target);
        return true;
    }
    pulseUntil_ = now() + pulseSeconds;
    selectCell(target.table, target);
    std::weak_ptr<Workspace> weak = weak_from_this();
    later(pulseEndDelay, [weak, target] {
        auto workspace = weak.lock();
        if (!workspace)
            return;
        if (auto location = workspace->cellLocation(target); location && location->page)
            workspace->invalidateHighlights({*location->page});
    });
    return true;
}

int Workspace::tablesNeedingReview() const {
    int count = 0;
    for (const Page& page : item_.document.pages)
        for (const ExtractedTable& table : page.tables)
            count += table.needsReview ? 1 : 0;
    return count;
}

// ---- Highlights ----

std::vector<PageHighlight> Workspace::pageHighlights(int page) {
    using Kind = PageHighlight::Kind;
    std::vector<PageHighlight> result;
    for (const Page& documentPage : item_.document.pages)
        for (const ExtractedTable& table : documentPage.tables) {
            if (std::find(table.pages.begin(), table.pages.end(), page) == table.pages.end())
                continue;
            const bool selected = selectedTable_ == table.id;
            if (auto box = tableBox(table, page))
                result.push_back(
                    {grown(*box, 0.006), selected ? Kind::selectedTable : Kind::table});
            if (!selected && reviewTable_ != table.id)
                continue;
            for (const auto& row : table.rows)
                for (const Cell& cell : row)
                    for (const TextFragment& fragment : cell.fragments) {
                        if (fragment.provenance.page != page)
                            continue;
                        switch (fragment.provenance.source) {
                        case TextSource::userEdit:
                            if (fragment.bbox().width > 0)
                                result.push_back({fragment.bbox(), Kind::userEdit});
                            break;
                        case TextSource::recovered:
                            result.push_back({fragment.bbox(), Kind::recovered});
                            break;
                        default:
                            if (fragment.provenance.confidence <
                                CellConfidence::lowConfidenceThreshold)
                                result.push_back({fragment.bbox(), Kind::lowConfidence});
                            break;
                        }
                    }
        }
    if (panelTab_ != PanelTab::text) {
        if (selectedCell_)
            if (auto location = cellLocation(*selectedCell_);
                location && location->page == page && location->box)
                result.push_back({grown(*location->box, 0.002), Kind::cell});
        return result;
    }
    if (selectedLine_ && selectedLine_->page == page)
        for (const TextLine& line : textLines(page))
            if (line.id == *selectedLine_) {
                result.push_back({grown(line.bbox, 0.003), Kind::line});
                break;
            }
    if (!showFurniture_)
        for (const TextLine& line : textLines(page))
            if (isFurniture(line))
                result.push_back({grown(line.bbox, 0.002), Kind::furniture});
    return result;
}

const std::vector<PageHighlight>& Workspace::cachedHighlights(int page) {
    auto found = highlightCache_.find(page);
    if (found == highlightCache_.end())
        found = highlightCache_.emplace(page, pageHighlights(page)).first;
    return found->second;
}

void Workspace::invalidateHighlights(const std::set<int>& pages) {
    for (int page : pages)
        highlightCache_.erase(page);
    viewer_.refreshPages(pages);
}

void Workspace::refreshHighlights() {
    highlightCache_.clear();
    viewer_.refreshOverlays();
}

} // namespace vx
