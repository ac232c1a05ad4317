/*
 * Holds one open document while its tables are reviewed and edited, and turns an edit into a
 * saved, undoable change. Edits are made on a copy of a table and go through commitTable, which
 * applies the copy to item_, pushes a CommitCommand, persists and refreshes the overlays. Undo and
 * redo return through undoCommit, which shares applyTable but pushes nothing. The undo stack owns
 * the commands; commands_ keeps plain pointers to them so that they can be retired or handed over.
 * Re-read threads sit in one process-wide list under rereadMutex.
 */
#include "app/workspace/Workspace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>

#include "app/common/PerfHarness.h"
#include "app/workspace/HeaderRoles.h"
#include "grid/GridAssignment.h"
#include "platform/settings/Settings.h"

namespace vx {

// A step of a workspace on the window's stack: the workspace retires it when
// it ends, or hands it over to the workspace of a new reading.
class WorkspaceStep : public QUndoCommand {
public:
    WorkspaceStep(std::weak_ptr<Workspace> workspace, const QString& text)
        : QUndoCommand(text)
        , workspace_(std::move(workspace)) {}
    // The stack may delete a step at any time, for instance when a new push discards the redo
    // branch. Erasing it here keeps a dangling pointer out of commands_; once the workspace is
    // gone there is nothing to erase.
    ~WorkspaceStep() override {
        if (auto workspace = workspace_.lock())
            workspace->commands_.erase(this);
    }

    // The step belongs to `workspace` from now on.
    void moveTo(std::weak_ptr<Workspace> workspace) { workspace_ = std::move(workspace); }

protected:
    // The shared pointer keeps the workspace alive for the whole undo or redo; null means it has
    // ended and the step does nothing.
    std::shared_ptr<Workspace> workspace() const { return workspace_.lock(); }

private:
    std::weak_ptr<Workspace> workspace_;
};

// One commit: the table before and after, under the commit's action name.
// Pushing it does nothing (the commit is made); undo and redo commit the held
// tables again, persist included.
class CommitCommand : public WorkspaceStep {
public:
    CommitCommand(std::weak_ptr<Workspace> workspace, ExtractedTable before, ExtractedTable after,
                  const std::string& name)
        : WorkspaceStep(std::move(workspace), QString::fromStdString(name))
        , before_(std::move(before))
        , after_(std::move(after)) {}

    void undo() override {
        if (auto shown = workspace())
            shown->undoCommit(before_);
    }
    void redo() override {
        // QUndoStack::push calls redo at once. That first call is swallowed, because commitTable
        // has already applied the table.
        if (pushed_) {
            pushed_ = false;
            return;
        }
        if (auto shown = workspace())
            shown->undoCommit(after_);
    }

private:
    ExtractedTable before_;
    ExtractedTable after_;
    bool pushed_ = true;
};

// A step of the document made outside the workspace, run only while a
// workspace of the document holds it.
class HeldStep : public WorkspaceStep {
public:
    // The base class is built before step_, so the text is read while the argument still owns the
    // step.
    HeldStep(std::weak_ptr<Workspace> workspace, std::unique_ptr<QUndoCommand> step)
        : WorkspaceStep(std::move(workspace), step->text())
        , step_(std::move(step)) {}

