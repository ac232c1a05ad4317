#pragma once

// The menu bar of one main window: File, Edit, View, Table and Help. Library
// commands act on the library model, document commands on the window's open
// workspace. The commands keep no state: `refresh` recomputes every title,
// enabled state and check mark from the library and the workspace, and runs
// before a menu shows and after every change, so that a disabled command's
// shortcut never fires.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "app/model/LibraryModel.h"
#include "app/shell/SaveAndCopy.h"
#include "app/shell/Shortcuts.h"
#include "app/workspace/DocumentWorkspace.h"
#include "export/ExportFlows.h"
#include "library/StoredDocument.h"

class QAction;
class QMenu;
class QMenuBar;
class QUndoStack;

namespace vx {

class AppCommands : public QObject {
public:
    // What the commands reach outside the library model.
    struct Hooks {
        std::function<DocumentWorkspace*()> workspace;
        std::function<QUndoStack*()> undoStack;
        // Takes a document's step that ends later (its re-extraction).
        LibraryModel::KeepStep keepDocumentStep;
        std::function<void()> newWindow;
        std::function<void()> closeWindow;
        std::function<void()> quit;
        std::function<void()> openAcknowledgements;
        std::function<void()> openShortcuts;
        std::function<void()> openSettings;
        ExportFlows::ChooseDestination chooseDestination;
        SaveAndCopy::ShowError showError;
        std::function<void(const ExportFlows::ClipboardCopy&)> copyToClipboard;
        std::function<std::optional<std::filesystem::path>()> sampleStatement;
        // Asks before a re-extraction replaces typed cells; true to go on. An
        // alert over the active window when empty.
        LibraryModel::Confirm confirmReextract;
    };

    AppCommands(LibraryModel& library, QMenuBar& menuBar, Hooks hooks, QObject* parent = nullptr);

    // The action of a command; the Header Rows buttons and the export formats
    // live in their submenus.
    QAction* action(Command command) const;
    QMenu* exportAsMenu() const { return exportAs_; }
    QMenu* headerRowsMenu() const { return headerRows_; }
    QMenu* menu(const QString& title) const;

    // Recomputes titles, enabled states, check marks and the Export As submenu.
    void refresh();
    // Enables Cut, Copy, Paste and Select All as the focused widget answers them.
    void refreshPasteboard();
    // The window's workspace or undo stack changed: follow the new one.
    void workspaceChanged();
    void undoStackChanged();

    // The actions, callable directly.
    void exportFocused(ExportFormat format);
    void exportCurrentTable(const Uuid& tableID, ExportFormat format);
    void exportAll();
    void copyTable();

private:
    QAction* add(QMenu* menu, Command command, const QString& title, std::function<void()> action,
                 bool checkable = false);
    void addMenus(QMenuBar& menuBar);
    void rebuildExportAs(DocumentWorkspace* workspace);
    void libraryItemsChanged();
    std::optional<std::string> exportName(const DocumentWorkspace& workspace) const;

    LibraryModel& library_;
    Hooks hooks_;
    std::map<Command, QAction*> actions_;
    std::vector<QMenu*> menus_;
    QMenu* exportAs_ = nullptr;
    QMenu* headerRows_ = nullptr;
    // Whether the library holds a document "Export All…" would write; worked
    // out when the library's items change, not on every change of the document.
    bool anyExportable_ = false;
    // What the "Export As" menu was last built for: the workspace, its number
    // of tables and the current table.
    std::tuple<const DocumentWorkspace*, int, std::optional<Uuid>> exportAsShape_;
    bool exportAsBuilt_ = false;
    QMetaObject::Connection workspaceConnection_;
    std::vector<QMetaObject::Connection> undoConnections_;
    bool refreshing_ = false;
};

} // namespace vx
