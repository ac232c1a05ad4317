#pragma once

// What the main window, its menus and the latency harness need of the open
// document's workspace. The workspace library implements it; the window builds
// one through the factory the program gives it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "app/common/CellMarks.h"
#include "core/CellNavigator.h"
#include "core/Table.h"
#include "library/StoredDocument.h"
#include "platform/base/Uuid.h"
#include "statement/DateOrder.h"
#include "verification/StatementAnalysis.h"

class QUndoCommand;
class QUndoStack;
class QWidget;

namespace vx {

enum class PanelTab { tables, text, statement };

// A selected cell: its table, row and column.
struct CellRef {
    Uuid table;
    int row = 0;
    int column = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

class DocumentWorkspace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // ---- Library fields ----
    virtual const StoredDocument& item() const = 0;
    // Copies the library-managed fields of an updated record of the same document.
    virtual void mergeLibraryFields(const StoredDocument& record) = 0;
    // The window's undo stack, on which every undoable edit is registered.
    virtual void setUndoStack(QUndoStack* stack) = 0;
    // Registers on the window's undo stack a step of this document made
    // outside the workspace (its re-extraction) as one of the workspace's own:
    // it retires and is handed over with them. Without a stack it is dropped.
    virtual void pushUndoStep(std::unique_ptr<QUndoCommand> step) = 0;
    // Marks every command this workspace put on the undo stack obsolete; the
    // window then drops them.
    virtual void retireUndoSteps() = 0;
    // Moves this workspace's undo steps to `next`, a new reading of the same
    // document (re-extracted, or that undone): undo and redo of those steps
    // change `next`'s tables from then on, and they retire with it.
    virtual void handOverUndoSteps(DocumentWorkspace& next) = 0;

    // ---- Properties the menus read and write ----
    virtual std::optional<CellRef> selectedCell() const = 0;
    virtual PanelTab panelTab() const = 0;
    virtual void setPanelTab(PanelTab tab) = 0;
    virtual bool showThumbnails() const = 0;
    virtual void setShowThumbnails(bool value) = 0;
    virtual bool showAllTables() const = 0;
    virtual void setShowAllTables(bool value) = 0;
    virtual bool showFurniture() const = 0;
    virtual void setShowFurniture(bool value) = 0;
    virtual std::optional<CellState> issueFilter() const = 0;
    virtual void setIssueFilter(std::optional<CellState> filter) = 0;
    virtual void setToast(std::optional<std::string> text) = 0;
    // Empties the page highlight cache and redraws every page overlay.
    virtual void refreshHighlights() = 0;

    // ---- Operations ----
    // The selected table, else the document's first, else none.
    virtual std::optional<ExtractedTable> currentTable() const = 0;
    // The same table as the document holds it, without a copy; null for none.
    virtual const ExtractedTable* shownTable() const = 0;
    virtual bool isReviewing() const = 0;
    // True when the table's grid edges can be found (the review grid can open on it).
    virtual bool hasGridEdges(const ExtractedTable& table) const = 0;
    virtual void beginEditing(std::optional<std::string> seed) = 0;
    virtual void selectNextIssue(bool forward) = 0;
    virtual void selectCell(const Uuid& table, std::optional<CellRef> cell) = 0;
    virtual bool moveSelection(CellNavigator::Move move) = 0;
    virtual void stepTable(int step) = 0;
    virtual void stepPage(int step) = 0;
    virtual void beginReview(const ExtractedTable& table) = 0;
    virtual void finishReview() = 0;
    virtual void revertReview() = 0;
    virtual void rereadEmptyCells() = 0;
    virtual void setHeaderRows(int count) = 0;
    // Cached per date order; none is the stored preference.
    virtual const StatementAnalysis&
    statementAnalysis(std::optional<DateOrderPreference> order) = 0;
    // The stored date order was changed: views that analyse the statement
    // under the stored preference read it again.
    virtual void storedDateOrderChanged() { emit changed(); }

    // ---- The page view ----
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void actualSize() = 0;
    virtual void fitWidth() = 0;

signals:
    // Any property above changed.
    void changed();
};

// Builds the workspace of a record: the library's copy of its original (none
// without a store) and the callback that saves every changed record.
using WorkspaceFactory = std::function<std::shared_ptr<DocumentWorkspace>(
    const StoredDocument& record, std::optional<std::filesystem::path> original,
    std::function<void(const StoredDocument&)> persist)>;
// Builds the document views of a workspace.
using DocumentViewFactory = std::function<QWidget*(DocumentWorkspace& workspace)>;

} // namespace vx
