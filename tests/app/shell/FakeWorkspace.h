/*
 * Answers the shell's questions about an open document from public fields and counts some of the
 * calls made on it, so a test can put a menu or window into a chosen state without a real view.
 * Undo steps go two ways: the stack set with setUndoStack owns them, while commands_ keeps plain
 * pointers to them. Those pointers let a workspace retire its own steps or pass them to its
 * successor. The stack has to be set before a step is pushed.
 */
#pragma once

// A workspace double for the shell's tests: its answers are fields the test
// sets, and its actions are counted.

#include <QUndoCommand>
#include <QUndoStack>

#include "app/workspace/DocumentWorkspace.h"

namespace vx::testing {

class FakeWorkspace : public DocumentWorkspace {
public:
    explicit FakeWorkspace(StoredDocument record)
        : record_(std::move(record)) {}
    ~FakeWorkspace() override { ++destroyed(); }
    // The counter is a function-local static shared by every fake in the process, so it carries
    // over from one test to the next. Compare it with a value read beforehand rather than with
    // zero.
    static int& destroyed() {
        static int count = 0;
        return count;
    }

    const StoredDocument& item() const override { return record_; }
    // Takes over the display name alone; the document stays the one given at construction.
    void mergeLibraryFields(const StoredDocument& record) override {
        record_.displayName = record.displayName;
        ++merges;
    }
    void setUndoStack(QUndoStack* stack) override { stack_ = stack; }
    void pushUndoStep(std::unique_ptr<QUndoCommand> step) override {
        // The pointer is noted while the unique_ptr still holds the step, because release() on the
        // next line hands ownership to the stack.
        commands_.push_back(step.get());
        stack_->push(step.release());
    }
    void retireUndoSteps() override {
        // Marking a command obsolete takes nothing off the stack by itself, and the pointers stay
        // in commands_ afterwards.
        for (QUndoCommand* command : commands_)
            command->setObsolete(true);
    }
    void handOverUndoSteps(DocumentWorkspace& next) override {
        // The reference cast throws std::bad_cast if the successor is not a fake too. Clearing the
        // list afterwards means that retiring this workspace later leaves the steps it handed over
        // alone.
        auto& successor = dynamic_cast<FakeWorkspace&>(next);
        successor.commands_.insert(successor.commands_.end(), commands_.begin(), commands_.end());
        commands_.clear();
    }
    // Pushes an edit of this workspace on the window's stack.
    void pushEdit(const QString& title) {
        auto* command = new QUndoCommand(title);
        commands_.push_back(command);
        stack_->push(command);
    }

    std::optional<CellRef> selectedCell() const override { return selected; }
    PanelTab panelTab() const override { return tab; }
    void setPanelTab(PanelTab value) override {
        tab = value;
        ++tabWrites;
    }
    bool showThumbnails() const override { return thumbnails; }
    void setShowThumbnails(bool value) override { thumbnails = value; }
    bool showAllTables() const override { return allTables; }
    void setShowAllTables(bool value) override { allTables = value; }
    bool showFurniture() const override { return furniture; }
    void setShowFurniture(bool value) override { furniture = value; }
    std::optional<CellState> issueFilter() const override { return filter; }
    void setIssueFilter(std::optional<CellState> value) override { filter = value; }
    void setToast(std::optional<std::string> text) override { toast = text; }
    void refreshHighlights() override { ++refreshes; }
    std::optional<ExtractedTable> currentTable() const override {
        if (const ExtractedTable* table = shownTable())
            return *table;
        return std::nullopt;
    }
    // Looks through the pages in order for the table whose id is `current`. With `current` unset,
    // or naming a table the record lacks, the first table found is the answer, and null means the
    // record has none. The pointer leads into record_.
    const ExtractedTable* shownTable() const override {
        const ExtractedTable* first = nullptr;
        for (const Page& page : record_.document.pages)
            for (const ExtractedTable& table : page.tables) {
                if (current && table.id == *current)
                    return &table;
                if (first == nullptr)
                    first = &table;
            }
        return first;
    }
    bool isReviewing() const override { return reviewing; }
    bool hasGridEdges(const ExtractedTable&) const override { return true; }
    void beginEditing(std::optional<std::string>) override {}
    void selectNextIssue(bool) override {}
    void selectCell(const Uuid&, std::optional<CellRef>) override {}
    bool moveSelection(CellNavigator::Move) override { return false; }
    void stepTable(int) override {}
    void stepPage(int step) override { pageSteps += step; }
    void beginReview(const ExtractedTable&) override {}
    void finishReview() override {}
    void revertReview() override {}
    void rereadEmptyCells() override {}
    void setHeaderRows(int) override {}
    // The date order passed in is ignored: the same analysis comes back for each setting.
    const StatementAnalysis& statementAnalysis(std::optional<DateOrderPreference>) override {
        return analysis;
    }
    void zoomIn() override { ++zooms; }
    void zoomOut() override {}
    void actualSize() override {}
    void fitWidth() override {}

    std::optional<CellRef> selected;
    PanelTab tab = PanelTab::tables;
    bool thumbnails = true;
    bool allTables = false;
    bool furniture = true;
    std::optional<CellState> filter;
    std::optional<std::string> toast;
    std::optional<Uuid> current;
    bool reviewing = false;
    StatementAnalysis analysis;
    int tabWrites = 0;
    int refreshes = 0;
    int merges = 0;
    int pageSteps = 0;
    int zooms = 0;

private:
    StoredDocument record_;
    QUndoStack* stack_ = nullptr;
    // Not owned: the undo stack deletes these commands.
    std::vector<QUndoCommand*> commands_;
};

} // namespace vx::testing
