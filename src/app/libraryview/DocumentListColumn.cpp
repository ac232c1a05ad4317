/*
 * Shows the library's current documents as a list or a thumbnail grid, with a toolbar above and an
 * empty-state page that takes the place of both. The library model holds the state: clicks, keys
 * and toolbar controls call into it, and its signals come back to refresh(), which reloads both
 * row models, the title, the list's selection and the page shown. The flag syncing_ stops
 * selection changes that came from the library from being written back to it. The grid keeps no
 * selection and sends its clicks through clickTile(), which relies on the display order in
 * shownIDs_.
 */
#include "app/libraryview/DocumentListColumn.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/AppData.h"
#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/libraryview/DocumentDelegates.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/ViewHelpers.h"
#include "app/widgets/EmptyStateView.h"
#include "app/widgets/SaveDialog.h"

namespace vx {

using namespace ViewHelpers;

namespace {

// Width limits in pixels, applied in the constructor. At 240 the toolbar's side margins of 12 each
// leave 216 for the search field.
constexpr int columnMinimum = 240;
constexpr int columnMaximum = 420;

// The empty state of a scope without documents: title, symbol, description.
struct EmptyContent {
    // The pointers refer to string literals, which live as long as the program, so the struct can
    // be copied and returned freely.
    const char* title;
    const char* symbol;
    // May hold "%1", which updateEmptyState() replaces with the import shortcut.
    const char* description;
};

// Picks the texts by the scope's kind alone; an active search is handled in updateEmptyState()
// before this is asked. The switch has no default, so a compiler with switch warnings on can point
// out a kind that was left out, and the blank return after it covers values outside the
// enumeration.
EmptyContent emptyContent(LibraryScope::Kind kind) {
    switch (kind) {
    case LibraryScope::Kind::folder:
        return {"Empty Folder", "folder",
                "Drag documents here from the list, or drop PDFs from the file manager to import "
                "them into this folder."};
    case LibraryScope::Kind::all:
        return {"No Documents", "tray.and.arrow.down",
                "Drop PDFs or scans here, or choose Import (%1). On-device: no upload, no "
                "account."};
    case LibraryScope::Kind::recents:
        return {"No Recent Documents", "clock",
                "Documents you open or import in the last 30 days appear here."};
    case LibraryScope::Kind::needsReview:
        return {"Nothing to Review", "checkmark.seal",
                "Documents with low-confidence cells or unanswered questions appear here."};
    case LibraryScope::Kind::favorites:
        return {"No Favorites", "star",
                "Drag documents onto Favorites, or choose Add to Favorites from a document's "
                "menu."};
    case LibraryScope::Kind::trash:
        return {"Trash Is Empty", "trash",
                "Documents you delete stay here until you empty the Trash."};
    }
    return {"", "", ""};
}

// Stands in for hooks_.sampleStatement when the caller gives none. An empty result hides the
// sample button.
std::optional<std::filesystem::path> shippedSample() {
    return AppData::sampleStatementURL();
}

// The rename dialog: its title, the message, the name field and, under them,
// the buttons.
std::optional<std::string> askNameInDialog(QWidget* parent, const std::string& name) {
    // The dialog lives on the stack and exec() blocks in its own event loop, so the field can
    // still be read after it closes.
    QDialog box(parent);
    box.setObjectName(QStringLiteral("renameDialog"));
    box.setWindowTitle(QStringLiteral("Rename Document"));
    auto* layout = new QVBoxLayout(&box);
    auto* title = new QLabel(QStringLiteral("Rename Document"), &box);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* message = new QLabel(
        QStringLiteral("The name shown in Vellumark. The original file keeps its name."), &box);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* field = new QLineEdit(q(name), &box);
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setAccessibleName(QStringLiteral("Name"));
    // With the old name selected, typing replaces it at once.
    field->selectAll();
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* rename =
        buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Return in the field triggers this button, which accepts the dialog.
    rename->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    // The text goes back as typed, neither trimmed nor checked, so it may be empty or equal to the
    // old name. Only a cancelled dialog gives nullopt, which lets the caller tell the two apart.
    return field->text().toStdString();
}

// Stands in for hooks_.showError; it blocks until the message is closed, and its title is fixed to
// "Export" whatever the message says.
void alertError(QWidget* parent, const std::string& message) {
    QMessageBox::warning(parent, QStringLiteral("Export"), q(message));
}

// The list of the column: drags carry the library's drag text, the context
// menu is the document's, and scrolling cancels renders out of sight.
class DocumentListView : public QListView {
public:
    // The view only starts drags. Drops are switched off on both the view and its viewport, since
    // the viewport is a widget with a flag of its own; file drops then reach the column, which
    // accepts them for the whole area.
    DocumentListView(DocumentListColumn& column, QWidget* parent)
        : QListView(parent)
        , column_(column) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        setUniformItemSizes(false);
        setMouseTracking(true);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }

protected:
    // Replaces the base class's drag, which would ask the model for its data and could remove rows
    // after a move. Here the result of exec() is not used, so the source changes nothing itself
    // and whatever a drop does is up to the receiver.
    void startDrag(Qt::DropActions) override {
        const auto* model = static_cast<const DocumentListModel*>(this->model());
        // A row that yields no document starts no drag.
        const StoredDocument* record = model->document(currentIndex().row());
        if (record == nullptr)
            return;
        auto* drag = new QDrag(this);
        // The drag takes ownership of the data, and Qt disposes of the drag object itself once it
        // has finished.
        drag->setMimeData(column_.dragData(record->id));
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

    // A right press only opens the document's menu: it leaves the selection
    // (and so the document shown) as it is, and the menu acts on the
    // selection only when the document is part of it.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            setFocus(Qt::MouseFocusReason);
            // Accepted without calling the base class, which would select the row under the
            // pointer. The context menu comes as a separate event and still arrives.
            event->accept();
            return;
        }
        QListView::mousePressEvent(event);
    }

