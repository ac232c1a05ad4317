// The library model's edits of single records, folders, favourites, names and
// the trash, and the drag texts and drops of the sidebar.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include <QMimeData>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>

#include "app/model/LibraryModel.h"
#include "app/model/MainThread.h"

namespace vx {

// Moves documents to the trash or puts them back. The action itself is done
// before the command is pushed, so its first redo (from the push) does nothing.
// Once none of its documents is left in the library (the trash was emptied),
// the command has nothing to undo and marks itself obsolete, for the window's
// history to drop.
class TrashCommand : public QUndoCommand {
public:
    TrashCommand(LibraryModel& model, std::unordered_set<Uuid> ids, bool trashing,
                 const QString& title)
        : QUndoCommand(title)
        , model_(&model)
        , ids_(std::move(ids))
        , trashing_(trashing) {
        // Asked again at each change of the items: a single document still in the library, trashed
        // or not, keeps the command usable.
        QObject::connect(&model, &LibraryModel::itemsChanged, &watcher_, [this] {
            if (documentsGone())
                setObsolete(true);
        });
    }

    // The same class serves both directions: for "Put Back" trashing_ is false, so undo trashes
    // the documents again.
    void undo() override { apply(!trashing_); }
    void redo() override {
        if (pushed_)
            apply(trashing_);
        pushed_ = true;
    }

private:
    // Uses trash and clearTrashed, not moveToTrash and putBack: those push a command of their own,
    // which must not happen while the stack is undoing or redoing this one.
    void apply(bool trash) {
        if (model_.isNull())
            return;
        if (trash)
            model_->trash(ids_);
        else
            model_->clearTrashed(ids_);
    }

    bool documentsGone() const {
        // A destroyed model counts as having no documents, and testing it first keeps the lookup
        // from going through a null pointer.
        return model_.isNull() || std::none_of(ids_.begin(), ids_.end(), [this](const Uuid& id) {
                   return model_->itemWithID(id).has_value();
               });
    }