    void undo() override {
        if (workspace())
            step_->undo();
    }
    // Unlike CommitCommand, the first call is passed on, so pushing a HeldStep calls the inner
    // step's redo straight away.
    void redo() override {
        if (workspace())
            step_->redo();
    }

private:
    std::unique_ptr<QUndoCommand> step_;
};

namespace {

std::mutex rereadMutex;

// The running passes by their number; each is joined on the main thread as
// its result arrives, and whatever still runs at quit is joined there.
std::vector<std::pair<std::uint64_t, std::jthread>>& rereadThreads() {
    static std::vector<std::pair<std::uint64_t, std::jthread>> threads;
    return threads;
}

} // namespace

bool reduceMotion(const Settings& settings) {
    return settings.boolValue("reduceMotion").value_or(false);
}

bool differentiateWithoutColor(const Settings& settings) {
    return settings.boolValue("differentiateWithoutColor").value_or(false);
}

WorkspaceServices WorkspaceServices::ofProcess(Settings& settings) {
    WorkspaceServices services;
    services.settings = &settings;
    // A steady clock: the value serves for differences and does not jump when the system time is
    // changed.
    services.uptime = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    services.schedule = [](double seconds, std::function<void()> work) {
        // Rounds to the nearest millisecond, and negative delays become zero: 0.0126 s gives 12.6
        // + 0.5, cut to 13.
        const int milliseconds = static_cast<int>(std::max(0.0, seconds) * 1000 + 0.5);
        // With the application object as context, the work runs on its thread, and is dropped if
        // that object is destroyed first.
        QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
    };
    services.harness.recordSelectionTime = [] { Perf::shared().recordSelectionTime(); };
    services.harness.countReveal = [] { Perf::shared().countReveal(); };
    services.harness.logSelectionLatency = [] { Perf::shared().logSelectionLatency(); };
    services.harness.schedulePerfScript = [](std::function<void()> moveDown) {
        Perf::shared().schedulePerfScript(std::move(moveDown));
    };
    services.rereadReader = pageRegionReader();
    return services;
}

std::shared_ptr<Workspace> Workspace::create(StoredDocument item,
                                             std::optional<std::filesystem::path> original,
                                             std::function<void(const StoredDocument&)> persist,
                                             WorkspaceServices services) {
    std::shared_ptr<Workspace> workspace(
        new Workspace(std::move(item), std::move(persist), std::move(services)));
    // This can't move into the constructor: start uses weak_from_this, which is empty until a
    // shared_ptr owns the object.
    workspace->start(original);
    return workspace;
}

Workspace::Workspace(StoredDocument item, std::function<void(const StoredDocument&)> persist,
                     WorkspaceServices services)
    : item_(std::move(item))
    , persist_(std::move(persist))
    , services_(std::move(services)) {}

Workspace::~Workspace() {
    // The commands outlive the workspace on the stack. Their weak pointers have already expired
    // here, so none of them can change commands_ during the loop.
    retireUndoSteps();
}

std::set<Uuid>& Workspace::automaticReviews() {
    // Shared by the whole process: start records a document here, so opening it again does not
    // begin the review a second time.
    static std::set<Uuid> documents;
    return documents;
}

void Workspace::waitForRereads() {
    std::vector<std::pair<std::uint64_t, std::jthread>> threads;
    {
        std::lock_guard lock(rereadMutex);
        // The list is emptied under the lock but joined outside it, so other threads can use the
        // list meanwhile. A later rereadThreadEnded for one of these numbers finds no entry and
        // returns.
        threads.swap(rereadThreads());
    }
    for (auto& [number, thread] : threads)
        if (thread.joinable())
            thread.join();
}

std::size_t Workspace::rereadThreadCount() {
    std::lock_guard lock(rereadMutex);
    return rereadThreads().size();
}

void Workspace::start(const std::optional<std::filesystem::path>& original) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (original)
        pdf_ = PageDocument::open(*original, item_.pageReports);
    viewer_.setPageChanged([this](int page, bool scrolled) { pageDidChange(page, scrolled); });
    viewer_.setDocument(pdf_);

    if (services_.harness.schedulePerfScript) {
        std::weak_ptr<Workspace> weak = weak_from_this();
        services_.harness.schedulePerfScript([weak] {
            if (auto workspace = weak.lock())
                workspace->moveSelection(CellNavigator::Move::down);
        });
    }
    // When the demo hooks take over, no automatic review is started.
    if (applyDemoHooks())
        return;