    // The base class never saw the right press, so it does not get the moves made with that button
    // alone either; they could otherwise change the selection. Moves with no button held pass
    // through, which keeps hover working.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() == Qt::RightButton)
            return;
        QListView::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton)
            return;
        QListView::mouseReleaseEvent(event);
    }

    // Builds the menu for the row under the pointer, not for the current row. The cast relies on
    // the view being given a DocumentListModel, as the column's constructor does.
    void contextMenuEvent(QContextMenuEvent* event) override {
        const auto* model = static_cast<const DocumentListModel*>(this->model());
        const StoredDocument* record = model->document(indexAt(event->pos()).row());
        if (record == nullptr)
            return;
        QMenu* menu = column_.documentMenu(*record, this);
        // exec() returns after the menu closes, so the menu can be deleted straight after it; the
        // record is not touched again here, as a chosen action may have changed the library.
        menu->exec(event->globalPos());
        delete menu;
    }

    // The base class must scroll first, because updateRenders() measures which rows lie in the
    // viewport.
    void scrollContentsBy(int dx, int dy) override {
        QListView::scrollContentsBy(dx, dy);
        column_.updateRenders();
    }

    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        column_.updateRenders();
    }

private:
    DocumentListColumn& column_;
};

// The thumbnail grid: adaptive columns, the click rules of the column, drags
// started by hand (the grid keeps no selection of its own).
class DocumentGridView : public QListView {
public:
    // Static movement with wrapping gives fixed cells that the user cannot rearrange, and Adjust
    // lays them out again on a resize.
    DocumentGridView(DocumentListColumn& column, QWidget* parent)
        : QListView(parent)
        , column_(column) {
        setViewMode(QListView::IconMode);
        setMovement(QListView::Static);
        setResizeMode(QListView::Adjust);
        setWrapping(true);
        setFlow(QListView::LeftToRight);
        setSelectionMode(QAbstractItemView::NoSelection);
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        setUniformItemSizes(true);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // A scroll bar that came and went would change the viewport's width, and with it the
        // number of columns that layOut() works out.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFocusPolicy(Qt::StrongFocus);
        // Half of the gap goes round the viewport; the cells set in layOut() carry a whole gap
        // each, which supplies the rest.
        const int half = DocumentListColumn::gridSpacing / 2;
        setViewportMargins(half, half, half, half);
    }

