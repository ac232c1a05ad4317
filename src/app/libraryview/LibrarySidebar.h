#pragma once

// The library's first column: the "Library" header and its five scopes with
// their counts, the "Folders" header with its New Folder button, and the
// visible rows of the folder tree. Its selection is the library's scope; it
// takes drops of files, documents and folders, reorders folders dragged
// between their siblings, and asks before a folder is deleted.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QWidget>

#include "app/libraryview/RowListModel.h"
#include "app/model/LibraryModel.h"
#include "library/FolderTree.h"
#include "library/LibraryQuery.h"

class QLabel;
class QListView;
class QMenu;
class QUndoStack;

namespace vx {

class FolderRowDelegate;

// One row of the sidebar.
struct SidebarEntry {
    enum class Kind { libraryHeader, scope, foldersHeader, folder };
    Kind kind = Kind::libraryHeader;
    LibraryScope scope = LibraryScope::all(); // scope and folder rows
    LibraryFolder folder;                     // folder rows
    int depth = 0;                            // folder rows
};

// A scope row's count badge: its text and whether it takes the warning colour
// (else the secondary text colour).
struct ScopeBadge {
    std::string text;
    bool warning = false;
    friend bool operator==(const ScopeBadge&, const ScopeBadge&) = default;
};
// None for Recents and Trash, and for a count of 0.
std::optional<ScopeBadge> scopeBadge(LibraryScope::Kind kind, int count);
// "All Documents", "Recents", … and the symbol of each fixed scope.
std::string scopeRowTitle(LibraryScope::Kind kind);
std::string scopeRowSymbol(LibraryScope::Kind kind);
// Where a drop on the scope's row goes; none for Recents and Needs Review.
std::optional<LibraryModel::DropTarget> scopeDropTarget(LibraryScope::Kind kind);

class SidebarModel : public RowListModel<SidebarEntry> {
    Q_OBJECT

public:
    explicit SidebarModel(LibraryModel& library, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of the scope (a folder's only while it is visible); -1 when none.
    int rowOf(const LibraryScope& scope) const;
    int firstFolderRow() const { return 7; }
    // The rows of the folder tree, in order (visibleFolderRows).
    std::vector<FolderRow> folderRows() const;
    int countOf(int row) const;
    // Re-reads the library: a reset when the rows change, else a repaint.
    void refresh();

private:
    std::vector<SidebarEntry> build() const;

    LibraryModel& library_;
};

class LibrarySidebar : public QWidget {
    Q_OBJECT

public:
    // Asks before a folder is deleted; true deletes it.
    using ConfirmDelete = std::function<bool(QWidget* parent, const LibraryFolder& folder)>;

    // `undoStack` gives the window's current undo stack for drops onto Trash;
    // `newFolderShortcut` is the New Folder command's key, shown in hints.
    LibrarySidebar(LibraryModel& library, std::function<QUndoStack*()> undoStack,
                   QKeySequence newFolderShortcut, QWidget* parent = nullptr);
    ~LibrarySidebar() override;

    LibraryModel& library() const { return library_; }
    QListView* listView() const { return list_; }
    SidebarModel* model() const { return model_; }
    QLabel* hint() const { return hint_; }
    FolderRowDelegate* delegate() const { return delegate_; }
    // The folder row a drag hovers over.
    const std::optional<LibraryModel::DropTarget>& dropTarget() const { return dropTarget_; }
    void setDropTarget(std::optional<LibraryModel::DropTarget> target);
    // The folder whose deletion awaits confirmation.
    const std::optional<LibraryFolder>& deleting() const { return deleting_; }
    void setConfirmDelete(ConfirmDelete confirm) { confirmDelete_ = std::move(confirm); }
    QUndoStack* undoStack() const { return undoStack_ ? undoStack_() : nullptr; }
    QString newFolderHelp() const;

    // The context menu of the row, or nothing for rows without one; built anew
    // on each request.
    QMenu* contextMenu(int row, QWidget* parent);
    // Asks to delete the folder (the row menu's "Delete Folder…").
    void askToDelete(const LibraryFolder& folder);
    // Reorders the folders at the visible-row positions `source` to before the
    // row `destination`, among the siblings of the first one.
    void moveFolders(const std::set<int>& source, int destination);
    // A drop of the data at the row (-1: below every row): onto it, or for a
    // folder dragged between folder rows, above it or below it.
    enum class DropSpot { on, above, below };
    bool dropAt(const QMimeData& dropped, int row, DropSpot spot);
    bool accepts(const QMimeData& dropped, int row) const;

private:
    void syncSelection();
    void syncRenaming();
    void selectionChanged();

    LibraryModel& library_;
    std::function<QUndoStack*()> undoStack_;
    QKeySequence newFolderShortcut_;
    SidebarModel* model_ = nullptr;
    QListView* list_ = nullptr;
    FolderRowDelegate* delegate_ = nullptr;
    QLabel* hint_ = nullptr;
    std::optional<LibraryModel::DropTarget> dropTarget_;
    std::optional<LibraryFolder> deleting_;
    ConfirmDelete confirmDelete_;
    std::optional<Uuid> editorOpenFor_;
    bool syncing_ = false;
};

} // namespace vx
