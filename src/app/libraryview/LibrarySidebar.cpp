/*
 * Builds the library's navigation column as a flat list of rows and turns clicks, menus, drags and
 * drops on it into calls on LibraryModel. The library holds the state: a gesture changes the
 * library, its signals make SidebarModel rebuild its entries, and the selection and the rename
 * editor are then brought back in line with the library's scope and renaming folder. Rows are
 * looked up by scope, so the model has to be refreshed before either of those is synced.
 * SidebarListView works out which row, and which part of it, the mouse is on, while LibrarySidebar
 * decides what a menu or drop there does.
 */
#include "app/libraryview/LibrarySidebar.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/libraryview/FolderRowDelegate.h"
#include "app/libraryview/ViewHelpers.h"

namespace vx {

using namespace ViewHelpers;

namespace {

// The order here is the order of the scope rows. The number of kinds also counts towards
// SidebarModel::firstFolderRow(): one header, five scopes and the Folders header make 7.
constexpr LibraryScope::Kind scopeKinds[] = {
    LibraryScope::Kind::all, LibraryScope::Kind::recents, LibraryScope::Kind::needsReview,
    LibraryScope::Kind::favorites, LibraryScope::Kind::trash};

// A folder scope needs an id, so Kind::folder would fall into the default and come back as all().
// The only caller passes the kinds of scopeKinds, which holds no folder.
LibraryScope scopeOfKind(LibraryScope::Kind kind) {
    switch (kind) {
    case LibraryScope::Kind::recents:
        return LibraryScope::recents();
    case LibraryScope::Kind::needsReview:
        return LibraryScope::needsReview();
    case LibraryScope::Kind::favorites:
        return LibraryScope::favorites();
    case LibraryScope::Kind::trash:
        return LibraryScope::trash();
    default:
        return LibraryScope::all();
    }
}

// Blocks in the box's own event loop until it is answered. Cancel, Escape and closing the box all
// leave a clicked button other than `remove`, so they return false.
bool defaultConfirmDelete(QWidget* parent, const LibraryFolder& folder) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Delete folder \u201C%1\u201D?").arg(q(folder.name)));
    box.setInformativeText(QStringLiteral(
        "Its documents and subfolders' documents move to All Documents. No documents are "
        "deleted."));
    QPushButton* remove =
        box.addButton(QStringLiteral("Delete Folder"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == remove;
}

// The sidebar's list: chevrons, the New Folder button, double-click to
// rename, the context menus, and the drags and drops of its rows.
class SidebarListView : public QListView {
public:
    explicit SidebarListView(LibrarySidebar& sidebar)
        : QListView(&sidebar)
        , sidebar_(sidebar) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        // No gesture opens an editor by itself. Renaming starts with setRenamingFolder() on the
        // library, and LibrarySidebar::syncRenaming() then opens the field.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DragDrop);
        setUniformItemSizes(true);
        setMouseTracking(true);
    }

protected:
    // Left presses on the New Folder button and on a chevron return before the base class sees
    // them, so they neither select the row, which would change the library's scope, nor begin a
    // drag.
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton) {
            const SidebarEntry& entry = sidebar_.model()->entry(index.row());
            const QRect row = visualRect(index);
            const QPoint at = event->position().toPoint();
            if (entry.kind == SidebarEntry::Kind::foldersHeader &&
                FolderRowDelegate::plusRect(row).contains(at)) {
                sidebar_.library().createFolder(std::nullopt);
                return;
            }
            // The clickable area is larger than the drawn chevron, by 2 pixels to the left and
            // right and 4 above and below. A press there is used up even when the folder has no
            // children and nothing toggles.
            if (entry.kind == SidebarEntry::Kind::folder &&
                FolderRowDelegate::chevronRect(row, entry.depth)
                    .adjusted(-2, -4, 2, 4)
                    .contains(at)) {
                LibraryModel& library = sidebar_.library();
                if (!library.folders().children(entry.folder.id).empty()) {
                    auto expanded = library.expandedFolders();
                    // erase() returns how many ids it removed: 1 means the folder was expanded and
                    // is now collapsed, 0 means it was collapsed and has to be inserted.
                    if (!expanded.erase(entry.folder.id))
                        expanded.insert(entry.folder.id);
                    // This can rebuild the model's rows through expandedFoldersChanged, so `entry`
                    // must not be read after it.
                    library.setExpandedFolders(std::move(expanded));
                }
                return;
            }
        }
        QListView::mousePressEvent(event);
    }

