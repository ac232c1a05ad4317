#include "app/shell/MainWindow.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/common/DemoSwitches.h"
#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/LibrarySidebar.h"
#include "app/model/LibraryModel.h"
#include "app/shell/LayaStatusView.h"
#include "app/shell/SaveAndCopy.h"
#include "app/shell/WindowUndo.h"
#include "app/shell/WorkspaceHost.h"
#include "app/widgets/EmptyStateView.h"
#include "platform/settings/Settings.h"

namespace vx {

namespace {

// Column widths: the sidebar 180–280 (210 at first), the list 240–420 (300).
constexpr int sidebarMinimum = 180;
constexpr int sidebarIdeal = 210;
constexpr int sidebarMaximum = 280;
constexpr int listMinimum = 240;
constexpr int listIdeal = 300;
constexpr int listMaximum = 420;

// The dashed outline over the detail column while files hover over it.
constexpr double overlayRadius = 14;
constexpr double overlayLineWidth = 3;
constexpr double overlayDash = 8;
constexpr double overlayInset = 8;

constexpr const char* noSelectionTitle = "No Document Selected";
constexpr const char* noSelectionDescription =
    "Choose a document in the list, or drag PDFs and scans onto the window.";
constexpr const char* severalDescription =
    "Drag them onto a folder, or use the context menu to move, export or delete them together.";

// Only one "Import problem" alert is up at a time, whichever window shows it.
bool problemShowing = false;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(DesignTokens::colour(DesignTokens::Colour::accentForeground, palette()));
        pen.setWidthF(overlayLineWidth);
        // Qt counts dashes in line widths.
        pen.setDashPattern({overlayDash / overlayLineWidth, overlayDash / overlayLineWidth});
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        // Stroked inside the inset rectangle's border.
        const double half = overlayLineWidth / 2;
        const QRectF outline = QRectF(rect()).adjusted(overlayInset + half, overlayInset + half,
                                                       -overlayInset - half, -overlayInset - half);
        painter.drawRoundedRect(outline, overlayRadius - half, overlayRadius - half);
    }
};

std::vector<std::filesystem::path> localFiles(const QMimeData& data) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

std::vector<std::filesystem::path> pickImports(QWidget* parent) {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        parent, QStringLiteral("Import"), QString(),
        QStringLiteral("PDFs and images (*.pdf *.PDF *.png *.jpg *.jpeg *.tif *.tiff *.heic "
                       "*.PNG *.JPG *.JPEG *.TIF *.TIFF *.HEIC)"));
    std::vector<std::filesystem::path> files;
    for (const QString& file : chosen)
        files.emplace_back(file.toStdString());
    return files;
}

void alertProblem(QWidget* parent, const std::string& message) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Import problem"), q(message),
                    QMessageBox::Ok, parent);
    box.setText(QStringLiteral("Import problem"));
    box.setInformativeText(q(message));
    box.exec();
}

// The ids of a document's tables in reading order.
std::vector<Uuid> tableIDsInReadingOrder(const Document& document) {
    std::vector<Uuid> ids;
    for (const Page& page : document.pages)
        for (const ExtractedTable& table : page.tables)
            ids.push_back(table.id);
    return ids;
}

// Where the table the workspace shows stands among its document's tables.
std::optional<std::size_t> shownTablePosition(const DocumentWorkspace& workspace) {
    const ExtractedTable* shown = workspace.shownTable();
    if (shown == nullptr)
        return std::nullopt;
    const std::vector<Uuid> ids = tableIDsInReadingOrder(workspace.item().document);
    const auto found = std::find(ids.begin(), ids.end(), shown->id);
    if (found == ids.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - ids.begin());
}

} // namespace

DetailPane::DetailPane(LibraryModel& library, QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , overlay_(new DropOverlay(this)) {
    setAcceptDrops(true);
}

void DetailPane::setDropTargeted(bool targeted) {
    dropTargeted_ = targeted;
    overlay_->setGeometry(rect());
    overlay_->setVisible(targeted);
    overlay_->raise();
}

void DetailPane::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void DetailPane::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTargeted(false);
}

void DetailPane::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    // Links to web pages or other machines' files name nothing to import.
    const auto files = localFiles(*event->mimeData());
    if (files.empty())
        library_.setLastError(std::string(LibraryModel::nothingToImport));
    else
        library_.importFiles(files);
    event->acceptProposedAction();
}

void DetailPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}