    if (automaticReviews().contains(item_.id))
        return;
    for (const ExtractedTable& table : allTables(item_.document)) {
        // Picks the first table that needs review, lies on exactly one page and yields grid edges;
        // the others are left for the user to open.
        if (!table.needsReview || table.pages.size() != 1 || !gridEdgesOfTable(table))
            continue;
        automaticReviews().insert(item_.id);
        std::weak_ptr<Workspace> weak = weak_from_this();
        const Uuid id = table.id;
        // Deferred so that create can return before the review begins. The weak pointer turns the
        // call into nothing if the workspace is closed first.
        later(0, [weak, id] {
            if (auto workspace = weak.lock())
                workspace->beginReview(id);
        });
        return;
    }
}

double Workspace::now() const {
    return services_.uptime ? services_.uptime() : 0;
}

void Workspace::later(double seconds, std::function<void()> work) const {
    // Without a scheduler the work is dropped, not run at once.
    if (services_.schedule)
        services_.schedule(seconds, std::move(work));
}

void Workspace::notify(Property property) {
    // Dropped before observers hear of the change, so that they count anew.
    if (property == Property::item || property == Property::issueFilter)
        documentIssues_.reset();
    if (property == Property::item) {
        // Both caches are derived from the tables, so any change of item_ empties them before the
        // signals go out.
        gridEdgesKnown_.clear();
        numericKnown_.clear();
        ++revision_;
    }
    emit propertyChanged(property);
    emit changed();
}

// ---- Setters ----

void Workspace::setEdges(std::optional<GridEdges> edges) {
    assign(edges_, std::move(edges), Property::edges);
}

void Workspace::setPanelTab(PanelTab tab) {
    if (tab == panelTab_)
        return;
    panelTab_ = tab;
    notify(Property::panelTab);
    refreshHighlights();
}

void Workspace::setShowAllTables(bool value) {
    assign(showAllTables_, value, Property::showAllTables);
}

void Workspace::setIssueFilter(std::optional<CellState> filter) {
    assign(issueFilter_, filter, Property::issueFilter);
}

void Workspace::setColumnWidth(const Uuid& table, int column, double width) {
    // Creates the table's entry on first use.
    columnWidths_[table][column] = width;
    notify(Property::columnWidths);
}

void Workspace::clearColumnWidth(const Uuid& table, int column) {
    const auto found = columnWidths_.find(table);
    // A table with no stored widths sends no notification.
    if (found == columnWidths_.end())
        return;
    found->second.erase(column);
    notify(Property::columnWidths);
}

void Workspace::setReviewTool(ReviewTool tool) {
    assign(reviewTool_, tool, Property::reviewTool);
}

void Workspace::setToast(std::optional<std::string> text) {
    assign(toast_, std::move(text), Property::toast);
}

void Workspace::setShowFurniture(bool value) {
    assign(showFurniture_, value, Property::showFurniture);
}

void Workspace::setShowThumbnails(bool value) {
    assign(showThumbnails_, value, Property::showThumbnails);
}

// ---- Library record ----

void Workspace::mergeLibraryFields(const StoredDocument& record) {
    // Takes over the library's fields one by one and leaves item_.document alone, so table edits
    // held here survive. Each differing field notifies by itself: a new name and a new folder
    // raise revision_ by two.
    auto copy = [&](auto member) {
        if (item_.*member == record.*member)
            return;
        item_.*member = record.*member;
        notify(Property::item);
    };
    copy(&StoredDocument::displayName);
    copy(&StoredDocument::favorite);
    copy(&StoredDocument::folderID);
    copy(&StoredDocument::lastOpenedAt);
    copy(&StoredDocument::trashedAt);
    copy(&StoredDocument::originalBookmark);
}

void Workspace::setUndoStack(QUndoStack* stack) {
    undoStack_ = stack;
}

void Workspace::pushUndoStep(std::unique_ptr<QUndoCommand> step) {
    // Without a stack the step is destroyed here and its redo is not called.
    if (undoStack_ == nullptr)
        return;
    auto* held = new HeldStep(weak_from_this(), std::move(step));
    // Registered before the push, because push can itself delete a command that turns obsolete or
    // merges; the destructor then finds the entry and removes it.
    commands_.insert(held);
    undoStack_->push(held);
}