    // Only a double-click on the name starts a rename. It just records the folder in the library;
    // the editor opens when renamingFolderChanged reaches syncRenaming().
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            const SidebarEntry& entry = sidebar_.model()->entry(index.row());
            if (entry.kind == SidebarEntry::Kind::folder &&
                FolderRowDelegate::nameRect(visualRect(index), entry.depth)
                    .contains(event->position().toPoint())) {
                sidebar_.library().setRenamingFolder(entry.folder.id);
                return;
            }
        }
        QListView::mouseDoubleClickEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
            return;
        QMenu* menu = sidebar_.contextMenu(index.row(), this);
        if (menu == nullptr)
            return;
        // exec() returns once the menu has closed and the chosen action has run, so the menu can
        // be deleted right after it. The menu belongs to this method, as contextMenu() builds a
        // new one on each call.
        menu->exec(event->globalPos());
        delete menu;
    }

    // Tooltip events end here whether or not one is shown, so the base class never looks for a
    // tooltip of its own. Anywhere but on the New Folder button, a tooltip still showing is
    // hidden.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            if (index.isValid() &&
                sidebar_.model()->entry(index.row()).kind == SidebarEntry::Kind::foldersHeader &&
                FolderRowDelegate::plusRect(visualRect(index)).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), sidebar_.newFolderHelp(), this);
                return true;
            }
            QToolTip::hideText();
            return true;
        }
        return QListView::viewportEvent(event);
    }

    // Replaces the base implementation, which would remove the dragged rows from the model after a
    // move. Here the rows change only when the library does. The folder travels as plain text,
    // starting with the prefix that spotAt() and dropAt() look for.
    void startDrag(Qt::DropActions) override {
        const QModelIndex index = currentIndex();
        if (!index.isValid())
            return;
        const SidebarEntry& entry = sidebar_.model()->entry(index.row());
        if (entry.kind != SidebarEntry::Kind::folder)
            return;
        auto* payload = new QMimeData;
        payload->setText(q(LibraryModel::folderDragPayload(entry.folder.id)));
        auto* drag = new QDrag(this);
        drag->setMimeData(payload);
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }

    // Checks only the kind of data, since the drag may enter over a row that refuses it.
    // dragMoveEvent() then decides row by row.
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasText() || event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        const auto [row, spot] = spotAt(*event->mimeData(), event->position().toPoint());
        const SidebarEntry* entry = row >= 0 ? &sidebar_.model()->entry(row) : nullptr;
        // Only a drop onto a folder highlights it. In the bands above and below, the drop would
        // reorder, so the highlight goes.
        if (entry != nullptr && entry->kind == SidebarEntry::Kind::folder &&
            spot == LibrarySidebar::DropSpot::on) {
            hovered_ = entry->folder.id;
            sidebar_.setDropTarget(LibraryModel::FolderTarget{entry->folder.id});
        } else {
            leaveHovered();
        }
        if (row >= 0 && sidebar_.accepts(*event->mimeData(), row))
            event->acceptProposedAction();
        else
            event->ignore();
    }

    void dragLeaveEvent(QDragLeaveEvent*) override { leaveHovered(); }

    void dropEvent(QDropEvent* event) override {
        const auto [row, spot] = spotAt(*event->mimeData(), event->position().toPoint());
        // The position is worked out first and the highlight cleared before the drop, because the
        // drop can change the library and rebuild the rows.
        leaveHovered();
        if (row >= 0 && sidebar_.dropAt(*event->mimeData(), row, spot))
            event->acceptProposedAction();
        else
            event->ignore();
    }

private:
    // Clears the highlight only while it still names the row this drag was over.
    void leaveHovered() {
        // hovered_ has to be tested first: a FolderTarget without an id is a real target, the one
        // of All Documents and the Folders header, and must not be mistaken for this drag's
        // highlight.
        if (hovered_ &&
            sidebar_.dropTarget() == LibraryModel::DropTarget(LibraryModel::FolderTarget{hovered_}))
            sidebar_.setDropTarget(std::nullopt);
        hovered_.reset();
    }

    // Finds the row under the point and the part of it that is meant. Only a folder dragged over a
    // folder row can be above or below; everything else is `on`. Below the last row the result is
    // row -1, which callers must check before they read an entry.
    std::pair<int, LibrarySidebar::DropSpot> spotAt(const QMimeData& dragged, QPoint at) const {
        const QModelIndex index = indexAt(at);
        if (!index.isValid())
            return {-1, LibrarySidebar::DropSpot::on};
        const SidebarEntry& entry = sidebar_.model()->entry(index.row());
        if (entry.kind != SidebarEntry::Kind::folder ||
            !dragged.text().startsWith(q(std::string(LibraryModel::folderPrefix))))
            return {index.row(), LibrarySidebar::DropSpot::on};
        const QRect rect = visualRect(index);
        // A quarter of the height at each edge means reordering. For a rectangle with top 0 and
        // height 26 the band is 6 and bottom() is 25, so y 0 to 5 is above, 6 to 19 is on and 20
        // to 25 is below.
        const int band = rect.height() / 4;
        if (at.y() < rect.top() + band)
            return {index.row(), LibrarySidebar::DropSpot::above};
        if (at.y() > rect.bottom() - band)
            return {index.row(), LibrarySidebar::DropSpot::below};
        return {index.row(), LibrarySidebar::DropSpot::on};
    }

    LibrarySidebar& sidebar_;
    // The folder this view last highlighted for a drag; empty when the drag is over no folder or
    // between two rows.
    std::optional<Uuid> hovered_;
};

} // namespace

// Only Needs Review takes the warning colour: a count of 3 gives "3" with the warning there and
// "3" without it for Favorites. A negative count is treated like 0.
std::optional<ScopeBadge> scopeBadge(LibraryScope::Kind kind, int count) {
    if (kind == LibraryScope::Kind::trash || kind == LibraryScope::Kind::recents || count <= 0)
        return std::nullopt;
    return ScopeBadge{std::to_string(count), kind == LibraryScope::Kind::needsReview};
}

std::string scopeRowTitle(LibraryScope::Kind kind) {
    return LibraryQuery::scopeTitle(kind);
}

std::string scopeRowSymbol(LibraryScope::Kind kind) {
    switch (kind) {
    case LibraryScope::Kind::all:
        return "doc.on.doc";
    case LibraryScope::Kind::recents:
        return "clock";
    case LibraryScope::Kind::needsReview:
        return "exclamationmark.triangle";
    case LibraryScope::Kind::favorites:
        return "star";
    case LibraryScope::Kind::trash:
        return "trash";
    case LibraryScope::Kind::folder:
        return "folder";
    }
    return {};
}

// SidebarModel::flags(), accepts() and dropAt() all rely on this, so a scope that gains a target
// here takes drops everywhere at once. All Documents maps to a FolderTarget without an id. Folder
// rows don't come through here; dropAt() builds their target from the row's folder.
std::optional<LibraryModel::DropTarget> scopeDropTarget(LibraryScope::Kind kind) {
    switch (kind) {
    case LibraryScope::Kind::all:
        return LibraryModel::FolderTarget{};
    case LibraryScope::Kind::favorites:
        return LibraryModel::FavoritesTarget{};
    case LibraryScope::Kind::trash:
        return LibraryModel::TrashTarget{};
    default:
        return std::nullopt;
    }
}

