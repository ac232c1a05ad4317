/*
 * Builds a window's menus once and then keeps their items in step with the library, the open
 * workspace, the undo stack and the focused widget. A chosen item runs a small handler that asks
 * the hooks for the workspace or stack at that moment, so the menus never have to be rebuilt when
 * another document opens. Signals from those sources and a menu about to open lead to refresh,
 * which reads everything again and sets the items from it. The actions must exist before the first
 * refresh, because it looks them up and uses them without a null check. Exports gather their
 * documents or tables first and then run inside SaveAndCopy::runExport.
 */
#include "app/shell/AppCommands.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QUndoStack>
#include <QWidget>

#include "app/model/LibraryModel.h"
#include "core/Document.h"
#include "library/LibraryQuery.h"

namespace vx {

namespace {

// The submenu loop counts from zero, so the choices offered are 0, 1, 2 and 3 header rows.
constexpr int headerRowChoices = 4;

// Reads the bytes as UTF-8 and passes the length along, so the view needs no terminating null.
QString q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The widget that takes the pasteboard commands for the focused one: a spin
// box or an editable combo box edits in a line edit of its own.
QWidget* editingWidget(QWidget* focus) {
    // A spin box's own accessor for its line edit is protected, so the field is looked up among
    // its children. The result is null when there is none, which pasteboardAbilities accepts.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus))
        return spin->findChild<QLineEdit*>();
    // A combo box that is not editable has no line edit, so it falls through and is judged as a
    // plain widget.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo != nullptr && combo->isEditable())
        return combo->lineEdit();
    // With no focused widget both casts give null and the null is passed on.
    return focus;
}

// Everything starts as false, so a default value means that the widget takes none of the four
// commands. The initializers below rely on this order of the fields.
struct PasteboardAbilities {
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool selectAll = false;
};

// A template because QTextEdit and QPlainTextEdit share no base class with these members. A
// read-only area with some text selected gives cut false, copy true, paste false and select all
// true.
template <typename TextArea> PasteboardAbilities textAreaAbilities(const TextArea& area) {
    const bool selected = area.textCursor().hasSelection();
    const bool editable = !area.isReadOnly();
    return {selected && editable, selected, editable, !area.document()->isEmpty()};
}

// What the widget answers of Cut, Copy, Paste and Select All: a text field or
// area as its text, selection and read-only state allow (a password field
// gives nothing away); another widget the commands it has as slots (a list
// selects all); a widget without them, such as the tables grid, none.
PasteboardAbilities pasteboardAbilities(QWidget* widget) {
    // Answering nothing for null also keeps sendToFocus from calling a slot on a null target.
    if (widget == nullptr)
        return {};
    if (const auto* line = qobject_cast<QLineEdit*>(widget)) {
        // In any echo mode but Normal a selection counts as none, so both Cut and Copy are off
        // while Paste still works.
        const bool selected = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        const bool editable = !line->isReadOnly();
        // Paste depends on the field alone and not on what the clipboard holds.
        return {selected && editable, selected, editable, !line->text().isEmpty()};
    }
    if (const auto* text = qobject_cast<QTextEdit*>(widget))
        return textAreaAbilities(*text);
    if (const auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return textAreaAbilities(*plain);
    // The lookup by signature also finds inherited methods and gives -1 for one the class does not
    // have. A list view, for example, has selectAll() from QAbstractItemView but no cut(), copy()
    // or paste().
    const QMetaObject* meta = widget->metaObject();
    const auto answers = [meta](const char* signature) {
        return meta->indexOfMethod(signature) >= 0;
    };
    return {answers("cut()"), answers("copy()"), answers("paste()"), answers("selectAll()")};
}

// A command outside the four pasteboard ones is answered with false.
bool answers(const PasteboardAbilities& abilities, Command command) {
    switch (command) {
    case Command::cut:
        return abilities.cut;
    case Command::copy:
        return abilities.copy;
    case Command::paste:
        return abilities.paste;
    case Command::selectAll:
        return abilities.selectAll;
    default:
        return false;
    }
}

// Sends a pasteboard command to the focused widget when it answers it now.
void sendToFocus(Command command, const char* slot) {
    // The focus and the abilities are read again at the moment of the command, so a state set by
    // an earlier refresh does not decide what is sent. The slot is named without parentheses here,
    // while the ability check uses the full signature.
    QWidget* target = editingWidget(QApplication::focusWidget());
    if (answers(pasteboardAbilities(target), command))
        QMetaObject::invokeMethod(target, slot);
}

constexpr Command pasteboardCommands[] = {Command::cut, Command::copy, Command::paste,
                                          Command::selectAll};

// The document's tables in reading order, without copies.
std::vector<const ExtractedTable*> documentTables(const Document& document) {
    // The pointers lead into the document's own vectors. They hold only while the document lives
    // and its pages and tables are not added to or removed, so never pass a temporary or keep the
    // result.
    std::vector<const ExtractedTable*> tables;
    for (const Page& page : document.pages)
        for (const ExtractedTable& table : page.tables)
            tables.push_back(&table);
    return tables;
}

// Counts from one for display: the table at index 2 is number 3. An id that is not in the list
// gives 1.
int positionOf(const std::vector<const ExtractedTable*>& tables, const Uuid& id) {
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (tables[i]->id == id)
            return static_cast<int>(i) + 1;
    return 1;
}

} // namespace

// The order matters. addMenus creates the actions that every refresh uses, and libraryItemsChanged
// works out the export flag before the first refresh reads it. The library is held by reference
// and has to outlive this object.
AppCommands::AppCommands(LibraryModel& library, QMenuBar& menuBar, Hooks hooks, QObject* parent)
    : QObject(parent)
    , library_(library)
    , hooks_(std::move(hooks)) {
    addMenus(menuBar);
    connect(&library_, &LibraryModel::selectionChanged, this, [this] { refresh(); });
    // The export flag is worked out before the refresh, which would otherwise enable Export All
    // from the old items.
    connect(&library_, &LibraryModel::itemsChanged, this, [this] {
        libraryItemsChanged();
        refresh();
    });
    libraryItemsChanged();
    // A disabled item's key does nothing, so the pasteboard items follow the focus.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, [this] { refreshPasteboard(); });
    // Both calls end in a refresh, so the items have their right state before a menu is first
    // opened.
    workspaceChanged();
    undoStackChanged();
}

// Creates the item, wires it and files it under its command, which is how refresh and the check
// mark handlers find it later. A command added twice would leave only the later item reachable
// through action.
QAction* AppCommands::add(QMenu* menu, Command command, const QString& title,
                          std::function<void()> action, bool checkable) {
    auto* item = menu->addAction(title);
    item->setShortcuts(commandShortcuts(command));
    item->setCheckable(checkable);
    // The wrapper drops the checked flag that triggered carries. Handlers of checkable items read
    // the state from the action instead.
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    actions_[command] = item;
    return item;
}

// Gives null for a command that was never added. refresh does not test for that, so a command it
// sets must have been added in addMenus.
QAction* AppCommands::action(Command command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

// Compares the whole title and also finds the two submenus, which are in the list as well.
QMenu* AppCommands::menu(const QString& title) const {
    for (QMenu* candidate : menus_)
        if (candidate->title() == title)
            return candidate;
    return nullptr;
}

void AppCommands::addMenus(QMenuBar& menuBar) {
    // Asks the hook at each use, so an item acts on the workspace open when it is chosen and not
    // on the one open when the menus were built.
    const auto workspace = [this] { return hooks_.workspace ? hooks_.workspace() : nullptr; };
    // Wraps an action so that it does nothing while no workspace is open. The inner lambda
    // captures by value because it outlives this function.
    const auto withWorkspace = [workspace](std::function<void(DocumentWorkspace&)> act) {
        return [workspace, act = std::move(act)] {
            if (DocumentWorkspace* ws = workspace())
                act(*ws);
        };
    };
    // Stores a copy of the hook in the item, and an empty hook makes the item do nothing. A hook
    // put into hooks_ after the menus are built would not reach these items.
    const auto call = [](const std::function<void()>& hook) {
        return [hook] {
            if (hook)
                hook();
        };
    };

    QMenu* file = menuBar.addMenu(QStringLiteral("File"));
    add(file, Command::newWindow, QStringLiteral("New Window"), call(hooks_.newWindow));
    add(file, Command::newFolder, QStringLiteral("New Folder"),
        [this] { library_.createFolder(std::nullopt); });
    file->addSeparator();
    add(file, Command::import, QStringLiteral("Import…"),
        [this] { library_.setShowImporter(true); });
    add(file, Command::openSampleStatement, QStringLiteral("Open Sample Statement"), [this] {
        // The hook is asked again here, and when it gives no path nothing is imported.
        if (const auto sample = hooks_.sampleStatement ? hooks_.sampleStatement() : std::nullopt)
            library_.importFiles({*sample});
    });
    add(file, Command::reextract, QStringLiteral("Re-extract Document"), [this] {
        // Besides limiting the command to a single document, this keeps the next line from reading
        // the first element of an empty selection.
        if (library_.selection().size() != 1)
            return;
        const Uuid id = *library_.selection().begin();
        // Cells the user typed are replaced only when the user says so.
        if (const auto question = library_.reextractQuestion(id)) {
            // The question comes up only when the library has one for this document, and answering
            // no leaves before anything is read again.
            const auto confirm =
                hooks_.confirmReextract ? hooks_.confirmReextract : SaveAndCopy::ask;
            if (!confirm(*question))
                return;
        }
        library_.reextract(id, hooks_.keepDocumentStep);
    });
    file->addSeparator();
    add(file, Command::exportExcel, QStringLiteral("Export as Excel…"),
        [this] { exportFocused(ExportFormat::xlsx); });
    // Stays empty here; refresh fills it through rebuildExportAs, since its entries depend on the
    // tables of the open document.
    exportAs_ = file->addMenu(QStringLiteral("Export As"));
    add(file, Command::exportAll, QStringLiteral("Export All…"), [this] { exportAll(); });
    file->addSeparator();
    add(file, Command::closeWindow, QStringLiteral("Close"), call(hooks_.closeWindow));
    add(file, Command::quit, QStringLiteral("Quit"), call(hooks_.quit));

    QMenu* edit = menuBar.addMenu(QStringLiteral("Edit"));
    add(edit, Command::undo, QStringLiteral("Undo"), [this] {
        if (QUndoStack* stack = hooks_.undoStack ? hooks_.undoStack() : nullptr)
            stack->undo();
    });
    add(edit, Command::redo, QStringLiteral("Redo"), [this] {
        if (QUndoStack* stack = hooks_.undoStack ? hooks_.undoStack() : nullptr)
            stack->redo();
    });
    edit->addSeparator();
    add(edit, Command::cut, QStringLiteral("Cut"), [] { sendToFocus(Command::cut, "cut"); });
    add(edit, Command::copy, QStringLiteral("Copy"), [] { sendToFocus(Command::copy, "copy"); });
    add(edit, Command::paste, QStringLiteral("Paste"),
        [] { sendToFocus(Command::paste, "paste"); });
    add(edit, Command::selectAll, QStringLiteral("Select All"),
        [] { sendToFocus(Command::selectAll, "selectAll"); });
    add(edit, Command::copyTable, QStringLiteral("Copy Table"), [this] { copyTable(); });
    add(edit, Command::editCell, QStringLiteral("Edit Cell"),
        withWorkspace([](DocumentWorkspace& ws) { ws.beginEditing(std::nullopt); }));
    edit->addSeparator();
    // The request is a counter, so asking again still makes a new value: a second find goes from 1
    // to 2, where a flag would already be set.
    add(edit, Command::findInLibrary, QStringLiteral("Find in Library"),
        [this] { library_.setSearchFocusRequest(library_.searchFocusRequest() + 1); });
    edit->addSeparator();
    add(edit, Command::settings, QStringLiteral("Settings…"), call(hooks_.openSettings));

    QMenu* view = menuBar.addMenu(QStringLiteral("View"));
    // Makes the handler for one tab. It leaves the workspace alone when that tab is already
    // showing.
    const auto tab = [withWorkspace](PanelTab wanted) {
        return withWorkspace([wanted](DocumentWorkspace& ws) {
            if (ws.panelTab() != wanted)
                ws.setPanelTab(wanted);
        });
    };
    add(view, Command::tabTables, QStringLiteral("Tables"), tab(PanelTab::tables));
    add(view, Command::tabText, QStringLiteral("Text"), tab(PanelTab::text));
    add(view, Command::tabStatement, QStringLiteral("Statement"), tab(PanelTab::statement));
    view->addSeparator();
    add(view, Command::showThumbnails, QStringLiteral("Show Page Thumbnails"),
        withWorkspace([this](DocumentWorkspace& ws) {
            // Qt flips a checkable item before it sends triggered, so isChecked is already the
            // state the user wants: choosing the checked item reads false here and hides the
            // thumbnails. The action is looked up when the handler runs because it does not exist
            // yet while the handler is being made.
            ws.setShowThumbnails(action(Command::showThumbnails)->isChecked());
        }),
        true);
    add(view, Command::showAllTables, QStringLiteral("Show All Tables"),
        withWorkspace([this](DocumentWorkspace& ws) {
            ws.setShowAllTables(action(Command::showAllTables)->isChecked());
        }),
        true);
    // The doubled ampersand shows as a single one; a lone one would mark a keyboard mnemonic.
    add(view, Command::showFurniture, QStringLiteral("Show Headers && Footers in Text"),
        withWorkspace([this](DocumentWorkspace& ws) {
            ws.setShowFurniture(action(Command::showFurniture)->isChecked());
            ws.refreshHighlights();
        }),
        true);
    view->addSeparator();
    add(view, Command::zoomIn, QStringLiteral("Zoom In"),
        withWorkspace([](DocumentWorkspace& ws) { ws.zoomIn(); }));
    add(view, Command::zoomOut, QStringLiteral("Zoom Out"),
        withWorkspace([](DocumentWorkspace& ws) { ws.zoomOut(); }));
    add(view, Command::actualSize, QStringLiteral("Actual Size"),
        withWorkspace([](DocumentWorkspace& ws) { ws.actualSize(); }));
    add(view, Command::fitWidth, QStringLiteral("Fit Width"),
        withWorkspace([](DocumentWorkspace& ws) { ws.fitWidth(); }));
    view->addSeparator();

    QMenu* table = menuBar.addMenu(QStringLiteral("Table"));
    add(table, Command::nextIssue, QStringLiteral("Next Issue"),
        withWorkspace([](DocumentWorkspace& ws) { ws.selectNextIssue(true); }));
    add(table, Command::previousIssue, QStringLiteral("Previous Issue"),
        withWorkspace([](DocumentWorkspace& ws) { ws.selectNextIssue(false); }));
    add(table, Command::showLowConfidence, QStringLiteral("Show Low-Confidence Cells"),
        withWorkspace([this](DocumentWorkspace& ws) {
            // Unchecking clears the filter altogether instead of returning to an earlier one.
            ws.setIssueFilter(action(Command::showLowConfidence)->isChecked()
                                  ? std::optional<CellState>(CellState::lowConfidence)
                                  : std::nullopt);
        }),
        true);
    add(table, Command::showCellOnPage, QStringLiteral("Show Cell on Page"),
        withWorkspace([](DocumentWorkspace& ws) {
            // Hands the selected cell back to selectCell together with its own table; without a
            // selection nothing happens.
            if (const auto cell = ws.selectedCell())
                ws.selectCell(cell->table, cell);
        }));
    table->addSeparator();
    add(table, Command::nextTable, QStringLiteral("Next Table"),
        withWorkspace([](DocumentWorkspace& ws) { ws.stepTable(1); }));
    add(table, Command::previousTable, QStringLiteral("Previous Table"),
        withWorkspace([](DocumentWorkspace& ws) { ws.stepTable(-1); }));
    add(table, Command::nextPage, QStringLiteral("Next Page"),
        withWorkspace([](DocumentWorkspace& ws) { ws.stepPage(1); }));
    add(table, Command::previousPage, QStringLiteral("Previous Page"),
        withWorkspace([](DocumentWorkspace& ws) { ws.stepPage(-1); }));
    table->addSeparator();
    add(table, Command::review, QStringLiteral("Review Grid"),
        withWorkspace([](DocumentWorkspace& ws) {
            // One item both starts and ends a review. Testing for a running review first matches
            // the title refresh gives it, Finish Review or Review Grid.
            if (ws.isReviewing())
                ws.finishReview();
            else if (const auto current = ws.currentTable())
                ws.beginReview(*current);
        }));
    add(table, Command::rereadEmptyCells, QStringLiteral("Re-read Empty Cells"),
        withWorkspace([](DocumentWorkspace& ws) { ws.rereadEmptyCells(); }));
    add(table, Command::revertReview, QStringLiteral("Revert Review"),
        withWorkspace([](DocumentWorkspace& ws) { ws.revertReview(); }));
    headerRows_ = table->addMenu(QStringLiteral("Header Rows"));
    // Each choice captures its own count by value. These actions are not filed under a command, so
    // refresh reaches them through the submenu.
    for (int count = 0; count < headerRowChoices; ++count)
        connect(headerRows_->addAction(QString::number(count)), &QAction::triggered, this,
                withWorkspace([count](DocumentWorkspace& ws) { ws.setHeaderRows(count); }));

    QMenu* help = menuBar.addMenu(QStringLiteral("Help"));
    add(help, Command::acknowledgements, QStringLiteral("Acknowledgements"),
        call(hooks_.openAcknowledgements));
    add(help, Command::keyboardShortcuts, QStringLiteral("Keyboard Shortcuts"),
        call(hooks_.openShortcuts));

    // The submenus are listed too, so that opening one refreshes it and menu can find it by title.
    // The list is filled last, once all of them exist.
    menus_ = {file, edit, view, table, help, exportAs_, headerRows_};
    for (QMenu* menu : menus_)
        connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
}

// Drops the old workspace's signal first, or its changes would go on causing refreshes. The hook
// must already return the new workspace when this is called. Disconnecting an empty or ended
// connection does nothing.
void AppCommands::workspaceChanged() {
    disconnect(workspaceConnection_);
    if (DocumentWorkspace* ws = hooks_.workspace ? hooks_.workspace() : nullptr)
        workspaceConnection_ =
            connect(ws, &DocumentWorkspace::changed, this, [this] { refresh(); });
    refresh();
}

// Follows the stack the hook returns now, so call it after the switch. One undo can send several
// of these signals, and each one runs its own refresh.
void AppCommands::undoStackChanged() {
    for (const auto& connection : undoConnections_)
        disconnect(connection);
    undoConnections_.clear();
    if (QUndoStack* stack = hooks_.undoStack ? hooks_.undoStack() : nullptr) {
        undoConnections_.push_back(
            connect(stack, &QUndoStack::indexChanged, this, [this] { refresh(); }));
        undoConnections_.push_back(
            connect(stack, &QUndoStack::undoTextChanged, this, [this] { refresh(); }));
        undoConnections_.push_back(
            connect(stack, &QUndoStack::redoTextChanged, this, [this] { refresh(); }));
    }
    refresh();
}

// Scans the items once per change of the library and stops at the first exportable one; an empty
// library gives false.
void AppCommands::libraryItemsChanged() {
    const auto& items = library_.items();
    anyExportable_ = std::any_of(items.begin(), items.end(), LibraryQuery::isExportable);
}

// A call that arrives while a refresh is running is dropped, not run later. The flag is reset only
// on the last line, so a return added in between would block every later refresh.
void AppCommands::refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;
    // Asked once, so that all the items below are judged by the same workspace.
    DocumentWorkspace* ws = hooks_.workspace ? hooks_.workspace() : nullptr;
    const bool hasWS = ws != nullptr;
    const auto set = [this](Command command, bool enabled) {
        action(command)->setEnabled(enabled);
    };

    // Library commands.
    const auto sample = hooks_.sampleStatement ? hooks_.sampleStatement() : std::nullopt;
    // Without a sample the item is hidden, not just disabled.
    action(Command::openSampleStatement)->setVisible(sample.has_value());
    set(Command::reextract, library_.selection().size() == 1);
    set(Command::exportAll, anyExportable_);

    // Undo and redo with the stack's texts.
    QUndoStack* stack = hooks_.undoStack ? hooks_.undoStack() : nullptr;
    // Joins the verb and the step's text: Undo and Typing give Undo Typing. With no stack or
    // nothing to undo the text is empty and the verb stands alone, without a trailing space.
    const auto titled = [](const QString& verb, const QString& text) {
        return text.isEmpty() ? verb : verb + QLatin1Char(' ') + text;
    };
    action(Command::undo)
        ->setText(titled(QStringLiteral("Undo"), stack ? stack->undoText() : QString()));
    action(Command::redo)
        ->setText(titled(QStringLiteral("Redo"), stack ? stack->redoText() : QString()));
    set(Command::undo, stack != nullptr && stack->canUndo());
    set(Command::redo, stack != nullptr && stack->canRedo());
    // Selecting text does not move the focus, so the focus signal alone would leave Cut and Copy
    // out of date. Running this before a menu opens catches the new selection.
    refreshPasteboard();

    // Document commands.
    // Pointers into the document: a change of the selection copies no table.
    const std::vector<const ExtractedTable*> tables =
        hasWS ? documentTables(ws->item().document) : std::vector<const ExtractedTable*>{};
    // Null both without a workspace and when no table is shown. Where it is not null, the
    // workspace is not null either, which the Review Grid condition below relies on.
    const ExtractedTable* current = hasWS ? ws->shownTable() : nullptr;
    const bool selected = hasWS && ws->selectedCell().has_value();
    const bool reviewing = hasWS && ws->isReviewing();
    set(Command::exportExcel, hasWS && !tables.empty());
    // The action that stands for the submenu in the File menu is disabled, so the submenu cannot
    // be opened without a table to export.
    exportAs_->menuAction()->setEnabled(hasWS && !tables.empty());
    set(Command::copyTable, current != nullptr);
    set(Command::editCell, selected);
    // These need nothing but an open workspace.
    for (Command command :
         {Command::tabTables, Command::tabText, Command::showThumbnails, Command::showAllTables,
          Command::showFurniture, Command::zoomIn, Command::zoomOut, Command::actualSize,
          Command::fitWidth, Command::nextIssue, Command::previousIssue, Command::showLowConfidence,
          Command::nextPage, Command::previousPage})
        set(command, hasWS);
    set(Command::tabStatement,
        hasWS && !ws->statementAnalysis(std::nullopt).summary.transactions.empty());
    // setChecked sends toggled but not triggered, so setting the marks does not run the handlers
    // that write to the workspace. With no workspace, thumbnails and headers and footers show as
    // checked and the other two marks as unchecked.
    action(Command::showThumbnails)->setChecked(hasWS ? ws->showThumbnails() : true);
    action(Command::showAllTables)->setChecked(hasWS && ws->showAllTables());
    action(Command::showFurniture)->setChecked(hasWS ? ws->showFurniture() : true);
    // No filter, or a filter on another cell state, compares unequal and leaves the mark off.
    action(Command::showLowConfidence)
        ->setChecked(hasWS && ws->issueFilter() == std::optional(CellState::lowConfidence));
    set(Command::showCellOnPage, selected);
    set(Command::nextTable, hasWS && tables.size() >= 2);
    set(Command::previousTable, hasWS && tables.size() >= 2);
    // During a review the item stays enabled so that the review can be finished. Otherwise it
    // needs a shown table that lies on exactly one page and for which the workspace has grid
    // edges; a table running over two pages cannot be reviewed.
    action(Command::review)
        ->setText(reviewing ? QStringLiteral("Finish Review") : QStringLiteral("Review Grid"));
    set(Command::review,
        reviewing || (current && current->pages.size() == 1 && ws->hasGridEdges(*current)));
    set(Command::rereadEmptyCells, reviewing);
    set(Command::revertReview, reviewing);
    // The choices are disabled along with the submenu's own entry, since they are separate actions
    // that could still be triggered.
    headerRows_->menuAction()->setEnabled(current != nullptr);
    for (QAction* choice : headerRows_->actions())
        choice->setEnabled(current != nullptr);
    rebuildExportAs(ws);
    refreshing_ = false;
}

// Sets all four items each time, so moving from a text field to nothing turns off what the field
// had enabled.
void AppCommands::refreshPasteboard() {
    const PasteboardAbilities abilities =
        pasteboardAbilities(editingWidget(QApplication::focusWidget()));
    for (Command command : pasteboardCommands)
        action(command)->setEnabled(answers(abilities, command));
}

// Refreshes are frequent, so the submenu is cleared and filled again only when the workspace, the
// number of tables or the current table differs from the last time.
void AppCommands::rebuildExportAs(DocumentWorkspace* ws) {
    const std::vector<const ExtractedTable*> tables =
        ws ? documentTables(ws->item().document) : std::vector<const ExtractedTable*>{};
    const ExtractedTable* current = ws ? ws->shownTable() : nullptr;
    const auto shape =
        std::make_tuple(static_cast<const DocumentWorkspace*>(ws), static_cast<int>(tables.size()),
                        current ? std::optional<Uuid>(current->id) : std::nullopt);
    // The flag is needed for the first run. With no workspace the shape is a null pointer, zero
    // tables and no id, which equals the default value of exportAsShape_, and without the flag the
    // submenu would stay empty.
    if (exportAsBuilt_ && shape == exportAsShape_)
        return;
    exportAsBuilt_ = true;
    exportAsShape_ = shape;
    // Clearing deletes the old actions the menu owns, and their connections end with them.
    exportAs_->clear();
    // Adds one entry for each export format. Each entry keeps its own copy of run, because the
    // reference ends when this function returns.
    const auto addFormats = [this](const std::function<void(ExportFormat)>& run) {
        for (const auto& entry : EnumTraits<ExportFormat>::entries) {
            const ExportFormat format = entry.value;
            connect(exportAs_->addAction(q(title(format))), &QAction::triggered, this,
                    [run, format] { run(format); });
        }
    };
    // With three tables and the second one current, the submenu reads Current Table (Table 2) with
    // its formats, then All Tables (3) with the same formats. With a single table there is nothing
    // to tell apart, so the formats stand without headings.
    if (ws && tables.size() >= 2 && current) {
        // The entry keeps the id and not the pointer, because the document may change before the
        // entry is chosen. exportCurrentTable looks the table up again.
        const Uuid currentID = current->id;
        exportAs_->addSection(
            QStringLiteral("Current Table (Table %1)").arg(positionOf(tables, currentID)));
        addFormats(
            [this, currentID](ExportFormat format) { exportCurrentTable(currentID, format); });
        exportAs_->addSection(QStringLiteral("All Tables (%1)").arg(tables.size()));
    }
    addFormats([this](ExportFormat format) { exportFocused(format); });
}

std::optional<std::string> AppCommands::exportName(const DocumentWorkspace& ws) const {
    return ws.item().title();
}

void AppCommands::exportFocused(ExportFormat format) {
    DocumentWorkspace* ws = hooks_.workspace ? hooks_.workspace() : nullptr;
    if (ws == nullptr)
        return;
    // A copy, so that what is written is the document as it was when the command was chosen, even
    // if it changes while a destination is picked.
    const Document document = ws->item().document;
    const auto name = exportName(*ws);
    // The callback captures the local values by reference, so it must run before this function
    // returns.
    SaveAndCopy::runExport(
        [&] {
            ExportFlows::exportTables(document, allTables(document), format, name,
                                      hooks_.chooseDestination);
        },
        hooks_.showError);
}

void AppCommands::exportCurrentTable(const Uuid& tableID, ExportFormat format) {
    DocumentWorkspace* ws = hooks_.workspace ? hooks_.workspace() : nullptr;
    if (ws == nullptr)
        return;
    const Document document = ws->item().document;
    std::vector<ExtractedTable> chosen;
    // Finds the table by id in the document as it is now, not as it was when the submenu was
    // built.
    for (const auto& candidate : allTables(document))
        if (candidate.id == tableID)
            chosen.push_back(candidate);
    // The table may have gone since the entry was made; then no destination is asked for.
    if (chosen.empty())
        return;
    const auto name = exportName(*ws);
    SaveAndCopy::runExport(
        [&] {
            ExportFlows::exportTables(document, chosen, format, name, hooks_.chooseDestination);
        },
        hooks_.showError);
}

// Works on the whole library and needs no workspace. The format is always Excel.
void AppCommands::exportAll() {
    std::vector<Document> documents;
    for (const StoredDocument& record : LibraryQuery::exportable(library_.items()))
        documents.push_back(LibraryQuery::exportedDocument(record));
    // Ends before the export starts, so an empty library brings up no question about a
    // destination.
    if (documents.empty())
        return;
    SaveAndCopy::runExport(
        [&] {
            // The documents are moved out, so the callback can run only once with its contents.
            ExportFlows::exportDocuments(std::move(documents), std::nullopt, ExportFormat::xlsx,
                                         hooks_.chooseDestination);
        },
        hooks_.showError);
}

void AppCommands::copyTable() {
    DocumentWorkspace* ws = hooks_.workspace ? hooks_.workspace() : nullptr;
    if (ws == nullptr)
        return;
    // Looked up again when the command runs, and nothing is copied without a current table.
    const auto table = ws->currentTable();
    if (!table)
        return;
    if (hooks_.copyToClipboard)
        hooks_.copyToClipboard(ExportFlows::tableCopy(*table));
    // The message gives the size of the table, such as Copied 12 rows × 5 columns.
    ws->setToast("Copied " + std::to_string(table->rowCount()) + " rows × " +
                 std::to_string(table->columnCount()) + " columns");
}

} // namespace vx