    QPointer<LibraryModel> model_;
    std::unordered_set<Uuid> ids_;
    bool trashing_;
    bool pushed_ = false;
    // Last, so that it goes first: no change of the library reaches a command
    // being destroyed.
    QObject watcher_;
};

// ---- Per-document updates ----

std::optional<StoredDocument> LibraryModel::itemWithID(const std::optional<Uuid>& id) const {
    const StoredDocument* found = id ? findItem(*id) : nullptr;
    if (found == nullptr)
        return std::nullopt;
    // A copy, so the caller may keep it across changes of items_, which the pointer from findItem
    // does not survive.
    return *found;
}

const StoredDocument* LibraryModel::findItem(const Uuid& id) const {
    // Trusts an index entry only if its position exists and the record there still has this id.
    // When A is removed from A, B, C, the entry for B still says 1, where C now stands, so it is
    // treated as a miss instead of returning the wrong record.
    const auto at = [&]() -> const StoredDocument* {
        const auto found = itemIndex_.find(id);
        if (found == itemIndex_.end() || found->second >= items_.size() ||
            items_[found->second].id != id)
            return nullptr;
        return &items_[found->second];
    };
    if (const StoredDocument* record = at())
        return record;
    // A miss is checked against the items themselves: the index is made again
    // when it does not know them as they are now.
    if (itemIndex_.size() == items_.size() &&
        std::none_of(items_.begin(), items_.end(),
                     [&](const StoredDocument& record) { return record.id == id; }))
        return nullptr;
    // Reached when the sizes differ or the id is in items_ but not where the index says. With
    // equal sizes and an unknown id the return above spares the rebuild.
    itemIndex_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
        itemIndex_.emplace(items_[i].id, i);
    return at();
}

std::optional<std::filesystem::path>
LibraryModel::storedFileURL(const StoredDocument& record) const {
    if (!store_)
        return std::nullopt;
    // The path is only put together from the store's root, the id and the file name; it does not
    // tell whether the file exists.
    return store_->root / record.id.text() / record.sourceFileName;
}

void LibraryModel::saveRecord(const StoredDocument& record) const {
    if (!store_)
        return;
    try {
        store_->save(record);
    } catch (const std::exception&) {
        // The change stays in memory; the next successful save writes it.
    }
}

void LibraryModel::saveFolders() const {
    if (!store_)
        return;
    try {
        store_->saveFolders(folders_);
    } catch (const std::exception&) {
        // The next successful save writes the whole tree again.
    }
}

void LibraryModel::markOpened(const Uuid& id) {
    // Going through updateItems means the new date is also saved, as any other edit is.
    updateItems({id}, [](StoredDocument& record) { record.lastOpenedAt = Date::now(); });
}

void LibraryModel::updateItem(const StoredDocument& record) {
    StoredDocument checked = record;
    try {
        // The verdict is worked out before anything is stored, so the edited content and its
        // verdict reach items_ and the disk together.
        checked.statementVerdict = statementCheck(record.document, dateOrder());
    } catch (const std::exception&) {
        // The edit is kept; the check is made again after the next start.
        checked.statementVerdict.reset();
    }
    storeContent(checked);
}

void LibraryModel::storeContent(const StoredDocument& record) {
    // The id is no longer due for a check: a record from updateItem brings its new verdict, or
    // none if the check failed.
    verdictsDue_.erase(record.id);
    std::optional<StoredDocument> updated;
    editInPlace(items_, &LibraryModel::itemsChanged, [&](auto& items) {
        // The record saved below is the one this merge returns, not the one passed in; when it
        // returns none, nothing is written.
        updated = LibraryQuery::applyWorkspaceEdits(items, record, Date::now());
    });
    if (updated)
        saveRecord(*updated);
}

// ---- Folders ----

void LibraryModel::createFolder(const std::optional<Uuid>& parent) {
    LibraryFolder created;
    editInPlace(folders_, &LibraryModel::foldersChanged,
                [&](FolderTree& tree) { created = tree.create("New Folder", parent); });
    // The parent is opened too, since the new folder's row would otherwise stay hidden inside it.
    editInPlace(expandedFolders_, &LibraryModel::expandedFoldersChanged, [&](auto& expanded) {
        if (parent)
            expanded.insert(*parent);
        expanded.insert(created.id);
    });
    saveFolders();
    setScope(LibraryScope::folder(created.id));
    // Renaming starts last, when the tree, the expansion and the scope already know the new
    // folder.
    setRenamingFolder(created.id);
}

void LibraryModel::renameFolder(const Uuid& id, const std::string& name) {
    editInPlace(folders_, &LibraryModel::foldersChanged,
                [&](FolderTree& tree) { tree.rename(id, name); });
    setRenamingFolder(std::nullopt);
    saveFolders();
}

void LibraryModel::deleteFolder(const Uuid& id) {
    std::unordered_set<Uuid> removed;
    // The ids that the tree reports as removed steer all that follows: documents filed in one of
    // them lose their folder but stay in the library, and a scope showing one of them changes to
    // all documents.
    editInPlace(folders_, &LibraryModel::foldersChanged,
                [&](FolderTree& tree) { removed = tree.remove(id); });
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i].folderID || !removed.contains(*items_[i].folderID))
            continue;
        editInPlace(items_, &LibraryModel::itemsChanged,
                    [&](auto& items) { items[i].folderID.reset(); });
        // Saved after the edit, so that the stored record no longer names a folder that is gone.
        saveRecord(items_[i]);
    }
    if (scope_.kind() == LibraryScope::Kind::folder && removed.contains(scope_.folderID()))
        setScope(LibraryScope::all());
    saveFolders();
}

void LibraryModel::moveFolder(const Uuid& id, const std::optional<Uuid>& newParent) {
    bool moved = false;
    editInPlace(folders_, &LibraryModel::foldersChanged,
                [&](FolderTree& tree) { moved = tree.move(id, newParent); });
    // A move the tree refuses ends here, with nothing expanded and nothing saved.
    if (!moved)
        return;
    // Opens the new parent to keep the moved folder in sight; an empty parent is the top level,
    // which has nothing to open.
    if (newParent)
        editInPlace(expandedFolders_, &LibraryModel::expandedFoldersChanged,
                    [&](auto& expanded) { expanded.insert(*newParent); });
    saveFolders();
}

void LibraryModel::reorderFolders(const std::optional<Uuid>& parent,
                                  const std::set<int>& sourceOffsets, int destinationOffset) {
    std::vector<Uuid> ids;
    for (const auto& folder : folders_.children(parent))
        ids.push_back(folder.id);
    // A list move: the chosen rows, in order, go before the row that stood at the
    // destination (or last), the others keep their order.
    std::vector<Uuid> moving;
    std::vector<Uuid> staying;
    // The destination counts rows of the old list, so it is turned into a count of the staying
    // rows before it. For A B C D with offsets 0 and 2 and destination 3, B and D stay, only B
    // lies before row 3, and the result is B A C D.
    int insertAt = 0;
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) {
        const Uuid& id = ids[static_cast<std::size_t>(i)];
        if (sourceOffsets.contains(i)) {
            moving.push_back(id);
        } else {
            staying.push_back(id);
            if (i < destinationOffset)
                ++insertAt;
        }
    }
    staying.insert(staying.begin() + insertAt, moving.begin(), moving.end());
    // Siblings are given their places from the front, so when one is placed at i, those before it
    // have already been handled.
    for (std::size_t i = 0; i < staying.size(); ++i) {
        editInPlace(folders_, &LibraryModel::foldersChanged, [&](FolderTree& tree) {
            tree.reorder(staying[i], static_cast<std::ptrdiff_t>(i));
        });
    }
    saveFolders();
}

// ---- Favourites, names, trash ----

void LibraryModel::updateItems(const std::unordered_set<Uuid>& ids,
                               const std::function<void(StoredDocument&)>& change) {
    // Each matching record gets its own edit and its own save, the save reading the record after
    // the change. Ids without a record are passed over.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!ids.contains(items_[i].id))
            continue;
        editInPlace(items_, &LibraryModel::itemsChanged, [&](auto& items) { change(items[i]); });
        saveRecord(items_[i]);
    }
}

void LibraryModel::setFavorite(const std::unordered_set<Uuid>& ids, bool favorite) {
    updateItems(ids, [favorite](StoredDocument& record) { record.favorite = favorite; });
}

void LibraryModel::markFavorite(const std::unordered_set<Uuid>& ids) {
    setFavorite(ids, true);
}

void LibraryModel::setDisplayName(const std::vector<Uuid>& ids, const std::string& name) {
    const std::unordered_set<Uuid> set(ids.begin(), ids.end());
    updateItems(set, [&name](StoredDocument& record) {
        // An empty name clears the display name instead of storing an empty text, so nullopt is
        // what stands for "no name given".
        record.displayName = name.empty() ? std::nullopt : std::optional<std::string>(name);
    });
    // A rename leaves the modified date alone, so the cached text would keep the old name.
    for (const auto& id : set)
        searchCache_.erase(id);
}

void LibraryModel::setFolder(const std::unordered_set<Uuid>& ids,
                             const std::optional<Uuid>& folderID) {
    // An empty folderID takes the documents out of their folder.
    updateItems(ids, [&folderID](StoredDocument& record) { record.folderID = folderID; });
}

void LibraryModel::markTrashed(const std::unordered_set<Uuid>& ids) {
    // The date is that of this call, so redoing a move to the trash stamps a new one.
    updateItems(ids, [](StoredDocument& record) { record.trashedAt = Date::now(); });
}

void LibraryModel::clearTrashed(const std::unordered_set<Uuid>& ids) {
    updateItems(ids, [](StoredDocument& record) { record.trashedAt.reset(); });
}