    // Columns as many as fit, each 132 to 170 wide, 16 apart and 16 in from the edges.
    void layOut() {
        // The cells, each a tile plus one gap, must fit the viewport's full width. At 500 wide,
        // 484 is available, (484 + 16) / (132 + 16) gives 3 columns, and (484 - 32) / 3 gives
        // tiles 150 wide; three cells of 166 take 498. A very narrow viewport still gets one
        // column of 132, and a single column stops growing at 170.
        const int spacing = DocumentListColumn::gridSpacing;
        const int available = std::max(1, viewport()->width() - spacing);
        const int columns =
            std::max(1, (available + spacing) / (DocumentListColumn::gridMinimumColumn + spacing));
        const int width = std::clamp((available - (columns - 1) * spacing) / columns,
                                     DocumentListColumn::gridMinimumColumn,
                                     DocumentListColumn::gridMaximumColumn);
        // The delegate needs the same width as the grid cell, so the two are set together. This
        // also means the column's tile delegate must exist before layOut() runs.
        column_.tileDelegate()->setColumnWidth(width);
        setGridSize(QSize(width + spacing, DocumentTileDelegate::tileHeight + spacing));
    }

protected:
    // The columns follow the new width first; only then does it make sense to ask which tiles are
    // in view.
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        layOut();
        column_.updateRenders();
    }

    void scrollContentsBy(int dx, int dy) override {
        QListView::scrollContentsBy(dx, dy);
        column_.updateRenders();
    }

    // Handles the press without the base class. The click takes effect on the press, not the
    // release, so a drag that follows starts with the tile's selection already updated.
    void mousePressEvent(QMouseEvent* event) override {
        setFocus(Qt::MouseFocusReason);
        pressed_.reset();
        const StoredDocument* record = documentAt(event->position().toPoint());
        if (record == nullptr || event->button() != Qt::LeftButton)
            return;
        // Keeps a copy of the id instead of the record's pointer, so a refresh of the rows before
        // the drag starts leaves nothing stale here.
        pressed_ = record->id;
        pressPoint_ = event->position().toPoint();
        column_.clickTile(record->id, event->modifiers(), 1);
    }

    // Qt sends an ordinary press first and this event in place of the second press, so a double
    // click reaches clickTile() with a count of 1 and then with 2.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const StoredDocument* record = documentAt(event->position().toPoint());
        if (record == nullptr || event->button() != Qt::LeftButton)
            return;
        column_.clickTile(record->id, event->modifiers(), 2);
    }

    // A drag starts once the pointer is the platform's drag distance away from the press, counted
    // as horizontal plus vertical distance. Smaller movements are taken as an unsteady click.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_ || !(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - pressPoint_).manhattanLength() <
                QApplication::startDragDistance())
            return;
        const Uuid id = *pressed_;
        // Cleared before exec(), which runs its own event loop and may take the release for
        // itself; a leftover id could start a second drag on a later move.
        pressed_.reset();
        auto* drag = new QDrag(this);
        drag->setMimeData(column_.dragData(id));
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

    void mouseReleaseEvent(QMouseEvent*) override { pressed_.reset(); }

    void contextMenuEvent(QContextMenuEvent* event) override {
        const StoredDocument* record = documentAt(event->pos());
        if (record == nullptr)
            return;
        QMenu* menu = column_.documentMenu(*record, this);
        menu->exec(event->globalPos());
        delete menu;
    }

private:
    // Gives null where no document tile lies under the point, and the callers test for that.
    const StoredDocument* documentAt(QPoint at) const {
        const auto* model = static_cast<const DocumentListModel*>(this->model());
        return model->document(indexAt(at).row());
    }

    DocumentListColumn& column_;
    // Set from a left press on a tile until the release or the start of the drag; empty means that
    // a move starts nothing.
    std::optional<Uuid> pressed_;
    QPoint pressPoint_;
};

} // namespace