void Workspace::retireUndoSteps() {
    // An obsolete command is not deleted now. The stack skips its undo or redo and deletes it when
    // it next reaches it.
    for (QUndoCommand* command : commands_)
        command->setObsolete(true);
    commands_.clear();
}

void Workspace::handOverUndoSteps(DocumentWorkspace& next) {
    auto* successor = dynamic_cast<Workspace*>(&next);
    // Another kind of workspace can't take the steps, so they stay here and are retired in the
    // destructor. Handing over to itself would end in the clear below and lose track of every
    // step.
    if (successor == nullptr || successor == this)
        return;
    for (QUndoCommand* command : commands_) {
        // The cast is unchecked, so commands_ must hold nothing but WorkspaceStep objects. A moved
        // CommitCommand finds its table by id in the successor, and does nothing if the id is
        // absent there.
        static_cast<WorkspaceStep*>(command)->moveTo(successor->weak_from_this());
        successor->commands_.insert(command);
    }
    commands_.clear();
}

// ---- Commit ----

void Workspace::commitTable(const ExtractedTable& table, const std::string& actionName) {
    // Read before applyTable, since it becomes the table that undo restores. An unknown id ends
    // the commit with nothing pushed or persisted.
    const auto current = tableWithID(table.id);
    if (!current)
        return;
    applyTable(table);
    if (undoStack_) {
        auto* command = new CommitCommand(weak_from_this(), *current, table, actionName);
        commands_.insert(command);
        undoStack_->push(command);
    }
    if (persist_)
        persist_(item_);
    // Cleared before the refresh, so the overlays are not redrawn from highlights of the old
    // table.
    highlightCache_.clear();
    viewer_.refreshOverlays();
}

void Workspace::applyTable(const ExtractedTable& table) {
    // Dropped before observers hear of the change, so that they read the new analysis.
    statementCache_.reset();
    for (Page& page : item_.document.pages)
        for (ExtractedTable& held : page.tables)
            if (held.id == table.id) {
                held = table;
                notify(Property::item);
                // Leaves only the loop over this page's tables; later pages are still searched for
                // the same id.
                break;
            }
    // A commit may shrink the table. With 5 rows left, a cell in row 4 stays selected and one in
    // row 5 is dropped; cells of other tables are untouched.
    auto outside = [&](const std::optional<CellRef>& cell) {
        return cell && cell->table == table.id &&
               (cell->row >= table.rowCount() || cell->column >= table.columnCount());
    };
    if (outside(selectedCell_))
        assign(selectedCell_, std::optional<CellRef>(), Property::selectedCell);
    if (outside(editingCell_))
        assign(editingCell_, std::optional<CellRef>(), Property::editingCell);
}

void Workspace::undoCommit(const ExtractedTable& table) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!tableWithID(table.id))
        return;
    applyTable(table);
    if (persist_)
        persist_(item_);
    highlightCache_.clear();
    viewer_.refreshOverlays();
    // The edges on screen still describe the state just undone, so a table under review gets them
    // worked out again from the restored one.
    if (reviewTable_ == table.id)
        setEdges(gridEdgesOfTable(table));
}

// ---- Cell and header edits ----

namespace {

std::string trimmedSpaces(const std::string& text) {
    // Only spaces and tabs are cut, line breaks stay. Blank text gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool replaceCell(ExtractedTable& table, const CellRef& ref, Cell cell) {
    if (ref.row < 0 || ref.row >= table.rowCount())
        return false;
    auto& row = table.rows[static_cast<std::size_t>(ref.row)];
    // Checked against this row's own length, as rows need not be equally long.
    if (ref.column < 0 || ref.column >= static_cast<int>(row.size()))
        return false;
    row[static_cast<std::size_t>(ref.column)] = std::move(cell);
    return true;
}

} // namespace

