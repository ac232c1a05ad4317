// Finding tables, selecting cells, keyboard moves, page steps, where a cell
// lies on its page, and the deferred reveal of the selection in the viewer.

#include <algorithm>

#include "app/workspace/Workspace.h"

namespace vx {

namespace {

// Seconds from one reveal to the next while a key repeats, so a held arrow key scrolls the viewer
// about ten times a second at most.
constexpr double repeatRevealInterval = 0.1;
// Seconds after a showPage call during which page changes count as the program's own and set no
// page to follow.
constexpr double navigationHold = 0.6;

} // namespace

// The pointer leads into item_.document, so it must not be kept across a change of the document.
// No id and an unknown id both give null.
const ExtractedTable* Workspace::findTable(const std::optional<Uuid>& id) const {
    if (!id)
        return nullptr;
    for (const Page& page : item_.document.pages)
        for (const ExtractedTable& table : page.tables)
            if (table.id == *id)
                return &table;
    return nullptr;
}

// Page order, then order within the page. moveSelection steps through neighbours in this list when
// a move leaves a table.
std::vector<const ExtractedTable*> Workspace::tablesInOrder() const {
    std::vector<const ExtractedTable*> tables;
    for (const Page& page : item_.document.pages)
        for (const ExtractedTable& table : page.tables)
            tables.push_back(&table);
    return tables;
}

// Returns a copy, which stays usable when the document changes; findTable avoids the copy for
// short reads.
std::optional<ExtractedTable> Workspace::tableWithID(const std::optional<Uuid>& id) const {
    if (const ExtractedTable* table = findTable(id))
        return *table;
    return std::nullopt;
}

// Falls back to the first table of the first page that has one, both when nothing is selected and
// when the selected id is no longer found. Null means the document has no tables.
const ExtractedTable* Workspace::shownTable() const {
    if (const ExtractedTable* table = findTable(selectedTable_))
        return table;
    for (const Page& page : item_.document.pages)
        if (!page.tables.empty())
            return &page.tables.front();
    return nullptr;
}

std::optional<ExtractedTable> Workspace::currentTable() const {
    if (const ExtractedTable* table = shownTable())
        return *table;
    return std::nullopt;
}

// Changes table and cell together, marks the touched pages for new highlights and asks for a
// reveal. The reveal is requested even when nothing changed, so choosing the same cell again
// brings it back into view.
void Workspace::selectCell(const Uuid& tableID, std::optional<CellRef> cell) {
    // Callers pass ids held by views that rebuild their rows on the change
    // signals below, so the id is copied before any is sent.
    const Uuid table = tableID;
    // The old values are read before the assignments because the highlights they leave behind must
    // be redrawn too.
    const std::optional<Uuid> oldTable = selectedTable_;
    const std::optional<CellRef> oldCell = selectedCell_;
    assign(selectedTable_, std::optional<Uuid>(table), Property::selectedTable);
    assign(selectedCell_, cell, Property::selectedCell);
    if (services_.harness.recordSelectionTime)
        services_.harness.recordSelectionTime();

    std::set<int> pages;
    // Whole tables are redrawn only when the table changes. A move within one table from a cell on
    // page 2 to another on page 2 invalidates just that page, even if the table also covers page
    // 3.
    if (oldTable != std::optional<Uuid>(table)) {
        if (const ExtractedTable* old = findTable(oldTable))
            pages.insert(old->pages.begin(), old->pages.end());
        if (const ExtractedTable* now = findTable(table))
            pages.insert(now->pages.begin(), now->pages.end());
    }
    // A cell that no longer exists has no location and adds no page.
    for (const auto& ref : {oldCell, cell})
        if (ref)
            if (auto location = cellLocation(*ref); location && location->page)
                pages.insert(*location->page);
    invalidateHighlights(pages);
    scheduleReveal();
}

// Changes the table alone: the selected cell stays and no reveal is posted. The cell may then
// belong to another table, and moveSelection goes by the cell's table.
void Workspace::setSelectedTable(const Uuid& tableID) {
    const Uuid table = tableID;
    const std::optional<Uuid> oldTable = selectedTable_;
    if (oldTable == std::optional<Uuid>(table))
        return;
    assign(selectedTable_, std::optional<Uuid>(table), Property::selectedTable);
    std::set<int> pages;
    for (const auto& id : {oldTable, std::optional<Uuid>(table)})
        if (const ExtractedTable* found = findTable(id))
            pages.insert(found->pages.begin(), found->pages.end());
    invalidateHighlights(pages);
}

// Leaves the selected table as it is and posts no reveal; an empty value clears the cell.
void Workspace::setSelectedCell(std::optional<CellRef> cell) {
    const std::optional<CellRef> oldCell = selectedCell_;
    assign(selectedCell_, cell, Property::selectedCell);
    std::set<int> pages;
    for (const auto& ref : {oldCell, cell})
        if (ref)
            if (auto location = cellLocation(*ref); location && location->page)
                pages.insert(*location->page);
    invalidateHighlights(pages);
}

// Calls made while a reveal is pending are dropped. Nothing is lost, since revealSelection reads
// the selection when it runs and so shows the latest one.
void Workspace::scheduleReveal() {
    if (revealScheduled_)
        return;
    revealScheduled_ = true;
    // With the last reveal at 5.00 s, a repeat at 5.03 waits 0.07 s; at 5.25 the difference is
    // negative and becomes 0. Without key repeat the delay is 0, but the work still goes through
    // the queue.
    const double delay =
        keyRepeating_ ? std::max(0.0, lastReveal_ + repeatRevealInterval - now()) : 0.0;
    // A weak pointer, so a pending reveal does not keep a closed workspace alive.
    std::weak_ptr<Workspace> weak = weak_from_this();
    later(delay, [weak] {
        if (auto workspace = weak.lock())
            workspace->revealSelection();
    });
}

void Workspace::revealSelection() {
    // Cleared before any scrolling, so a selection made during the reveal can post another one.
    revealScheduled_ = false;
    lastReveal_ = now();
    if (services_.harness.countReveal)
        services_.harness.countReveal();
    // Without a selected table that still exists nothing is shown, even if a cell is selected.
    const auto table = tableWithID(selectedTable_);
    if (!table)
        return;
    // The cell comes first. It may have a page but no box, and then the page is shown without a
    // target box.
    if (selectedCell_)
        if (auto location = cellLocation(*selectedCell_); location && location->page) {
            showPage(*location->page, location->box);
            return;
        }
    if (!table->pages.empty())
        showPage(table->pages.front(), tableBox(*table, table->pages.front()));
}

void Workspace::showPage(int page, std::optional<BoundingBox> box) {
    // Set before the scroll, so that page changes the viewer reports while moving are not taken
    // for the user's scrolling.
    navigating_ = true;
    ++navigations_;
    // Taken before the scroll: an unchanged corner afterwards is the sign that the view did not
    // move.
    const QPointF before = viewer_.visibleRect().topLeft();
    viewer_.scrollToBox(page, box);
    // A place already in view (a line of the next page picked in the Text
    // pane) scrolls nothing: the page counter stays with the view, which still
    // has the same page in its middle. A move that scrolls goes to its page.
    const bool stayed = box && !viewer_.visibleRect().isEmpty() &&
                        !viewer_.pageRect(page).isEmpty() &&
                        viewer_.visibleRect().topLeft() == before;
    // Without a box the requested page is taken, as in stepPage. With page 3 in the middle and a
    // box on page 4 already in view, the counter stays at 3.
    assign(currentPage_, stayed ? viewer_.currentPage() : page, Property::currentPage);
    // Each call posts its own clearing, so the first of several quick calls ends it.
    std::shared_ptr<Workspace> strong = shared_from_this();
    // The strong pointer keeps the workspace alive until this call has run.
    later(navigationHold, [strong] { strong->navigating_ = false; });
}

// The page counter follows every real change of page, whatever caused it; followPage_ has stricter
// conditions.
void Workspace::pageDidChange(int page, bool scrolled) {
    if (page == currentPage_)
        return;
    assign(currentPage_, page, Property::currentPage);
    // Only the user's own scrolling goes to a page to follow: a new layout of
    // the pages (the view resized as the panes beside it change) moves the
    // middle of the view without the user going anywhere, and following it
    // would change the panes again.
    if (!navigating_ && scrolled)
        assign(followPage_, std::optional<int>(page), Property::followPage);
}

void Workspace::stepPage(int step) {
    // The open file gives the page count; without one the document's own pages are counted.
    const int count = pdf_ ? pdf_->pageCount() : static_cast<int>(item_.document.pages.size());
    // The lower bound is applied last: with no pages min gives -1 and max brings it back to 0.
    const int target = std::max(std::min(currentPage_ + step, count - 1), 0);
    showPage(target, std::nullopt);
}

// Clears the cell and does not wrap round: a step past either end does nothing. With no table
// selected it starts from the one shownTable falls back to.
void Workspace::stepTable(int step) {
    const auto current = currentTable();
    if (!current)
        return;
    const auto tables = allTables(item_.document);
    const auto found = std::find_if(tables.begin(), tables.end(),
                                    [&](const ExtractedTable& t) { return t.id == current->id; });
    if (found == tables.end())
        return;
    // The difference is signed, so one step back from the first table gives -1 and is rejected
    // instead of becoming a huge index.
    const auto target = (found - tables.begin()) + step;
    if (target >= 0 && target < static_cast<std::ptrdiff_t>(tables.size()))
        selectCell(tables[static_cast<std::size_t>(target)].id, std::nullopt);
}

void Workspace::beginEditing(std::optional<std::string> seed) {
    if (!selectedCell_)
        return;
    // The seed is set first, so whoever reacts to the change of editingCell already finds it.
    assign(editSeed_, std::move(seed), Property::editSeed);
    assign(editingCell_, selectedCell_, Property::editingCell);
}

void Workspace::setEditingCell(std::optional<CellRef> cell) {
    assign(editingCell_, std::move(cell), Property::editingCell);
}

// Reading clears the seed, so it serves one edit; a second call returns nothing.
std::optional<std::string> Workspace::takeEditSeed() {
    std::optional<std::string> seed = editSeed_;
    assign(editSeed_, std::optional<std::string>(), Property::editSeed);
    return seed;
}

// False only when the document has no tables. A move that stops at the outer edge still returns
// true.
bool Workspace::moveSelection(CellNavigator::Move move) {
    using Move = CellNavigator::Move;
    selectionFromKeyboard_ = true;
    // Pointers into the document: a keyboard move copies no table.
    const std::vector<const ExtractedTable*> tables = tablesInOrder();
    if (tables.empty())
        return false;
    std::optional<std::size_t> position;
    if (selectedCell_)
        for (std::size_t index = 0; index < tables.size(); ++index)
            if (tables[index]->id == selectedCell_->table)
                position = index;
    // With no cell, or one whose table is gone, any move just lands on the top left cell of the
    // selected table, or else of the first one.
    if (!position) {
        const ExtractedTable* table = findTable(selectedTable_);
        const Uuid id = table ? table->id : tables.front()->id;
        selectCell(id, CellRef{id, 0, 0});
        return true;
    }
    const ExtractedTable& table = *tables[*position];
    const CellRef from = *selectedCell_;
    // The anchor is the column where a run of Tab moves began. Tabbing from column 1 to 3 keeps
    // anchor 1, which Return then hands to the navigator; an arrow key ends the run.
    switch (move) {
    case Move::up:
    case Move::down:
    case Move::left:
    case Move::right:
        tabAnchor_.reset();
        break;
    case Move::tab:
    case Move::backtab:
        if (!tabAnchor_)
            tabAnchor_ = from.column;
        break;
    case Move::returnKey:
    case Move::shiftReturn:
        break;
    }
    const bool returns = move == Move::returnKey || move == Move::shiftReturn;
    const CellNavigator navigator(table);
    if (auto next =
            navigator.move(move, {from.row, from.column}, returns ? tabAnchor_ : std::nullopt)) {
        if (returns)
            tabAnchor_.reset();
        selectCell(table.id, CellRef{table.id, next->row, next->column});
        return true;
    }
    // The navigator found no cell in this table, so the move goes on to a neighbouring one. Left
    // and right set neither flag and stop here.
    const bool forward = move == Move::down || move == Move::tab || move == Move::returnKey;
    const bool backward = move == Move::up || move == Move::backtab || move == Move::shiftReturn;
    if (forward && *position + 1 < tables.size()) {
        const ExtractedTable& next = *tables[*position + 1];
        // The anchor is a column of the table being left and means nothing in the next one.
        tabAnchor_.reset();
        // Tab enters at column 0. Down and Return keep their column, cut to the new width: from
        // column 5 into a table of three columns lands on column 2.
        const int column = move == Move::tab ? 0 : std::min(next.columnCount() - 1, from.column);
        selectCell(next.id, CellRef{next.id, 0, column});
    } else if (backward && *position > 0) {
        const ExtractedTable& previous = *tables[*position - 1];
        tabAnchor_.reset();
        // Going back enters the last row, with Shift+Tab at its last column and the other moves at
        // theirs, cut to the width.
        const int column = move == Move::backtab
                               ? previous.columnCount() - 1
                               : std::min(previous.columnCount() - 1, from.column);
        selectCell(previous.id, CellRef{previous.id, previous.rowCount() - 1, column});
    }
    return true;
}

// No result means the reference matches no cell; a result without a page means the table has no
// pages. The place comes from the cell's text, then from the grid, then from the table's first
// page.
std::optional<CellLocation> Workspace::cellLocation(const CellRef& ref) const {
    const ExtractedTable* table = findTable(ref.table);
    if (!table || ref.row < 0 || ref.row >= table->rowCount())
        return std::nullopt;
    const auto& row = table->rows[static_cast<std::size_t>(ref.row)];
    // Checked against this row's own length, since rows need not be equally long.
    if (ref.column < 0 || ref.column >= static_cast<int>(row.size()))
        return std::nullopt;
    const Cell& cell = row[static_cast<std::size_t>(ref.column)];
    if (!cell.fragments.empty()) {
        // The first fragment decides the page. Fragments on other pages are left out, because
        // boxes from different pages cannot be joined.
        const int page = cell.fragments.front().provenance.page;
        std::optional<BoundingBox> box;
        for (const TextFragment& fragment : cell.fragments)
            if (fragment.provenance.page == page)
                box = box ? BoundingBox::unionOf(*box, fragment.bbox()) : fragment.bbox();
        return CellLocation{page, box};
    }
    // An empty cell has no text to measure, so its box comes from the grid edges. This needs a
    // table on a single page, where the cell's page is not in doubt, and a grid that reaches the
    // row and column.
    if (table->pages.size() == 1)
        if (auto edges = gridEdgesOfTable(*table);
            edges && ref.row < edges->rowCount() && ref.column < edges->columnCount())
            return CellLocation{table->pages.front(), edges->cellBox(ref.row, ref.column)};
    if (table->pages.empty())
        return CellLocation{};
    return CellLocation{table->pages.front(), std::nullopt};
}

// Joins the text boxes found on this page. The table's own box stands in only for its first page;
// another page without text gives nothing.
std::optional<BoundingBox> Workspace::tableBox(const ExtractedTable& table, int page) const {
    std::optional<BoundingBox> box;
    for (const auto& row : table.rows)
        for (const Cell& cell : row)
            for (const TextFragment& fragment : cell.fragments)
                if (fragment.provenance.page == page)
                    box = box ? BoundingBox::unionOf(*box, fragment.bbox()) : fragment.bbox();
    if (box)
        return box;
    if (!table.pages.empty() && table.pages.front() == page)
        return table.bbox;
    return std::nullopt;
}

} // namespace vx
