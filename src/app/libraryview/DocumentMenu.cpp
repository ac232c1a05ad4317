// The context menu of a document row or tile, the rename dialog and the
// export of library documents.

#include <QMenu>

#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/ViewHelpers.h"
#include "core/Document.h"
#include "library/LibraryQuery.h"

namespace vx {

using namespace ViewHelpers;

namespace {

// A menu item's text shown as it stands: "&" is no mnemonic.
QString plainText(const std::string& text) {
    // Qt menus read a single "&" as a shortcut mark, so "R&D" becomes "R&&D" and shows as "R&D".
    return q(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QMenu* DocumentListColumn::documentMenu(const StoredDocument& record, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu acts on the whole selection when the clicked document belongs to it, otherwise on
    // that document alone: with A and B selected, a menu on C touches only C. The set is a copy
    // which the actions capture, so a later change of selection does not alter what they act on.
    const std::unordered_set<Uuid> ids = library_.selection().contains(record.id)
                                             ? library_.selection()
                                             : std::unordered_set<Uuid>{record.id};
    const std::size_t count = ids.size();
    if (library_.scope() == LibraryScope::trash()) {
        // The undo stack is asked for when the action runs, not when the menu is built. In the
        // Trash this is the only action, hence the early return.
        connect(menu->addAction(QStringLiteral("Put Back")), &QAction::triggered, this,
                [this, ids] { library_.putBack(ids, undoStack()); });
        return menu;
    }
    // Copied out because the actions run after this method has returned, when the record reference
    // may no longer hold.
    const Uuid id = record.id;
    QAction* open = menu->addAction(QStringLiteral("Open"));
    open->setEnabled(count == 1);
    connect(open, &QAction::triggered, this, [this, id] {
        library_.setSelection({id});
        library_.markOpened(id);
    });
    QAction* reveal = menu->addAction(QStringLiteral("Reveal Original in File Manager"));
    reveal->setEnabled(count == 1);
    connect(reveal, &QAction::triggered, this, [this, id] { library_.revealOriginal(id); });
    menu->addSeparator();

    QMenu* moveTo = menu->addMenu(QStringLiteral("Move To"));
    connect(moveTo->addAction(QStringLiteral("No Folder (All Documents)")), &QAction::triggered,
            this, [this, ids] { library_.setFolder(ids, std::nullopt); });
    if (!library_.folders().folders.empty())
        moveTo->addSeparator();
    for (const FolderRow& row : library_.folders().flattened()) {
        // Nesting is shown by four spaces per level, so a folder at depth 2 gets eight spaces
        // before its name.
        const std::string label =
            std::string(static_cast<std::size_t>(row.depth) * 4, ' ') + row.folder.name;
        connect(moveTo->addAction(plainText(label)), &QAction::triggered, this,
                [this, ids, folder = row.folder.id] { library_.setFolder(ids, folder); });
    }
    moveTo->addSeparator();
    connect(moveTo->addAction(QStringLiteral("New Folder\u2026")), &QAction::triggered, this,
            [this, ids] {
                // The new folder is found by reading the scope after createFolder, so the two
                // steps cannot be swapped. If the scope is not a folder at that point, the
                // documents stay where they are.
                library_.createFolder(std::nullopt);
                if (library_.scope().kind() == LibraryScope::Kind::folder)
                    library_.setFolder(ids, library_.scope().folderID());
            });

    // One document that is not a favorite, or whose record is not found, is enough to offer "Add".
    // With two favorites out of three the action sets all three; only when all are favorites does
    // it clear them.
    bool allFavorite = true;
    for (const Uuid& target : ids) {
        const auto found = library_.itemWithID(target);
        if (!found || found->favorite != std::optional<bool>(true)) {
            allFavorite = false;
            break;
        }
    }
    connect(menu->addAction(allFavorite ? QStringLiteral("Remove from Favorites")
                                        : QStringLiteral("Add to Favorites")),
            &QAction::triggered, this,
            [this, ids, allFavorite] { library_.setFavorite(ids, !allFavorite); });
    QAction* rename = menu->addAction(QStringLiteral("Rename\u2026"));
    rename->setEnabled(count == 1);
    // The lambda holds a copy of the record, so the dialog starts from the name as it was when the
    // menu was built.
    connect(rename, &QAction::triggered, this, [this, record] { renameDocument(record); });

    QMenu* exportMenu = menu->addMenu(QStringLiteral("Export"));
    for (ExportFormat format : allCases<ExportFormat>())
        connect(exportMenu->addAction(q(std::string(title(format)))), &QAction::triggered, this,
                [this, ids, format] { exportSelection(ids, format); });
    menu->addSeparator();
    QAction* trash = menu->addAction(
        count == 1
            ? QStringLiteral("Move to Trash")
            : QStringLiteral("Move %1 Documents to Trash").arg(static_cast<qulonglong>(count)));
    connect(trash, &QAction::triggered, this,
            [this, ids] { library_.moveToTrash(ids, undoStack()); });
    return menu;
}

void DocumentListColumn::renameDocument(const StoredDocument& record) {
    const std::string current =
        record.displayName ? *record.displayName : record.document.sourceName;
    // No value means the dialog was cancelled and leaves the name alone. An emptied field is a
    // value and goes on to the library as an empty name.
    const auto typed = hooks_.askName(this, current);
    if (!typed)
        return;
    library_.setDisplayName({record.id}, q(*typed).trimmed().toStdString());
}

void DocumentListColumn::exportSelection(const std::unordered_set<Uuid>& ids, ExportFormat format) {
    std::vector<StoredDocument> found;
    // Ids without a record are skipped. If none remain after the exportable filter, the method
    // ends before a destination is asked for.
    for (const Uuid& id : ids)
        if (const auto record = library_.itemWithID(id))
            found.push_back(*record);
    std::vector<Document> documents;
    for (const StoredDocument& record : LibraryQuery::exportable(found))
        documents.push_back(LibraryQuery::exportedDocument(record));
    if (documents.empty())
        return;
    // Called from a menu action's slot, and Qt does not support exceptions passing through its
    // signal delivery, so a failed export is caught here and shown as a message.
    try {
        if (documents.size() == 1)
            ExportFlows::exportTables(documents.front(), allTables(documents.front()), format,
                                      std::nullopt, hooks_.chooseDestination);
        else
            ExportFlows::exportDocuments(std::move(documents), std::nullopt, format,
                                         hooks_.chooseDestination);
    } catch (const std::exception& error) {
        hooks_.showError(this, error.what());
    }
}

} // namespace vx
