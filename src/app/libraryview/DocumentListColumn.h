#pragma once

// The library's middle column: the documents of the scope as a list (job and
// failure rows first) or a thumbnail grid, with a title and count, the view
// switch, the sort menu, "Empty Trash" in the Trash and the search field; the
// grid's click rules, Return and the delete keys, an empty state per scope,
// file drops, drags of documents, and each document's context menu.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QKeySequence>
#include <QWidget>

#include "app/model/LibraryModel.h"
#include "export/ExportFlows.h"
#include "export/ExportFormat.h"

class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QUndoStack;

namespace vx {

class DocumentListModel;
class DocumentRowDelegate;
class DocumentTileDelegate;
class EmptyStateView;

class DocumentListColumn : public QWidget {
    Q_OBJECT

public:
    // What the column reaches outside the library; empty ones take the
    // platform's dialogs.
    struct Hooks {
        ExportFlows::ChooseDestination chooseDestination;
        std::function<void(QWidget* parent, const std::string& message)> showError;
        // The sample statement shipped with the program, when there is one.
        std::function<std::optional<std::filesystem::path>()> sampleStatement;
        // The rename dialog: the name typed, or nothing when cancelled.
        std::function<std::optional<std::string>(QWidget* parent, const std::string& name)> askName;
        // The Import command's key, named in the empty library's hint.
        QKeySequence importShortcut = QKeySequence(Qt::CTRL | Qt::Key_O);
    };

    static constexpr int gridMinimumColumn = 132;
    static constexpr int gridMaximumColumn = 170;
    static constexpr int gridSpacing = 16;

    DocumentListColumn(LibraryModel& library, std::function<QUndoStack*()> undoStack, Hooks hooks,
                       QWidget* parent = nullptr);
    ~DocumentListColumn() override;

    LibraryModel& library() const { return library_; }
    // The ids of the documents shown, as filtered and sorted at the last refresh.
    const std::vector<Uuid>& shownIDs() const { return shownIDs_; }
    QListView* listView() const { return list_; }
    QListView* gridView() const { return grid_; }
    DocumentListModel* listModel() const { return listModel_; }
    DocumentListModel* gridModel() const { return gridModel_; }
    DocumentTileDelegate* tileDelegate() const { return tileDelegate_; }
    QWidget* emptyState() const { return empty_; }
    EmptyStateView* emptyStateView() const { return emptyView_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* sampleButton() const { return sampleButton_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* emptyTrashButton() const { return emptyTrash_; }
    QToolButton* listButton() const { return listButton_; }
    QToolButton* gridButton() const { return gridButton_; }
    QToolButton* sortButton() const { return sortButton_; }
    QUndoStack* undoStack() const { return undoStack_ ? undoStack_() : nullptr; }

    // Re-reads the library.
    void refresh();
    // The grid's click rules; `clickCount` 2 for the second click of a double click.
    void clickTile(const Uuid& id, Qt::KeyboardModifiers modifiers, int clickCount);
    // Return: opens the one selected document; false (not handled) otherwise.
    bool openSelected();
    // The delete key: the selection to the Trash, except in the Trash.
    void deleteSelection();
    // The drag data of the document: the library's drag text.
    QMimeData* dragData(const Uuid& id) const;
    // File URLs dropped on the column; false when there were none.
    bool dropFiles(const QMimeData& data);

    // The context menu of the document, built for the selection as it is now.
    QMenu* documentMenu(const StoredDocument& record, QWidget* parent);
    void renameDocument(const StoredDocument& record);
    // Exports the documents of the ids (those in the Trash left out).
    void exportSelection(const std::unordered_set<Uuid>& ids, ExportFormat format);
    // Cancels the thumbnails of the rows out of sight in the view shown.
    void updateRenders();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(QWidget* bar);
    void buildEmptyState();
    void syncListSelection();
    void listSelectionChanged();
    void showViewMode();
    void updateEmptyState();
    void updateSortMenu();

    LibraryModel& library_;
    std::function<QUndoStack*()> undoStack_;
    Hooks hooks_;
    std::vector<Uuid> shownIDs_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* listButton_ = nullptr;
    QToolButton* gridButton_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    QPushButton* emptyTrash_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QListView* list_ = nullptr;
    QListView* grid_ = nullptr;
    DocumentListModel* listModel_ = nullptr;
    DocumentListModel* gridModel_ = nullptr;
    DocumentRowDelegate* rowDelegate_ = nullptr;
    DocumentTileDelegate* tileDelegate_ = nullptr;
    QWidget* empty_ = nullptr;
    EmptyStateView* emptyView_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* sampleButton_ = nullptr;
    QTimer* spinner_ = nullptr;
    int spinnerPhase_ = 0;
    bool syncing_ = false;
};

} // namespace vx