void LibraryModel::trash(const std::unordered_set<Uuid>& ids) {
    // Extractions under way are cancelled before the records are marked, so none goes on for a
    // document on its way to the trash.
    for (const auto& id : ids)
        cancelReextraction(id);
    markTrashed(ids);
    editInPlace(selection_, &LibraryModel::selectionChanged, [&](auto& selection) {
        for (const auto& id : ids)
            selection.erase(id);
    });
}

void LibraryModel::moveToTrash(const std::unordered_set<Uuid>& targets, QUndoStack* undo) {
    // A copy: the caller may pass the selection itself, which trashing empties.
    const std::unordered_set<Uuid> ids = targets;
    if (ids.empty())
        return;
    trash(ids);
    // Without a stack the documents are trashed all the same, only with no way to undo it from the
    // history.
    if (undo != nullptr) {
        const QString title = ids.size() == 1
                                  ? QStringLiteral("Move to Trash")
                                  : QStringLiteral("Move %1 Documents to Trash").arg(ids.size());
        // The stack takes ownership of the command, which holds its own copy of the ids.
        undo->push(new TrashCommand(*this, ids, true, title));
    }
}

void LibraryModel::putBack(const std::unordered_set<Uuid>& ids, QUndoStack* undo) {
    // Only the trash date is cleared: the documents return to the folder they still carry, and are
    // not selected again.
    clearTrashed(ids);
    if (undo != nullptr)
        undo->push(new TrashCommand(*this, ids, false, QStringLiteral("Put Back")));
}

void LibraryModel::emptyTrash() {
    // The ids are gathered first, so that items_ stays unchanged while extractions, cached search
    // texts and stored files are dealt with one by one.
    std::vector<Uuid> trashed;
    for (const auto& record : items_) {
        if (record.trashedAt)
            trashed.push_back(record.id);
    }
    for (const auto& id : trashed) {
        cancelReextraction(id);
        searchCache_.erase(id);
        if (store_) {
            try {
                store_->remove(id);
            } catch (const std::exception&) {
            }
        }
    }
    // All trashed records leave in one change, after which the TrashCommands listening to
    // itemsChanged can find that their documents are gone.
    editInPlace(items_, &LibraryModel::itemsChanged, [](auto& items) {
        std::erase_if(items, [](const StoredDocument& record) { return record.trashedAt; });
    });
    // Rebuilt after the removal, since itemWithID must already miss the removed documents.
    std::unordered_set<Uuid> kept;
    for (const auto& id : selection_) {
        if (itemWithID(id))
            kept.insert(id);
    }
    setSelection(std::move(kept));
}

Question LibraryModel::emptyTrashQuestion() {
    return {"Empty Trash?",
            "The documents in Trash and their extracted tables are removed from Vellumark. "
            "Original files in the file manager are not touched. This can't be undone.",
            "Empty Trash",
            "Cancel",
            true,
            false};
}

void LibraryModel::confirmEmptyTrash() {
    // With no function set to ask the question, nothing is emptied: the trash is never cleared
    // from here unconfirmed.
    if (confirmEmptyTrash_ && confirmEmptyTrash_(emptyTrashQuestion()))
        emptyTrash();
}

void LibraryModel::revealOriginal(const Uuid& id) {
    const auto record = itemWithID(id);
    if (!record || !reveal_)
        return;
    // The bookmark's bytes are taken as a path. The original is shown if it still exists,
    // otherwise the library's stored copy.
    if (record->originalBookmark) {
        const std::filesystem::path original(
            std::string(record->originalBookmark->begin(), record->originalBookmark->end()));
        // With an error code, exists() reports a path it cannot look up as missing instead of
        // throwing, and the stored copy is shown.
        std::error_code error;
        if (!original.empty() && std::filesystem::exists(original, error)) {
            reveal_(original);
            return;
        }
    }
    if (store_)
        reveal_(store_->sourceURL(*record));
}

void LibraryModel::dismissFailure(const Uuid& id) {
    editInPlace(failures_, &LibraryModel::failuresChanged, [&](auto& failures) {
        std::erase_if(failures, [&](const Failure& failure) { return failure.id == id; });
    });
}

// ---- Drag and drop ----

std::string LibraryModel::dragPayload(const Uuid& id) const {
    std::string payload(documentsPrefix);
    // Dragging a row outside the selection carries that document alone; dragging a selected one
    // carries the whole selection, as the prefix and then ids parted by commas. The order of the
    // ids is not fixed, as the selection is an unordered set.
    if (!selection_.contains(id))
        return payload + id.text();
    bool first = true;
    for (const auto& selected : selection_) {
        if (!first)
            payload += ',';
        payload += selected.text();
        first = false;
    }
    return payload;
}

std::string LibraryModel::folderDragPayload(const Uuid& id) {
    // The separate prefix is how handleDroppedText tells a dragged folder from dragged documents.
    return std::string(folderPrefix) + id.text();
}

bool LibraryModel::performDrop(const QMimeData& data, const DropTarget& target, QUndoStack* undo) {
    // Stays empty for the favourites and the trash, so files dropped there are imported without a
    // folder.
    std::optional<Uuid> folder;
    if (const auto* onFolder = std::get_if<FolderTarget>(&target))
        folder = onFolder->id;
    const QPointer<LibraryModel> self(this);
    bool taken = false;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        taken = true;
        const std::filesystem::path file(url.toLocalFile().toStdString());
        // Each file is posted as an import of its own, so the drop is answered before any import
        // begins.
        postToModel(self,
                    [file, folder](LibraryModel& model) { model.importFiles({file}, folder); });
    }
    // Links to web pages or other machines' files name nothing to import (the
    // text a browser sends with them is no drag of ours either): the drop is
    // answered with the window's message.
    if (!taken && data.hasUrls()) {
        setLastError(std::string(nothingToImport));
        return true;
    }
    // Local files come first: when any was taken, text that came with the drop is ignored.
    if (taken || !data.hasText())
        return taken;
    // The stack may be destroyed before the posted call runs; the pointer is then null, which
    // moveToTrash accepts. The text is copied for the same reason, as the mime data belongs to the
    // drag.
    const QPointer<QUndoStack> undoStack(undo);
    postToModel(self, [text = data.text().toStdString(), target, undoStack](LibraryModel& model) {
        model.handleDroppedText(text, target, undoStack.data());
    });
    return true;
}

void LibraryModel::handleDroppedText(const std::string& text, const DropTarget& target,
                                     QUndoStack* undo) {
    if (text.starts_with(documentsPrefix)) {
        std::unordered_set<Uuid> ids;
        std::string_view rest = std::string_view(text).substr(documentsPrefix.size());
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // Pieces that are no valid id are skipped, and the set drops duplicates: "id1,,x,id1"
            // leaves one id.
            if (const auto id = Uuid::parse(rest.substr(0, comma)))
                ids.insert(*id);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        // After the favourites and the trash only a folder target may remain, since std::get
        // throws for any other kind.
        if (std::holds_alternative<FavoritesTarget>(target))
            markFavorite(ids);
        else if (std::holds_alternative<TrashTarget>(target))
            moveToTrash(ids, undo);
        else
            setFolder(ids, std::get<FolderTarget>(target).id);
        return;
    }
    if (text.starts_with(folderPrefix)) {
        const auto dragged = Uuid::parse(std::string_view(text).substr(folderPrefix.size()));
        const auto* onFolder = std::get_if<FolderTarget>(&target);
        // A folder can be dropped only on a folder target and not on itself. The target's id may
        // be empty, which moves the folder to the top level.
        if (!dragged || onFolder == nullptr || onFolder->id == dragged)
            return;
        moveFolder(*dragged, onFolder->id);
    }
}

} // namespace vx