// The order matters: the toolbar and the models come first, then the views with their delegates,
// then the connections, and refresh() last, because it touches all of them. The undo stack is
// passed as a function, so it is looked up when an action needs it.
DocumentListColumn::DocumentListColumn(LibraryModel& library,
                                       std::function<QUndoStack*()> undoStack, Hooks hooks,
                                       QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , undoStack_(std::move(undoStack))
    , hooks_(std::move(hooks)) {
    // Only hooks left empty get a default, so those the caller supplied stay in force. After this
    // block these four can be called without a check.
    if (!hooks_.chooseDestination)
        hooks_.chooseDestination = [this](const ExportFlows::SaveRequest& request) {
            return chooseSaveFile(this, {QStringLiteral("Export"), request.suggestedName,
                                         request.contentType, request.canCreateDirectories});
        };
    if (!hooks_.showError)
        hooks_.showError = alertError;
    if (!hooks_.sampleStatement)
        hooks_.sampleStatement = shippedSample;
    if (!hooks_.askName)
        hooks_.askName = askNameInDialog;
    setMinimumWidth(columnMinimum);
    setMaximumWidth(columnMaximum);
    // The column itself takes file drops; its list, grid and empty page refuse them, so the drag
    // event goes up to this widget.
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    buildToolbar(bar);
    layout->addWidget(bar);

    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);
    listModel_ = new DocumentListModel(
        library_, QSize(DocumentRowDelegate::thumbnailWidth, DocumentRowDelegate::thumbnailHeight),
        true, this);
    gridModel_ = new DocumentListModel(
        library_,
        QSize(DocumentTileDelegate::thumbnailWidth, DocumentTileDelegate::thumbnailHeight), false,
        this);
    list_ = new DocumentListView(*this, stack_);
    rowDelegate_ = new DocumentRowDelegate(library_, list_);
    list_->setModel(listModel_);
    list_->setItemDelegate(rowDelegate_);
    grid_ = new DocumentGridView(*this, stack_);
    tileDelegate_ = new DocumentTileDelegate(grid_);
    grid_->setModel(gridModel_);
    grid_->setItemDelegate(tileDelegate_);
    // Gives the grid a cell size before its first resize event. It has to follow the creation of
    // the tile delegate, which layOut() writes to.
    static_cast<DocumentGridView*>(grid_)->layOut();
    buildEmptyState();
    stack_->addWidget(list_);
    stack_->addWidget(grid_);
    stack_->addWidget(empty_);
    // The filter sees key presses before the views do, which lets the column give Return and
    // Delete its own meaning in both.
    list_->installEventFilter(this);
    grid_->installEventFilter(this);

    spinner_ = new QTimer(this);
    spinner_->setInterval(100);
    // Ten times a second the phase moves on and only the job rows are repainted. refresh() starts
    // and stops the timer, so it does not run while no job is visible.
    connect(spinner_, &QTimer::timeout, this, [this] {
        rowDelegate_->setSpinnerPhase(++spinnerPhase_);
        for (int row = 0; row < listModel_->count(); ++row)
            if (listModel_->kind(row) == DocumentListModel::Kind::job)
                list_->update(listModel_->index(row));
    });

    // The selection model is created by setModel(), so this must come after it; giving the list
    // another model later would replace the selection model and lose this connection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { listSelectionChanged(); });
    // The loop works because these signals share one pointer type; a signal with other parameters
    // needs a connection of its own.
    for (auto signal :
         {&LibraryModel::itemsChanged, &LibraryModel::jobsChanged, &LibraryModel::failuresChanged,
          &LibraryModel::scopeChanged, &LibraryModel::searchChanged, &LibraryModel::sortChanged,
          &LibraryModel::ascendingChanged, &LibraryModel::foldersChanged})
        connect(&library_, signal, this, [this] { refresh(); });
    // Settled checks change the rows shown only where the scope or the order
    // follows the status; elsewhere the rows of those documents are drawn again.
    connect(&library_, &LibraryModel::verdictsSettled, this, [this] {
        if (library_.scope().kind() == LibraryScope::Kind::needsReview ||
            library_.sort() == LibrarySort::status) {
            refresh();
        } else {
            list_->viewport()->update();
            grid_->viewport()->update();
        }
    });
    // Saved on change, so the settings do not depend on an orderly close.
    for (auto signal : {&LibraryModel::viewModeChanged, &LibraryModel::sortChanged,
                        &LibraryModel::ascendingChanged})
        connect(&library_, signal, this, [this] { library_.saveViewSettings(); });
    connect(&library_, &LibraryModel::viewModeChanged, this, [this] {
        // The renders of the view left behind are not wanted any more.
        listModel_->thumbnails().cancelAll();
        gridModel_->thumbnails().cancelAll();
        showViewMode();
    });
    connect(&library_, &LibraryModel::selectionChanged, this, [this] {
        syncListSelection();
        // The grid has no selection model change to react to, so it has to be told to repaint.
        grid_->viewport()->update();
    });
    connect(&library_, &LibraryModel::searchFocusRequestChanged, this, [this] {
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    connect(&library_, &LibraryModel::sortChanged, this, [this] { updateSortMenu(); });
    connect(&library_, &LibraryModel::ascendingChanged, this, [this] { updateSortMenu(); });
    refresh();
    showViewMode();
}

// The automatic disconnect comes only in the QObject base destructor, after this class's members
// are gone. A signal sent in between would run refresh() on destroyed members.
DocumentListColumn::~DocumentListColumn() {
    // The views go after this destructor; nothing the library says may reach this half.
    disconnect(&library_, nullptr, this, nullptr);
}

// Builds the title, the view buttons, the sort menu, the trash button and the search field.
// Choices made here go to the library, and the controls are set again from its signals.
void DocumentListColumn::buildToolbar(QWidget* bar) {
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    title_ = new QLabel(bar);
    title_->setFont(DesignTokens::font(DesignTokens::Font::sectionTitleFont));
    subtitle_ = new QLabel(bar);
    subtitle_->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    QPalette secondary = subtitle_->palette();
    // A label draws its text in the WindowText colour, so the paler placeholder colour is copied
    // into that role.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    subtitle_->setPalette(secondary);
    layout->addWidget(title_);
    layout->addWidget(subtitle_);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    listButton_ = new QToolButton(bar);
    listButton_->setIcon(Icons::icon("list.bullet"));
    listButton_->setToolTip(QStringLiteral("List"));
    listButton_->setAccessibleName(QStringLiteral("List"));
    gridButton_ = new QToolButton(bar);
    gridButton_->setIcon(Icons::icon("square.grid.2x2"));
    gridButton_->setToolTip(QStringLiteral("Thumbnails"));
    gridButton_->setAccessibleName(QStringLiteral("Thumbnails"));
    auto* views = new QButtonGroup(bar);
    // Being exclusive, the pair always keeps one button pressed: a click on the active view's
    // button does not release it.
    views->setExclusive(true);
    for (QToolButton* button : {listButton_, gridButton_}) {
        button->setCheckable(true);
        button->setAutoRaise(true);
        views->addButton(button);
        row->addWidget(button);
    }
    // Uses clicked, not toggled, so that showViewMode() can set the checked state without calling
    // back into the library.
    connect(listButton_, &QToolButton::clicked, this,
            [this] { library_.setViewMode(LibraryModel::ViewMode::list); });
    connect(gridButton_, &QToolButton::clicked, this,
            [this] { library_.setViewMode(LibraryModel::ViewMode::grid); });

    sortButton_ = new QToolButton(bar);
    sortButton_->setIcon(Icons::icon("arrow.up.arrow.down"));
    sortButton_->setText(QStringLiteral("Sort"));
    sortButton_->setAccessibleName(QStringLiteral("Sort"));
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    sortButton_->setAutoRaise(true);
    sortMenu_ = new QMenu(sortButton_);
    auto* sorts = new QActionGroup(sortMenu_);
    sortMenu_->addSection(QStringLiteral("Sort By"));
    // The label is the sort's raw text and the data its integer value, which updateSortMenu()
    // later compares with the library's sort.
    for (LibrarySort sort : allCases<LibrarySort>()) {
        QAction* action = sortMenu_->addAction(q(std::string(toRaw(sort))));
        action->setCheckable(true);
        action->setData(static_cast<int>(sort));
        sorts->addAction(action);
        connect(action, &QAction::triggered, this, [this, sort] { library_.setSort(sort); });
    }
    sortMenu_->addSection(QStringLiteral("Order"));
    auto* orders = new QActionGroup(sortMenu_);
    for (bool ascending : {true, false}) {
        QAction* action = sortMenu_->addAction(ascending ? QStringLiteral("Ascending")
                                                         : QStringLiteral("Descending"));
        action->setCheckable(true);
        // Negative tags keep the two order entries apart from the sort values in the same menu: -1
        // is ascending, -2 descending.
        action->setData(ascending ? -1 : -2);
        orders->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, ascending] { library_.setAscending(ascending); });
    }
    sortButton_->setMenu(sortMenu_);
    row->addWidget(sortButton_);

    emptyTrash_ = new QPushButton(QStringLiteral("Empty Trash"), bar);
    connect(emptyTrash_, &QPushButton::clicked, this, [this] { library_.confirmEmptyTrash(); });
    row->addWidget(emptyTrash_);
    row->addStretch(1);
    layout->addLayout(row);
    // The field has a row of its own, so that its prompt fits the narrowest column.
    search_ = new QLineEdit(bar);
    search_->setPlaceholderText(QStringLiteral("Search names and text"));
    search_->setClearButtonEnabled(true);
    search_->addAction(Icons::icon("magnifyingglass"), QLineEdit::LeadingPosition);
    // Set before the connection below, so that filling in the initial text is not sent back as a
    // new search.
    search_->setText(q(library_.search()));
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { library_.setSearch(text.toStdString()); });
    connect(&library_, &LibraryModel::searchChanged, this, [this] {
        // While the user types, the library already holds the same text, and setting it again
        // would move the cursor to the end and clear the field's undo history. Only a search
        // changed elsewhere gets written into the field.
        if (search_->text().toStdString() != library_.search())
            search_->setText(q(library_.search()));
    });
    layout->addWidget(search_);
    updateSortMenu();
}