void Workspace::commitEdit(const CellRef& ref, const std::string& text) {
    // The editor closes first, whatever becomes of the text, even if the cell no longer exists.
    assign(editingCell_, std::optional<CellRef>(), Property::editingCell);
    const auto table = tableWithID(ref.table);
    if (!table || ref.row < 0 || ref.row >= table->rowCount())
        return;
    const auto& row = table->rows[static_cast<std::size_t>(ref.row)];
    if (ref.column < 0 || ref.column >= static_cast<int>(row.size()))
        return;
    const Cell& cell = row[static_cast<std::size_t>(ref.column)];
    // Typing " 12 " over "12" makes no undo step. A cell without text counts as empty, so blanks
    // typed into it change nothing either.
    if (trimmedSpaces(text) == cell.text.value_or(""))
        return;
    const auto location = cellLocation(ref);
    // The cell's own page comes first, then the table's first page, then 0.
    int page = 0;
    if (location && location->page)
        page = *location->page;
    else if (!table->pages.empty())
        page = table->pages.front();
    const std::optional<BoundingBox> box = location ? location->box : std::nullopt;
    ExtractedTable changed = *table;
    replaceCell(changed, ref, GridAssignment::userEditCell(text, page, box));
    if (changed != *table)
        commitTable(changed, "Edit Cell");
}

void Workspace::toggleHeaderRow(int row) {
    const auto current = currentTable();
    if (!current)
        return;
    // A click below the header extends it through that row, and a click inside it cuts it off just
    // above. With one header row, row 2 gives 3 and row 0 gives 0.
    const int wanted = row >= current->headerRowCount ? row + 1 : row;
    auto table = tableWithID(current->id);
    if (!table)
        return;
    // Never more than three rows or the table's own count: clicking row 7 asks for 8 and gets 3 in
    // a ten-row table.
    const int count = std::min({std::max(wanted, 0), table->rowCount(), 3});
    ExtractedTable changed = *table;
    changed.headerRowCount = count;
    changed.columnRoles = rolesFromHeaderRows(changed, count);
    if (changed != *table)
        commitTable(changed, "Header Rows");
}

void Workspace::setHeaderRows(int count) {
    // The table under review wins over the selected one.
    const std::optional<Uuid> id = reviewTable_ ? reviewTable_ : selectedTable_;
    if (!id)
        return;
    const auto table = tableWithID(id);
    if (!table)
        return;
    ExtractedTable changed = *table;
    // Limited by the row count alone, without toggleHeaderRow's cap of three.
    changed.headerRowCount = std::min(std::max(count, 0), table->rowCount());
    // Roles depend on the header rows, so they are worked out again with the new count and land in
    // the same undo step.
    changed.columnRoles = rolesFromHeaderRows(changed, changed.headerRowCount);
    if (changed != *table)
        commitTable(changed, "Header Rows");
}

// ---- Re-read bookkeeping ----

std::uint64_t nextRereadNumber();
std::uint64_t nextRereadNumber() {
    static std::atomic<std::uint64_t> next{0};
    // The first number handed out is 1. The atomic counter keeps numbers distinct across threads.
    return ++next;
}

void rereadThreadStarted(std::uint64_t number, std::jthread thread);
void rereadThreadStarted(std::uint64_t number, std::jthread thread) {
    std::lock_guard lock(rereadMutex);
    // The entry must be listed before rereadThreadEnded looks for its number, or the thread stays
    // here until waitForRereads or quit.
    rereadThreads().emplace_back(number, std::move(thread));
}

// Called on the main thread with the pass's result: the thread has nothing
// left to do but return.
void rereadThreadEnded(std::uint64_t number);
void rereadThreadEnded(std::uint64_t number) {
    std::jthread ended;
    {
        std::lock_guard lock(rereadMutex);
        auto& threads = rereadThreads();
        const auto found =
            std::find_if(threads.begin(), threads.end(),
                         [number](const auto& entry) { return entry.first == number; });
        if (found == threads.end())
            return;
        // Moved out under the lock and joined after it is released, so a thread still finishing
        // does not hold up others that need the list.
        ended = std::move(found->second);
        threads.erase(found);
    }
    if (ended.joinable())
        ended.join();
}

} // namespace vx