// ---- SidebarModel ----

SidebarModel::SidebarModel(LibraryModel& library, QObject* parent)
    : RowListModel<SidebarEntry>(parent)
    , library_(library) {
    // Assigned directly, without a model reset, because no view can be attached yet.
    entries_ = build();
}

// Row 0 is the Library header, 1 to 5 are the scopes, 6 is the Folders header and folders start at
// 7. firstFolderRow() returns that 7 as a literal, so it must change along with any row added or
// removed before the folders; dropAt() subtracts it to find drop positions.
std::vector<SidebarEntry> SidebarModel::build() const {
    std::vector<SidebarEntry> entries;
    entries.push_back({SidebarEntry::Kind::libraryHeader, LibraryScope::all(), {}, 0});
    for (LibraryScope::Kind kind : scopeKinds)
        entries.push_back({SidebarEntry::Kind::scope, scopeOfKind(kind), {}, 0});
    entries.push_back({SidebarEntry::Kind::foldersHeader, LibraryScope::all(), {}, 0});
    for (const FolderRow& row : folderRows())
        entries.push_back({SidebarEntry::Kind::folder, LibraryScope::folder(row.folder.id),
                           row.folder, row.depth});
    return entries;
}

// Reads the library afresh rather than entries_. Index i here is model row firstFolderRow() + i as
// long as the model has been refreshed since the last change.
std::vector<FolderRow> SidebarModel::folderRows() const {
    return library_.folders().flattened(library_.expandedFolders());
}

void SidebarModel::refresh() {
    // Names are left out of the comparison, so a renamed folder still counts as the same row and
    // causes a repaint rather than a reset, which would drop the selection and any open editor.
    replaceRows(build(), [](const SidebarEntry& a, const SidebarEntry& b) {
        return a.kind == b.kind && a.scope == b.scope && a.depth == b.depth;
    });
}

int SidebarModel::rowOf(const LibraryScope& scope) const {
    for (int row = 0; row < count(); ++row) {
        const SidebarEntry& entry = entries_[static_cast<std::size_t>(row)];
        // Both headers carry LibraryScope::all() as a filler. Without the test on the kind,
        // looking up All Documents would give row 0, the Library header, instead of row 1.
        if ((entry.kind == SidebarEntry::Kind::scope || entry.kind == SidebarEntry::Kind::folder) &&
            entry.scope == scope)
            return row;
    }
    return -1;
}

// Asks the library on each call and stores nothing in the entry, so a repaint is enough to show
// changed counts. Headers give 0 instead of the count of their filler scope.
int SidebarModel::countOf(int row) const {
    const SidebarEntry& shown = entry(row);
    if (shown.kind != SidebarEntry::Kind::scope && shown.kind != SidebarEntry::Kind::folder)
        return 0;
    return library_.countInScope(shown.scope);
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const SidebarEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (entry.kind) {
        case SidebarEntry::Kind::libraryHeader:
            return QStringLiteral("Library");
        case SidebarEntry::Kind::foldersHeader:
            return QStringLiteral("Folders");
        case SidebarEntry::Kind::scope:
            return q(scopeRowTitle(entry.scope.kind()));
        case SidebarEntry::Kind::folder:
            return q(entry.folder.name);
        }
    }
    return {};
}

// Headers are not selectable, which keeps their filler scope from ever reaching setScope() through
// a selection. Only folders can be dragged or edited.
Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count())
        return Qt::NoItemFlags;
    const SidebarEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (entry.kind) {
    case SidebarEntry::Kind::libraryHeader:
        return Qt::ItemIsEnabled;
    case SidebarEntry::Kind::foldersHeader:
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    case SidebarEntry::Kind::scope:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (scopeDropTarget(entry.scope.kind()) ? Qt::ItemIsDropEnabled : Qt::NoItemFlags);
    case SidebarEntry::Kind::folder:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
               Qt::ItemIsDropEnabled | Qt::ItemIsEditable;
    }
    return Qt::NoItemFlags;
}