// Sets the check marks from the library's state. setChecked() does not emit triggered, so this
// cannot loop back into setSort() or setAscending(). The section headings are not checkable and
// are skipped.
void DocumentListColumn::updateSortMenu() {
    for (QAction* action : sortMenu_->actions()) {
        if (!action->isCheckable())
            continue;
        const int tag = action->data().toInt();
        // With a descending order, tag -1 gives true == false, so it is unchecked, and tag -2
        // gives false == false, so it is checked.
        action->setChecked(tag >= 0 ? tag == static_cast<int>(library_.sort())
                                    : (tag == -1) == library_.ascending());
    }
    std::string sortTitle(toRaw(library_.sort()));
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a plain char may hold for bytes outside ASCII.
    std::transform(sortTitle.begin(), sortTitle.end(), sortTitle.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    sortButton_->setToolTip(q("Sort by " + sortTitle));
}

// Creates the page with blank texts; updateEmptyState() fills them in and decides which buttons
// show.
void DocumentListColumn::buildEmptyState() {
    empty_ = new QWidget(stack_);
    empty_->setAcceptDrops(false);
    // The words and their buttons are one centred group: the spare height
    // goes above and below it, not between them.
    auto* layout = new QVBoxLayout(empty_);
    layout->addStretch(1);
    emptyView_ = new EmptyStateView("", "", "", empty_);
    layout->addWidget(emptyView_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    importButton_ = new QPushButton(QStringLiteral("Import\u2026"), empty_);
    sampleButton_ = new QPushButton(QStringLiteral("Open Sample Statement"), empty_);
    buttons->addWidget(importButton_);
    buttons->addWidget(sampleButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(importButton_, &QPushButton::clicked, this, [this] { library_.setShowImporter(true); });
    connect(sampleButton_, &QPushButton::clicked, this, [this] {
        // The hook is asked again at the click, so nothing is imported if the sample is no longer
        // there.
        if (const auto sample = hooks_.sampleStatement())
            library_.importFiles({*sample}, std::nullopt);
    });
}

// Brings the whole column in line with the library. The ids are stored in display order, which
// clickTile() uses for ranges. Both models are reloaded, not just the visible one, so a switch of
// view needs no reload.
void DocumentListColumn::refresh() {
    const std::vector<const StoredDocument*> shown = library_.filteredItems();
    shownIDs_.clear();
    for (const StoredDocument* record : shown)
        shownIDs_.push_back(record->id);
    // A reset of the rows is no choice of the user's.
    syncing_ = true;
    listModel_->refresh(shown);
    gridModel_->refresh(shown);
    syncing_ = false;
    title_->setText(q(library_.scopeTitle()));
    const std::size_t count = shownIDs_.size();
    // A count of 0 gives no text, 1 gives "1 document" and 2 gives "2 documents".
    subtitle_->setText(count == 0 ? QString()
                                  : QStringLiteral("%1 document%2")
                                        .arg(count)
                                        .arg(count == 1 ? QString() : QStringLiteral("s")));
    emptyTrash_->setVisible(library_.scope() == LibraryScope::trash() && count > 0);
    // Resetting the rows loses the list's selection, so it is put back from the library, which
    // still has it.
    syncListSelection();
    updateEmptyState();
    if (library_.visibleJobs().empty())
        spinner_->stop();
    else if (!spinner_->isActive())
        spinner_->start();
    // Put off until control returns to the event loop, when the right page is showing and the rows
    // can be measured. With this column as context, the call is dropped if the column is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { updateRenders(); });
}

// The page counts as empty only when there are no documents, no jobs and no failures, so a running
// import already brings the list back. An active search takes precedence over the scope's own
// texts.
void DocumentListColumn::updateEmptyState() {
    const bool empty =
        shownIDs_.empty() && library_.visibleJobs().empty() && library_.visibleFailures().empty();
    if (empty) {
        if (!library_.search().empty()) {
            emptyView_->setContent("No Results for \u201C" + library_.search() + "\u201D",
                                   "magnifyingglass", "Check the spelling or try a new search.");
            importButton_->hide();
            sampleButton_->hide();
        } else {
            const EmptyContent content = emptyContent(library_.scope().kind());
            QString description = QString::fromUtf8(content.description);
            // Checked first because QString::arg() logs a warning when the text has no place
            // marker.
            if (description.contains(QStringLiteral("%1")))
                description =
                    description.arg(hooks_.importShortcut.toString(QKeySequence::NativeText));
            emptyView_->setContent(content.title, content.symbol, description.toStdString());
            const bool all = library_.scope() == LibraryScope::all();
            importButton_->setVisible(all);
            // Outside the scope of all documents the hook is not called at all, as the first
            // condition ends the test.
            sampleButton_->setVisible(all && hooks_.sampleStatement().has_value());
        }
    }
    showViewMode();
}

// Picks the page: the empty one wins over either view, yet the buttons go on showing the chosen
// mode.
void DocumentListColumn::showViewMode() {
    const bool grid = library_.viewMode() == LibraryModel::ViewMode::grid;
    listButton_->setChecked(!grid);
    gridButton_->setChecked(grid);
    const bool empty =
        shownIDs_.empty() && library_.visibleJobs().empty() && library_.visibleFailures().empty();
    QWidget* shown = empty ? empty_ : (grid ? static_cast<QWidget*>(grid_) : list_);
    if (stack_->currentWidget() != shown)
        stack_->setCurrentWidget(shown);
}

// Copies the library's selection into the list. Ids without a row are passed over and stay
// selected in the library; without the guard, the list's signal would write back only the visible
// ones. The flag is cleared, not restored to its former value, so this must not be called inside
// another guarded stretch; refresh() calls it after its own has ended.
void DocumentListColumn::syncListSelection() {
    syncing_ = true;
    QItemSelection selection;
    for (int row = 0; row < listModel_->count(); ++row) {
        const StoredDocument* record = listModel_->document(row);
        if (record != nullptr && library_.selection().contains(record->id))
            selection.select(listModel_->index(row), listModel_->index(row));
    }
    // Applied as one change that replaces the old selection, instead of one change per row.
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

// Takes the user's selection in the list over into the library. Rows without a document are left
// out, so selecting nothing but a job row clears the library's selection.
void DocumentListColumn::listSelectionChanged() {
    if (syncing_)
        return;
    std::unordered_set<Uuid> selection;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        if (const StoredDocument* record = listModel_->document(index.row()))
            selection.insert(record->id);
    library_.setSelection(std::move(selection));
}

// Tells the active view's model which rows are in sight. It walks through all rows and keeps the
// first and last that touch the viewport: if rows 4 to 9 do, it passes 4 and 9.
void DocumentListColumn::updateRenders() {
    const bool grid = library_.viewMode() == LibraryModel::ViewMode::grid;
    QListView* view = grid ? grid_ : list_;
    DocumentListModel* model = grid ? gridModel_ : listModel_;
    // These starting values form an empty range, the last before the first, and are passed on as
    // they are when no row is in sight.
    int first = -1;
    int last = -2;
    const QRect area = view->viewport()->rect();
    for (int row = 0; row < model->count(); ++row) {
        if (!view->visualRect(model->index(row)).intersects(area))
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    model->keepRendersOf(first, last);
}

// The grid's click rules: Control toggles one tile, Shift over an existing selection selects a
// range, and a plain click selects just the one. The first two return early, so a double click
// with them opens nothing.
void DocumentListColumn::clickTile(const Uuid& id, Qt::KeyboardModifiers modifiers,
                                   int clickCount) {
    std::unordered_set<Uuid> selection = library_.selection();
    if (modifiers & Qt::ControlModifier) {
        // erase() returns how many it removed; 0 means the tile was not selected, so it is added.
        if (!selection.erase(id))
            selection.insert(id);
        library_.setSelection(std::move(selection));
        return;
    }
    if ((modifiers & Qt::ShiftModifier) && !selection.empty()) {
        const Uuid anchor = *selection.begin();
        const auto position = [this](const Uuid& target) -> std::ptrdiff_t {
            const auto found = std::find(shownIDs_.begin(), shownIDs_.end(), target);
            return found == shownIDs_.end() ? -1 : found - shownIDs_.begin();
        };
        const std::ptrdiff_t from = position(anchor);
        const std::ptrdiff_t to = position(id);
        // If either end is not among the documents shown, there is no range to form and the
        // selection stays as it is.
        if (from < 0 || to < 0)
            return;
        std::unordered_set<Uuid> range;
        // Both ends are included and the direction does not matter: positions 4 and 1 select 1, 2,
        // 3 and 4.
        for (std::ptrdiff_t i = std::min(from, to); i <= std::max(from, to); ++i)
            range.insert(shownIDs_[static_cast<std::size_t>(i)]);
        library_.setSelection(std::move(range));
        return;
    }
    library_.setSelection({id});
    if (clickCount == 2)
        library_.markOpened(id);
}

// Opens only when exactly one document is selected. The result tells eventFilter() whether the key
// was used.
bool DocumentListColumn::openSelected() {
    if (library_.selection().size() != 1)
        return false;
    library_.markOpened(*library_.selection().begin());
    return true;
}

void DocumentListColumn::deleteSelection() {
    // In the Trash the key does nothing, so documents there are removed only by other means, such
    // as the Empty Trash button.
    if (library_.scope() == LibraryScope::trash())
        return;
    // A copy, so the set being passed does not change if the library alters its selection during
    // the move.
    const std::unordered_set<Uuid> selection = library_.selection();
    library_.moveToTrash(selection, undoStack());
}

// The caller owns the result; both views hand it to a QDrag, which takes it over. It carries text
// and no URLs, so the column's own drop handlers turn such a drag away.
QMimeData* DocumentListColumn::dragData(const Uuid& id) const {
    auto* payload = new QMimeData;
    payload->setText(q(library_.dragPayload(id)));
    return payload;
}

bool DocumentListColumn::dropFiles(const QMimeData& dropped) {
    if (!dropped.hasUrls())
        return false;
    // Only the URLs are passed on, so any text in the same drag cannot be taken for a library
    // drag.
    QMimeData files;
    files.setUrls(dropped.urls());
    const LibraryScope& scope = library_.scope();
    // The id is filled in only in a folder's scope; in any other scope the target keeps its
    // default.
    LibraryModel::FolderTarget target;
    if (scope.kind() == LibraryScope::Kind::folder)
        target.id = scope.folderID();
    return library_.performDrop(files, target, undoStack());
}

// Without acceptance here Qt sends the widget no move or drop events for this drag.
void DocumentListColumn::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DocumentListColumn::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// The drop is reported as accepted only if the library took the files, so the source learns of a
// refusal.
void DocumentListColumn::dropEvent(QDropEvent* event) {
    if (dropFiles(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Handles key presses for the list and the grid alike; anything else goes on to the base class.
bool DocumentListColumn::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == list_ || watched == grid_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (openSelected())
                return true;
            // With no document or several selected, Return is not used up: returning false lets
            // the view handle the key itself.
            key->ignore();
            return false;
        }
        if (key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Delete) {
            // The key counts as handled even when nothing was moved, as in the Trash, so the view
            // never sees it.
            deleteSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx
