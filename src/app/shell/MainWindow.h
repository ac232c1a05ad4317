#pragma once

// The main window: the library sidebar, the document list and the selected
// document's detail in a three-column splitter; a toolbar with Import, the
// on-device model's status and Cancel while files are queued; the file picker
// for imports; the "Import problem" alert; files dropped on the detail column;
// the window's undo history and its menu bar.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/shell/AppCommands.h"
#include "app/workspace/DocumentWorkspace.h"
#include "platform/base/Uuid.h"

class QAction;
class QSplitter;
class QStackedWidget;
class QUndoStack;

namespace vx {

class EmptyStateView;
class LayaStatusView;
class LibrarySidebar;
class DocumentListColumn;
class LibraryModel;
class WindowUndo;
class WorkspaceHost;
class DetailPane;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int smallestWidth = 960;
    static constexpr int smallestHeight = 600;
    static constexpr int defaultWidth = 1480;
    static constexpr int defaultHeight = 900;

    // What the window reaches outside the library; empty ones take the
    // platform's dialogs and do nothing where there is none.
    struct Services {
        WorkspaceFactory makeWorkspace;
        DocumentViewFactory makeView;
        // The files the user picks to import; empty when cancelled.
        std::function<std::vector<std::filesystem::path>(QWidget* parent)> chooseImports;
        // Shows the "Import problem" message; returns when the user pressed OK.
        std::function<void(QWidget* parent, const std::string& message)> showProblem;
        std::function<void()> retryModel;
        AppCommands::Hooks commands; // workspace and undo hooks are the window's own
    };

    MainWindow(LibraryModel& library, Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    LibraryModel& library() const { return library_; }
    QUndoStack* undoStack() const;
    DocumentWorkspace* workspace() const;
    // Registers a step of the document with this id among its workspace's
    // steps while the document is shown; otherwise the step is dropped.
    void keepDocumentStep(const Uuid& id, std::unique_ptr<QUndoCommand> step);
    WorkspaceHost* host() const { return host_; }
    AppCommands& commands() const { return *commands_; }
    QSplitter* splitter() const { return splitter_; }
    QAction* importAction() const { return import_; }
    QAction* cancelAction() const { return cancel_; }
    LayaStatusView* layaStatus() const { return laya_; }
    EmptyStateView* placeholder() const { return placeholder_; }
    DetailPane* detail() const { return detail_; }
    DocumentListColumn* documentList() const { return list_; }
    LibrarySidebar* sidebar() const { return sidebar_; }

    // Builds the detail column for the current selection.
    void updateDetail();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void buildColumns();
    void selectionChanged();
    void showImporterIfAsked();
    void showProblemIfAny();
    void leaveDocument();
    // The window's size and place and its columns' widths, kept in the
    // settings from one run to the next.
    void restoreLayout();
    void keepOnScreen();
    void storeLayout();

    LibraryModel& library_;
    Services services_;
    std::unique_ptr<WindowUndo> undo_;
    std::unique_ptr<AppCommands> commands_;
    QSplitter* splitter_ = nullptr;
    LibrarySidebar* sidebar_ = nullptr;
    DocumentListColumn* list_ = nullptr;
    DetailPane* detail_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    EmptyStateView* placeholder_ = nullptr;
    WorkspaceHost* host_ = nullptr;
    QAction* import_ = nullptr;
    QAction* cancel_ = nullptr;
    LayaStatusView* laya_ = nullptr;
    std::optional<Uuid> singleSelection_;
    bool shownOnce_ = false;
};

// The detail column: it takes dropped files and draws a dashed outline while
// they hover over it.
class DetailPane : public QWidget {
public:
    DetailPane(LibraryModel& library, QWidget* parent = nullptr);
    bool dropTargeted() const { return dropTargeted_; }
    void setDropTargeted(bool targeted);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    LibraryModel& library_;
    QWidget* overlay_;
    bool dropTargeted_ = false;
};

} // namespace vx