// ---- LibrarySidebar ----

LibrarySidebar::LibrarySidebar(LibraryModel& library, std::function<QUndoStack*()> undoStack,
                               QKeySequence newFolderShortcut, QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , undoStack_(std::move(undoStack))
    , newFolderShortcut_(std::move(newFolderShortcut))
    , confirmDelete_(defaultConfirmDelete) {
    model_ = new SidebarModel(library_, this);
    list_ = new SidebarListView(*this);
    delegate_ = new FolderRowDelegate(*this);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    hint_ = new QLabel(this);
    const QString shortcut = newFolderShortcut_.toString(QKeySequence::NativeText);
    hint_->setText(QStringLiteral("Create folders with + or %1.\nThey group documents here only; "
                                  "the file manager is untouched.")
                       .arg(shortcut));
    hint_->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    QPalette tertiary = hint_->palette();
    tertiary.setColor(QPalette::WindowText, tertiaryText(tertiary));
    hint_->setPalette(tertiary);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(list_, 1);
    layout->addWidget(hint_);
    hint_->setContentsMargins(12, 12, 12, 12);

    // Must come after setModel(), which gives the list a new selection model; a connection made
    // earlier would be to the wrong object.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionChanged(); });
    // The model goes first because both sync steps look up rows in it. They run each time because
    // a reset loses the selection and closes the rename field.
    const auto refresh = [this] {
        model_->refresh();
        hint_->setVisible(library_.folders().folders.empty());
        syncSelection();
        syncRenaming();
    };
    for (auto signal : {&LibraryModel::foldersChanged, &LibraryModel::expandedFoldersChanged,
                        &LibraryModel::itemsChanged})
        connect(&library_, signal, this, refresh);
    // A settled check moves only the counts.
    connect(&library_, &LibraryModel::verdictsSettled, this,
            [this] { list_->viewport()->update(); });
    connect(&library_, &LibraryModel::scopeChanged, this, [this] { syncSelection(); });
    connect(&library_, &LibraryModel::renamingFolderChanged, this, [this] {
        list_->viewport()->update();
        syncRenaming();
    });
    // No signal has fired yet, so the starting state is set by hand. The model needs no refresh,
    // as its constructor has already built the rows.
    hint_->setVisible(library_.folders().folders.empty());
    syncSelection();
    syncRenaming();
}

LibrarySidebar::~LibrarySidebar() {
    // The rows go after this destructor; a rename field that loses the focus
    // then still edits the library, whose signals must not reach this half.
    disconnect(&library_, nullptr, this, nullptr);
}

QString LibrarySidebar::newFolderHelp() const {
    return QStringLiteral("New Folder (%1)")
        .arg(newFolderShortcut_.toString(QKeySequence::NativeText));
}

void LibrarySidebar::setDropTarget(std::optional<LibraryModel::DropTarget> target) {
    // A drag sets the same target again on every mouse move; returning early saves a repaint each
    // time.
    if (dropTarget_ == target)
        return;
    dropTarget_ = std::move(target);
    list_->viewport()->update();
}

// Shows the library's scope in the list. select() emits selectionChanged at once, and syncing_
// keeps selectionChanged() from taking that for the user's choice. A folder hidden in a collapsed
// parent has no row: nothing is selected, but the scope stays.
void LibrarySidebar::syncSelection() {
    const int row = model_->rowOf(library_.scope());
    syncing_ = true;
    if (row < 0)
        list_->selectionModel()->clearSelection();
    else
        list_->selectionModel()->select(model_->index(row), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void LibrarySidebar::selectionChanged() {
    if (syncing_)
        return;
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        // A cleared selection keeps the scope.
        syncSelection();
        return;
    }
    library_.setScope(model_->entry(selected.first().row()).scope);
}

// Brings the list's single rename field in line with the library's renaming folder. It can be
// called at any time: it first closes a field left open for another folder, then opens the wanted
// one unless it is already open.
void LibrarySidebar::syncRenaming() {
    const std::optional<Uuid>& renaming = library_.renamingFolder();
    if (editorOpenFor_ && editorOpenFor_ != renaming) {
        const int row = model_->rowOf(LibraryScope::folder(*editorOpenFor_));
        // Without a row, the folder was deleted or is hidden, and there is no index left to close;
        // only the record is cleared.
        if (row >= 0)
            list_->closePersistentEditor(model_->index(row));
        editorOpenFor_.reset();
    }
    if (!renaming)
        return;
    const int row = model_->rowOf(LibraryScope::folder(*renaming));
    // The folder may sit in a collapsed parent. Expanding that emits expandedFoldersChanged, whose
    // refresh calls this method again and opens the field then.
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row);
    // A reset of the list closes every editor.
    if (!list_->isPersistentEditorOpen(index))
        list_->openPersistentEditor(index);
    editorOpenFor_ = renaming;
    list_->scrollTo(index);
    // Opening a persistent editor does not give it the keyboard focus, so it is set here for
    // typing to go straight into the name.
    if (QWidget* editor = list_->indexWidget(index))
        editor->setFocus(Qt::OtherFocusReason);
}

// The caller owns the returned menu. Only Trash and folder rows have one.
QMenu* LibrarySidebar::contextMenu(int row, QWidget* parent) {
    if (row < 0 || row >= model_->count())
        return nullptr;
    const SidebarEntry& entry = model_->entry(row);
    if (entry.kind == SidebarEntry::Kind::scope &&
        entry.scope.kind() == LibraryScope::Kind::trash) {
        auto* menu = new QMenu(parent);
        QAction* empty = menu->addAction(QStringLiteral("Empty Trash\u2026"));
        empty->setEnabled(library_.countInScope(LibraryScope::trash()) > 0);
        connect(empty, &QAction::triggered, this, [this] { library_.confirmEmptyTrash(); });
        return menu;
    }
    if (entry.kind != SidebarEntry::Kind::folder)
        return nullptr;
    // A copy, because the rows can be rebuilt while the menu is open. The actions capture the id
    // or the whole folder by value for the same reason.
    const LibraryFolder folder = entry.folder;
    auto* menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("New Subfolder")), &QAction::triggered, this,
            [this, id = folder.id] { library_.createFolder(id); });
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
            [this, id = folder.id] { library_.setRenamingFolder(id); });
    if (folder.parentID)
        connect(menu->addAction(QStringLiteral("Move to Top Level")), &QAction::triggered, this,
                [this, id = folder.id] { library_.moveFolder(id, std::nullopt); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Delete Folder\u2026")), &QAction::triggered, this,
            [this, folder] { askToDelete(folder); });
    return menu;
}