MainWindow::MainWindow(LibraryModel& library, Services services, QWidget* parent)
    : QMainWindow(parent)
    , library_(library)
    , services_(std::move(services))
    , undo_(std::make_unique<WindowUndo>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vellumark"));
    setMinimumSize(smallestWidth, smallestHeight);
    resize(defaultWidth, defaultHeight);
    if (!services_.chooseImports)
        services_.chooseImports = pickImports;
    if (!services_.showProblem)
        services_.showProblem = alertProblem;

    AppCommands::Hooks hooks = services_.commands;
    hooks.workspace = [this] { return workspace(); };
    hooks.undoStack = [this] { return undoStack(); };
    // A re-extraction may end after this window has closed.
    hooks.keepDocumentStep =
        [window = QPointer<MainWindow>(this)](const Uuid& id, std::unique_ptr<QUndoCommand> step) {
            if (!window.isNull())
                window->keepDocumentStep(id, std::move(step));
        };
    if (!hooks.closeWindow)
        hooks.closeWindow = [this] { close(); };
    if (!hooks.chooseDestination)
        hooks.chooseDestination = SaveAndCopy::saveDialog(this);
    if (!hooks.showError)
        hooks.showError = SaveAndCopy::alert(this);
    if (!hooks.copyToClipboard)
        hooks.copyToClipboard = SaveAndCopy::putOnClipboard;
    commands_ = std::make_unique<AppCommands>(library_, *menuBar(), std::move(hooks));
    connect(undo_.get(), &WindowUndo::stackReplaced, this, [this](QUndoStack* stack) {
        if (host_ != nullptr)
            host_->setUndoStack(stack);
        commands_->undoStackChanged();
    });

    buildToolbar();
    buildColumns();
    restoreLayout();

    connect(&library_, &LibraryModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(&library_, &LibraryModel::itemsChanged, this, [this] { updateDetail(); });
    connect(&library_, &LibraryModel::verdictsSettled, this, [this](const std::vector<Uuid>& ids) {
        const auto& selection = library_.selection();
        if (selection.size() == 1 &&
            std::find(ids.begin(), ids.end(), *selection.begin()) != ids.end())
            updateDetail();
    });
    // Steps whose documents left the library retire on their change of the
    // items, which may come after this window's.
    connect(
        &library_, &LibraryModel::itemsChanged, this, [this] { undo_->dropObsolete(); },
        Qt::QueuedConnection);
    connect(&library_, &LibraryModel::jobsChanged, this,
            [this] { cancel_->setVisible(!library_.jobs().empty()); });
    connect(&library_, &LibraryModel::showImporterChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { showImporterIfAsked(); }); });
    connect(&library_, &LibraryModel::lastErrorChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { showProblemIfAny(); }); });

    const auto& selection = library_.selection();
    if (selection.size() == 1)
        singleSelection_ = *selection.begin();
    updateDetail();
    QTimer::singleShot(0, this, [this] {
        showImporterIfAsked();
        showProblemIfAny();
    });
}

MainWindow::~MainWindow() {
    // The host retires its workspace's commands while the stack still exists.
    delete host_;
    host_ = nullptr;
    commands_.reset();
}

QUndoStack* MainWindow::undoStack() const {
    return undo_->stack();
}

DocumentWorkspace* MainWindow::workspace() const {
    return host_ != nullptr ? host_->workspace() : nullptr;
}

void MainWindow::keepDocumentStep(const Uuid& id, std::unique_ptr<QUndoCommand> step) {
    if (DocumentWorkspace* shown = workspace(); shown != nullptr && shown->item().id == id)
        shown->pushUndoStep(std::move(step));
}