// deleting_ is set for as long as the question is open and cleared whatever the answer. With no
// confirm function nothing is deleted. If a second call runs while the first still waits, it
// clears deleting_ when it ends, and the first then deletes nothing.
void LibrarySidebar::askToDelete(const LibraryFolder& folder) {
    deleting_ = folder;
    const bool confirmed = confirmDelete_ && confirmDelete_(this, folder);
    if (confirmed && deleting_)
        library_.deleteFolder(deleting_->id);
    deleting_.reset();
}

// Translates positions among the visible rows into positions among siblings. With rows A, A1
// (child of A), B and C, moving row 3 to destination 2 gives siblings A, B, C, offsets {2} and
// offset 1, so C goes before B.
void LibrarySidebar::moveFolders(const std::set<int>& source, int destination) {
    const std::vector<FolderRow> rows = model_->folderRows();
    // The set is sorted, so this is the topmost row, and its parent decides which siblings are
    // reordered. If it is out of range nothing moves; later rows out of range are merely skipped.
    if (source.empty() || *source.begin() < 0 || *source.begin() >= static_cast<int>(rows.size()))
        return;
    const std::optional<Uuid> parent =
        rows[static_cast<std::size_t>(*source.begin())].folder.parentID;
    std::vector<Uuid> siblings;
    for (const LibraryFolder& child : library_.folders().children(parent))
        siblings.push_back(child.id);
    std::set<int> offsets;
    for (int index : source) {
        if (index < 0 || index >= static_cast<int>(rows.size()))
            continue;
        const auto found = std::find(siblings.begin(), siblings.end(),
                                     rows[static_cast<std::size_t>(index)].folder.id);
        // A row with another parent is not among the siblings and is left out of the move.
        if (found != siblings.end())
            offsets.insert(static_cast<int>(found - siblings.begin()));
    }
    // Counts the siblings above the destination, passing over rows of other parents. The moved
    // folders are counted too, so the offset refers to the order before the move: A moved to the
    // end of A, B, C gets 3, not 2.
    int offset = 0;
    const int limit = std::clamp(destination, 0, static_cast<int>(rows.size()));
    for (int i = 0; i < limit; ++i)
        offset += rows[static_cast<std::size_t>(i)].folder.parentID == parent ? 1 : 0;
    library_.reorderFolders(parent, offsets, offset);
}