void MainWindow::buildToolbar() {
    QToolBar* toolbar = addToolBar(QStringLiteral("Toolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    import_ = toolbar->addAction(Icons::icon("plus"), QStringLiteral("Import"));
    import_->setToolTip(
        QStringLiteral("Import PDFs and scans (%1)")
            .arg(commandShortcuts(Command::import).value(0).toString(QKeySequence::NativeText)));
    connect(import_, &QAction::triggered, this, [this] { library_.setShowImporter(true); });
    laya_ = new LayaStatusView(library_, services_.retryModel, toolbar);
    // A widget in a toolbar is shown and hidden through its action.
    QAction* layaItem = toolbar->addWidget(laya_);
    layaItem->setVisible(laya_->showsSomething());
    connect(&library_, &LibraryModel::layaChanged, layaItem,
            [this, layaItem] { layaItem->setVisible(laya_->showsSomething()); });
    cancel_ = toolbar->addAction(Icons::icon("xmark.circle"), QStringLiteral("Cancel"));
    cancel_->setToolTip(QStringLiteral("Stop extracting the queued files"));
    cancel_->setVisible(!library_.jobs().empty());
    connect(cancel_, &QAction::triggered, this, [this] { library_.stopQueue(); });
}

void MainWindow::buildColumns() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    sidebar_ = new LibrarySidebar(
        library_, [this] { return undoStack(); }, commandShortcuts(Command::newFolder).value(0),
        splitter_);
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    DocumentListColumn::Hooks listHooks;
    listHooks.chooseDestination = SaveAndCopy::saveDialog(this);
    listHooks.showError = [this](QWidget*, const std::string& message) {
        SaveAndCopy::alert(this)(message);
    };
    listHooks.sampleStatement = services_.commands.sampleStatement;
    listHooks.importShortcut = commandShortcuts(Command::import).value(0);
    list_ = new DocumentListColumn(
        library_, [this] { return undoStack(); }, std::move(listHooks), splitter_);
    list_->setMinimumWidth(listMinimum);
    list_->setMaximumWidth(listMaximum);
    detail_ = new DetailPane(library_, splitter_);
    auto* layout = new QVBoxLayout(detail_);
    layout->setContentsMargins(0, 0, 0, 0);
    detailStack_ = new QStackedWidget(detail_);
    layout->addWidget(detailStack_);
    placeholder_ = new EmptyStateView(noSelectionTitle, "tablecells", noSelectionDescription);
    detailStack_->addWidget(placeholder_);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(list_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(2, 1);
    splitter_->setCollapsible(2, false);
    splitter_->setSizes({sidebarIdeal, listIdeal, defaultWidth - sidebarIdeal - listIdeal});
    setCentralWidget(splitter_);
}

void MainWindow::selectionChanged() {
    const auto& selection = library_.selection();
    const std::optional<Uuid> single =
        selection.size() == 1 ? std::optional<Uuid>(*selection.begin()) : std::nullopt;
    if (single != singleSelection_) {
        singleSelection_ = single;
        if (single)
            library_.markOpened(*single);
    }
    updateDetail();
}

void MainWindow::leaveDocument() {
    if (host_ == nullptr)
        return;
    detailStack_->removeWidget(host_);
    delete host_;
    host_ = nullptr;
    // The document's view named the window; without one it is the program's again.
    setWindowTitle(QStringLiteral("Vellumark"));
    // The user may leave in the middle of a step, or just before one is pushed
    // on the stack the caller holds (moving the shown document to the Trash):
    // the workspace's steps, retired and never run again, go once that is over.
    QMetaObject::invokeMethod(undo_.get(), &WindowUndo::dropObsolete, Qt::QueuedConnection);
    commands_->workspaceChanged();
}

void MainWindow::updateDetail() {
    const auto& selection = library_.selection();
    // The library's own record: a change of the library copies no document.
    const StoredDocument* record =
        selection.size() == 1 ? library_.findItem(*selection.begin()) : nullptr;
    if (record != nullptr) {
        const std::string key = WorkspaceHost::identityKey(*record);
        if (host_ != nullptr && host_->key() == key) {
            host_->setItem(*record);
            return;
        }
        // A new reading of the document shown (re-extracted, or that undone)
        // keeps the user on the table at the same place, where there still is one.
        // Its earlier edits stay in the history: their steps move to the new
        // reading's workspace, so that undoing the new reading and then them
        // walks back to the start.
        const Uuid id = record->id;
        std::optional<std::size_t> keptTable;
        std::shared_ptr<DocumentWorkspace> previous;
        if (host_ != nullptr && host_->item().id == id && host_->workspace() != nullptr) {
            keptTable = shownTablePosition(*host_->workspace());
            previous = host_->keepWorkspace();
        }
        const auto retirePrevious = [&] {
            if (!previous)
                return;
            previous->retireUndoSteps();
            previous.reset();
            undo_->dropObsolete();
        };
        // Closing the document shown may store its last edits: the record is
        // looked up again after.
        leaveDocument();
        record = library_.findItem(id);
        if (record == nullptr) {
            retirePrevious();
            return updateDetail();
        }
        host_ = new WorkspaceHost(library_, *record, undoStack(), services_.makeWorkspace,
                                  services_.makeView);
        if (previous && host_->workspace() != nullptr)
            previous->handOverUndoSteps(*host_->workspace());
        retirePrevious();
        detailStack_->addWidget(host_);
        detailStack_->setCurrentWidget(host_);
        if (DocumentWorkspace* ws = host_->workspace(); ws != nullptr && keptTable) {
            const std::vector<Uuid> tables = tableIDsInReadingOrder(ws->item().document);
            if (*keptTable > 0 && *keptTable < tables.size())
                ws->selectCell(tables[*keptTable], std::nullopt);
        }
        commands_->workspaceChanged();
        return;
    }
    leaveDocument();
    if (selection.size() < 2)
        placeholder_->setContent(noSelectionTitle, "tablecells", noSelectionDescription);
    else
        placeholder_->setContent(std::to_string(selection.size()) + " Documents Selected",
                                 "doc.on.doc", severalDescription);
    detailStack_->setCurrentWidget(placeholder_);
}

void MainWindow::showImporterIfAsked() {
    // The window the user works in opens the picker; with none active, the
    // first window to get here. The flag is reset first, so no other window
    // opens a second picker while this one is up.
    QWidget* active = QApplication::activeWindow();
    if (!library_.showImporter() || !isVisible() || (active != nullptr && active != this))
        return;
    library_.setShowImporter(false);
    const auto files = services_.chooseImports(this);
    if (!files.empty())
        library_.importFiles(files);
}

void MainWindow::showProblemIfAny() {
    if (problemShowing)
        return;
    // The library outlives its windows; this one may close while its alert is up.
    LibraryModel& library = library_;
    const QPointer<MainWindow> self(this);
    // A message that arrives while the alert is up waits for it to close: OK
    // clears only the message it showed, and the newer one is shown next.
    while (const std::optional<std::string> message = library.lastError()) {
        problemShowing = true;
        services_.showProblem(this, *message);
        problemShowing = false;
        if (library.lastError() == message)
            library.setLastError(std::nullopt);
        if (self.isNull())
            return;
    }
}

namespace {

constexpr std::string_view geometryKey = "windowGeometry";
constexpr std::string_view columnsKey = "windowColumns";

// A stored state of Qt's making, kept as Base64 text.
std::optional<QByteArray> storedState(const Settings& settings, std::string_view key) {
    const auto text = settings.stringValue(key);
    if (!text)
        return std::nullopt;
    return QByteArray::fromBase64(QByteArray::fromStdString(*text));
}

void storeState(Settings& settings, std::string_view key, const QByteArray& state) {
    settings.setString(key, state.toBase64().toStdString());
}

} // namespace

void MainWindow::restoreLayout() {
    const Settings& settings = library_.settings();
    if (const auto geometry = storedState(settings, geometryKey);
        geometry && restoreGeometry(*geometry))
        keepOnScreen();
    if (const auto columns = storedState(settings, columnsKey))
        splitter_->restoreState(*columns);
}

void MainWindow::keepOnScreen() {
    // Where no window manager draws a frame, the restored place leaves room
    // for a title bar that is not there, and the window's foot would leave
    // the screen: a window that fits its screen is moved onto it.
    const QScreen* shown = screen();
    if (shown == nullptr)
        return;
    const QRect room = shown->availableGeometry();
    const QRect placed = geometry();
    if (room.contains(placed) || placed.width() > room.width() || placed.height() > room.height())
        return;
    move(std::clamp(placed.left(), room.left(), room.right() - placed.width() + 1),
         std::clamp(placed.top(), room.top(), room.bottom() - placed.height() + 1));
}

void MainWindow::storeLayout() {
    storeState(library_.settings(), geometryKey, saveGeometry());
    storeState(library_.settings(), columnsKey, splitter_->saveState());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    storeLayout();
    QMainWindow::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const auto columns = demoColumnVisibility(library_.settings())) {
        const QList<int> sizes = splitter_->sizes();
        const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
        switch (*columns) {
        case DemoColumnVisibility::all:
            break;
        case DemoColumnVisibility::doubleColumn:
            sidebar_->hide();
            splitter_->setSizes({0, listIdeal, total - listIdeal});
            break;
        case DemoColumnVisibility::detailOnly:
            sidebar_->hide();
            list_->hide();
            break;
        }
    }
}

} // namespace vx