// Looks only at the kind of data and the row. A drop accepted here can still fail in dropAt(), for
// example when a folder's id can't be parsed.
bool LibrarySidebar::accepts(const QMimeData& dropped, int row) const {
    if (row < 0 || row >= model_->count() || !(dropped.hasText() || dropped.hasUrls()))
        return false;
    const SidebarEntry& entry = model_->entry(row);
    switch (entry.kind) {
    case SidebarEntry::Kind::libraryHeader:
        return false;
    case SidebarEntry::Kind::scope:
        return scopeDropTarget(entry.scope.kind()).has_value();
    default:
        return true;
    }
}

bool LibrarySidebar::dropAt(const QMimeData& dropped, int row, DropSpot spot) {
    if (!accepts(dropped, row))
        return false;
    const SidebarEntry& entry = model_->entry(row);
    switch (entry.kind) {
    case SidebarEntry::Kind::foldersHeader:
        return library_.performDrop(dropped, LibraryModel::FolderTarget{}, undoStack());
    case SidebarEntry::Kind::scope:
        // Dereferencing is fine because accepts() has returned true, which for a scope row means
        // it has a target.
        return library_.performDrop(dropped, *scopeDropTarget(entry.scope.kind()), undoStack());
    case SidebarEntry::Kind::folder:
        break;
    case SidebarEntry::Kind::libraryHeader:
        return false;
    }
    const std::string text = dropped.text().toStdString();
    // Handles a folder dropped between rows. A folder dropped onto a row, and any other data
    // wherever it lands on the row, goes on to performDrop() below.
    if (spot != DropSpot::on && text.starts_with(LibraryModel::folderPrefix)) {
        const auto moved =
            Uuid::parse(std::string_view(text).substr(LibraryModel::folderPrefix.size()));
        const std::vector<FolderRow> rows = model_->folderRows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const FolderRow& folderRow) {
            // An id that can't be parsed leaves `moved` empty and matches no row, so the drop is
            // refused, as it is for a folder that is not visible.
            return moved && folderRow.folder.id == *moved;
        });
        if (found == rows.end())
            return false;
        // Turns the model row into an index among the folder rows, one further for a drop below:
        // below row 8 gives 8 - 7 + 1 = 2. moveFolders() keeps the dragged folder under its own
        // parent, even when the drop lies among another folder's children.
        const int destination = row - model_->firstFolderRow() + (spot == DropSpot::below ? 1 : 0);
        moveFolders({static_cast<int>(found - rows.begin())}, destination);
        return true;
    }
    return library_.performDrop(dropped, LibraryModel::FolderTarget{entry.folder.id}, undoStack());
}

} // namespace vx
