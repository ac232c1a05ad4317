// The shell's windows on the offscreen platform: menus, shortcuts, settings,
// the main window, model status, save and copy.

#include <unistd.h>

#include <unordered_set>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

#include "../../laya/LayaTestSupport.h"
#include "app/common/DesignTokens.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/documentview/Panes.h"
#include "app/documentview/TableGrid.h"
#include "app/model/ModelFixtures.h"
#include "app/shell/AppCommands.h"
#include "app/shell/Application.h"
#include "app/shell/FakeWorkspace.h"
#include "app/shell/LayaStatusView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SaveAndCopy.h"
#include "app/shell/Windows.h"
#include "app/shell/WorkspaceHost.h"
#include "app/statement/StatementPane.h"
#include "app/statement/StatementRowView.h"
#include "app/widgets/EmptyStateView.h"
#include "app/widgets/SaveDialog.h"
#include "app/workspace/Workspace.h"
#include "decisions/DefaultCascade.h"
#include "grid/GridAssignment.h"
#include "pipeline/ExtractionEntry.h"

namespace vx {
namespace {

using modeltest::ModelHarness;
using testing::FakeWorkspace;
namespace fs = std::filesystem;

// Opened without text translation, so line ends come back as they are on disk. A file that cannot
// be opened gives the same empty string as an empty one.
std::string readWhole(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// Fills each cell with row * 10 + column, so row 1, column 0 reads "10" and an exported 2 by 2
// table reads 0, 1, 10, 11. From eleven columns on the texts repeat. `pages` lists the pages the
// table covers; {0, 1} makes one that runs over two.
ExtractedTable tableWith(int rows, int columns, std::vector<int> pages = {0}) {
    ExtractedTable table;
    table.id = Uuid::random();
    table.pages = std::move(pages);
    for (int r = 0; r < rows; ++r) {
        std::vector<Cell> cells;
        for (int c = 0; c < columns; ++c) {
            Cell cell;
            cell.text = std::to_string(r * 10 + c);
            cells.push_back(cell);
        }
        table.rows.push_back(cells);
    }
    return table;
}

// Puts all the tables on a single page. The id is random, while the document's createdAt keeps its
// default, so two records made here differ in identity and not in the time of their reading.
StoredDocument recordWith(std::vector<ExtractedTable> tables, std::string name = "March.pdf") {
    StoredDocument record;
    record.id = Uuid::random();
    record.sourceFileName = name;
    record.document.sourceName = name;
    Page page;
    page.tables = std::move(tables);
    record.document.pages.push_back(page);
    return record;
}

// A menu bar with commands over a fake workspace and a library.
struct MenuFixture {
    // Declared first and so destroyed last, since the library works on the harness's store and
    // settings.
    ModelHarness harness;
    std::unique_ptr<LibraryModel> library = harness.makeModel();
    std::unique_ptr<FakeWorkspace> workspace;
    QUndoStack stack;
    QMainWindow window;
    // Each save request together with the answer it was given, because `choice` may change between
    // two exports.
    std::vector<std::pair<ExportFlows::SaveRequest, std::optional<fs::path>>> requests;
    std::optional<fs::path> choice;
    std::vector<std::string> errors;
    std::vector<ExportFlows::ClipboardCopy> copies;
    std::vector<Question> reextractQuestions;
    bool reextractAnswer = false;
    // Last of the members, so it is destroyed before the window, stack and workspace that its
    // hooks reach.
    std::unique_ptr<AppCommands> commands;

    // The hooks capture `this` and read the members at the time of the call. A test can therefore
    // change `choice` or `reextractAnswer` between two commands, but the fixture itself must stay
    // where it was built.
    MenuFixture() {
        AppCommands::Hooks hooks;
        hooks.workspace = [this] { return workspace.get(); };
        hooks.undoStack = [this] { return &stack; };
        hooks.keepDocumentStep = [this](const Uuid&, std::unique_ptr<QUndoCommand> step) {
            // The stack takes ownership, and pushing runs the step's redo() at once.
            stack.push(step.release());
        };
        hooks.chooseDestination = [this](const ExportFlows::SaveRequest& request) {
            requests.emplace_back(request, choice);
            return choice;
        };
        hooks.showError = [this](const std::string& message) { errors.push_back(message); };
        hooks.copyToClipboard = [this](const ExportFlows::ClipboardCopy& copy) {
            copies.push_back(copy);
        };
        hooks.sampleStatement = [] { return std::optional<fs::path>(); };
        hooks.confirmReextract = [this](const Question& question) {
            reextractQuestions.push_back(question);
            return reextractAnswer;
        };
        commands = std::make_unique<AppCommands>(*library, *window.menuBar(), hooks);
    }
    // The commands are told after the exchange, since they ask the workspace hook for the current
    // one. The fake gets no undo stack here, so pushEdit() is not for use with this fixture.
    void open(StoredDocument record) {
        workspace = std::make_unique<FakeWorkspace>(std::move(record));
        commands->workspaceChanged();
    }
    bool enabled(Command command) { return commands->action(command)->isEnabled(); }
    // Section headings are separators that carry a text. The brackets keep them apart from real
    // entries when a test compares the whole list.
    QStringList exportAsTexts() {
        QStringList texts;
        for (QAction* action : commands->exportAsMenu()->actions())
            texts << (action->isSeparator() ? "[" + action->text() + "]" : action->text());
        return texts;
    }
};

TEST(MenuTest, NoWorkspaceLeavesOnlyLibraryCommands) {
    MenuFixture f;
    f.commands->refresh();
    for (Command command : {Command::acknowledgements, Command::newFolder, Command::import,
                            Command::findInLibrary, Command::keyboardShortcuts})
        EXPECT_TRUE(f.enabled(command));
    // Spans each group of commands that needs something this fixture lacks: a selected record, an
    // open document, a table, a cell or a step to undo. The number printed on failure is the
    // command's enum value.
    for (Command command :
         {Command::reextract, Command::exportAll, Command::exportExcel, Command::copyTable,
          Command::editCell, Command::tabTables, Command::tabStatement, Command::showThumbnails,
          Command::zoomIn, Command::nextIssue, Command::nextTable, Command::nextPage,
          Command::review, Command::rereadEmptyCells, Command::revertReview, Command::undo})
        EXPECT_FALSE(f.enabled(command)) << static_cast<int>(command);
    EXPECT_FALSE(f.commands->exportAsMenu()->menuAction()->isEnabled());
    EXPECT_FALSE(f.commands->headerRowsMenu()->menuAction()->isEnabled());
    // Fixed check marks without a workspace.
    EXPECT_TRUE(f.commands->action(Command::showThumbnails)->isChecked());
    EXPECT_FALSE(f.commands->action(Command::showAllTables)->isChecked());
    EXPECT_TRUE(f.commands->action(Command::showFurniture)->isChecked());
    EXPECT_FALSE(f.commands->action(Command::showLowConfidence)->isChecked());
    // No sample statement: the item is not offered.
    EXPECT_FALSE(f.commands->action(Command::openSampleStatement)->isVisible());
    // The item's resting text; it changes only while a grid is under review.
    EXPECT_EQ(f.commands->action(Command::review)->text(), "Review Grid");
}

// With a single table there is no next or previous one, and the export menu lists its five formats
// without headings, because current table and all tables would mean the same.
TEST(MenuTest, OneTableGivesPlainFormatsAndNoTableSteps) {
    MenuFixture f;
    f.open(recordWith({tableWith(3, 2)}));
    EXPECT_TRUE(f.enabled(Command::exportExcel));
    EXPECT_TRUE(f.enabled(Command::copyTable));
    EXPECT_FALSE(f.enabled(Command::nextTable));
    EXPECT_FALSE(f.enabled(Command::previousTable));
    EXPECT_FALSE(f.enabled(Command::tabStatement)); // no transactions
    EXPECT_FALSE(f.enabled(Command::editCell));
    EXPECT_TRUE(f.enabled(Command::review));
    EXPECT_EQ(f.exportAsTexts(), (QStringList{"Excel (.xlsx)", "CSV", "Markdown",
                                              "JSON (vellumark.v1)", "Text (TSV)"}));
}

TEST(MenuTest, ThreeTablesWithTheSecondCurrentGiveSections) {
    MenuFixture f;
    auto record = recordWith({tableWith(2, 2), tableWith(2, 2), tableWith(2, 2)});
    const Uuid second = record.document.pages[0].tables[1].id;
    f.open(record);
    // Setting the field sends no signal, so the commands have to be refreshed by hand to see it.
    f.workspace->current = second;
    f.commands->refresh();
    const QStringList texts = f.exportAsTexts();
    // Two sections of a heading and five formats each: the headings are at 0 and 6, the formats at
    // 1 to 5 and 7 to 11.
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts[0], "[Current Table (Table 2)]");
    EXPECT_EQ(texts[6], "[All Tables (3)]");
    EXPECT_TRUE(f.enabled(Command::nextTable));
}

TEST(MenuTest, TwoPageTableAndReviewStates) {
    MenuFixture f;
    f.open(recordWith({tableWith(2, 2, {0, 1})}));
    // A table that covers pages 0 and 1 cannot start a grid review. Once a review is under way the
    // same action ends it, so below it is enabled for the very same table.
    EXPECT_FALSE(f.enabled(Command::review));
    f.workspace->reviewing = true;
    // The signal alone has to bring the menu up to date; no refresh() follows.
    emit f.workspace->changed();
    EXPECT_EQ(f.commands->action(Command::review)->text(), "Finish Review");
    EXPECT_TRUE(f.enabled(Command::review));
    EXPECT_TRUE(f.enabled(Command::rereadEmptyCells));
    EXPECT_TRUE(f.enabled(Command::revertReview));
}

TEST(MenuTest, SelectionAndTrashDecideLibraryCommands) {
    MenuFixture f;
    auto a = recordWith({});
    auto b = recordWith({});
    f.library->setItems({a, b});
    f.library->setSelection({a.id, b.id});
    // Re-extraction works on exactly one document, while exporting accepts several.
    EXPECT_FALSE(f.enabled(Command::reextract));
    EXPECT_TRUE(f.enabled(Command::exportAll));
    f.library->setSelection({a.id});
    EXPECT_TRUE(f.enabled(Command::reextract));
    a.trashedAt = Date{1};
    b.trashedAt = Date{1};
    // The selection still names the first record, but both are in the Trash now, and that is
    // enough to turn the export off.
    f.library->setItems({a, b});
    EXPECT_FALSE(f.enabled(Command::exportAll));
}

// Re-extract Document on a document with typed cells: Cancel keeps them and
// starts nothing; Re-extract reads the document again as one step of the
// window's undo history, whose undo brings the typed cells back.
TEST(MenuTest, ReextractAsksBeforeTypedCellsGoAndCanBeUndone) {
    MenuFixture f;
    // Goes through a real import and not a made-up record, because re-extraction needs an original
    // to read again.
    const fs::path file =
        modeltest::writeFile(f.harness.path("in/March.pdf"), modeltest::statementPdf(12));
    f.library->importFiles({file});
    const auto idle = [&] { return modeltest::modelIdle(*f.library); };
    ASSERT_TRUE(modeltest::waitUntil(idle));
    StoredDocument edited = f.library->items().front();
    ExtractedTable& table = edited.document.pages.front().tables.front();
    table.rows.at(2).at(1) = GridAssignment::userEditCell("Rent", 0, std::nullopt);
    f.library->updateItem(edited);
    // Read back from the library, which does more on an update than store the record as given,
    // such as making its statement check again. The comparison after Cancel needs the stored
    // version.
    edited = f.library->items().front();
    f.library->setSelection({edited.id});

    // reextractAnswer is still false, so this is the Cancel case: one question, no job and an
    // unchanged record.
    f.commands->action(Command::reextract)->trigger();
    ASSERT_EQ(f.reextractQuestions.size(), 1u);
    EXPECT_EQ(f.reextractQuestions[0].messageText, "Re-extract \u201CMarch.pdf\u201D?");
    EXPECT_TRUE(f.library->jobs().empty());
    EXPECT_EQ(f.library->items().front(), edited);

    f.reextractAnswer = true;
    f.commands->action(Command::reextract)->trigger();
    EXPECT_EQ(f.reextractQuestions.size(), 2u);
    // The job is listed as soon as the command returns, before the background work has ended.
    EXPECT_EQ(f.library->jobs().size(), 1u);
    ASSERT_TRUE(modeltest::waitUntil(idle));
    EXPECT_NE(f.library->items().front().document, edited.document);
    // The step reached the stack through the hook while the import thread's result was being
    // handled; refreshing makes the menu text follow the stack.
    f.commands->refresh();
    EXPECT_EQ(f.commands->action(Command::undo)->text(), "Undo Re-extract Document");

    f.commands->action(Command::undo)->trigger();
    EXPECT_EQ(f.library->items().front().document, edited.document);
}

// Both questions go through the one alert: the trash's confirm button is
// destructive and Return keeps the trash, and Return or Escape on the
// re-extraction keeps the typed cells.
TEST(MenuTest, TheOneAlertGivesEachQuestionItsButtons) {
    struct Seen {
        QMessageBox::ButtonRole confirmRole = QMessageBox::InvalidRole;
        QString defaultText;
        QString escapeText;
    };
    // Asks the question for real and answers it from inside. `key` is the key to press, or 0 to
    // click the confirm button; what the box looked like goes into `seen`.
    const auto answer = [](const Question& question, int key, Seen& seen) {
        // Queued before the box exists: ask() blocks in the box's own event loop, and that loop
        // runs this callback. Without it the test would wait for a user.
        QTimer::singleShot(0, [key, &seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            // The confirm button is recognised as the one that does not have the reject role, so
            // its role can be recorded whether it is a destructive or a plain one.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) != QMessageBox::RejectRole)
                    seen.confirmRole = box->buttonRole(button);
            seen.defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            seen.escapeText = box->escapeButton() ? box->escapeButton()->text() : QString();
            if (key != 0) {
                QTest::keyClick(box, static_cast<Qt::Key>(key));
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) != QMessageBox::RejectRole)
                    button->click();
        });
        return SaveAndCopy::ask(question);
    };
    Seen trash;
    QApplication::setActiveWindow(nullptr);
    EXPECT_TRUE(answer(LibraryModel::emptyTrashQuestion(), 0, trash));
    EXPECT_EQ(trash.confirmRole, QMessageBox::DestructiveRole);
    Seen trashByReturn;
    // Return presses the default button. That is Cancel, so the answer is no and the Trash is
    // kept.
    EXPECT_FALSE(answer(LibraryModel::emptyTrashQuestion(), Qt::Key_Return, trashByReturn));
    EXPECT_EQ(trashByReturn.defaultText, "Cancel");

    // The last two values say that the action is not destructive and that Cancel is the default.
    // It is the same form the library gives its question about typed cells.
    const Question reextract{"Re-extract \u201CMarch\u201D?",
                             "The 1 cell you edited\u2026",
                             "Re-extract",
                             "Cancel",
                             false,
                             true};
    Seen byReturn;
    EXPECT_FALSE(answer(reextract, Qt::Key_Return, byReturn));
    EXPECT_EQ(byReturn.confirmRole, QMessageBox::AcceptRole);
    EXPECT_EQ(byReturn.defaultText, "Cancel");
    Seen byEscape;
    EXPECT_FALSE(answer(reextract, Qt::Key_Escape, byEscape));
    EXPECT_EQ(byEscape.escapeText, "Cancel");
}

TEST(MenuTest, TogglesTabsAndCopyActOnTheWorkspace) {
    MenuFixture f;
    f.open(recordWith({tableWith(12, 4)}));
    f.commands->action(Command::tabTables)->trigger();
    // The fake starts on the Tables tab and counts each write, so zero shows that choosing the
    // current tab leaves the workspace alone.
    EXPECT_EQ(f.workspace->tabWrites, 0); // already shown
    f.commands->action(Command::tabText)->trigger();
    EXPECT_EQ(f.workspace->tab, PanelTab::text);
    f.commands->action(Command::showFurniture)->trigger();
    // The field starts as true, so one trigger turns it off. The highlights must be refreshed with
    // it, as the next check counts.
    EXPECT_FALSE(f.workspace->furniture);
    EXPECT_EQ(f.workspace->refreshes, 1);
    f.commands->action(Command::showLowConfidence)->trigger();
    EXPECT_EQ(f.workspace->filter, std::optional(CellState::lowConfidence));
    f.commands->action(Command::copyTable)->trigger();
    ASSERT_EQ(f.copies.size(), 1u);
    // The toast counts the whole table, here the 12 by 4 one opened above.
    EXPECT_EQ(f.workspace->toast, "Copied 12 rows × 4 columns");
}

TEST(ShortcutTest, KeysMatchTheTableAndFireOnlyWhileEnabled) {
    MenuFixture f;
    for (const auto& [command, action] :
         std::map<Command, QAction*>{{Command::import, f.commands->action(Command::import)},
                                     {Command::zoomIn, f.commands->action(Command::zoomIn)},
                                     {Command::nextPage, f.commands->action(Command::nextPage)}})
        EXPECT_EQ(action->shortcuts(), commandShortcuts(command));
    // The menu shows the first key of a command; further ones work without being shown.
    EXPECT_EQ(commandShortcuts(Command::zoomIn).size(), 2); // Ctrl+= also zooms in
    EXPECT_EQ(commandShortcuts(Command::import).value(0).toString(QKeySequence::NativeText),
              "Ctrl+O");

    f.window.show();
    f.window.activateWindow();
    // Menu shortcuts fire only in the active window, so keys sent before this point could be lost
    // and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    QTest::keyClick(&f.window, Qt::Key_PageDown, Qt::ControlModifier);
    // Opening a document is enough to enable the page command, with no refresh() before the second
    // key press.
    f.open(recordWith({tableWith(2, 2)}));
    QTest::keyClick(&f.window, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f.workspace->pageSteps, 1); // the first press found the command disabled
}

TEST(ShortcutTest, MenuTextsShowTheirAmpersandsAndKeysReachTheProgram) {
    using K = QKeySequence;
    MenuFixture f;
    // iconText() is the action's text with its mnemonic marks resolved. A doubled ampersand comes
    // out as one, while a single one would have vanished and underlined a letter.
    EXPECT_EQ(f.commands->action(Command::showFurniture)->iconText(),
              "Show Headers & Footers in Text");
    // Keys that GNOME, KDE Plasma, Xfce or Cinnamon keep for themselves by
    // default (workspaces, window menus, launchers, locking, screenshots)
    // never reach the window; none of the program's keys may be one of them.
    QList<QKeySequence> desktops;
    const QString taken =
        QStringLiteral("Ctrl+Alt+Up Ctrl+Alt+Down Ctrl+Alt+Left Ctrl+Alt+Right Ctrl+Alt+Shift+Up "
                       "Ctrl+Alt+Shift+Down Ctrl+Alt+Shift+Left Ctrl+Alt+Shift+Right Ctrl+Alt+Home "
                       "Ctrl+Alt+End Ctrl+Alt+T Ctrl+Alt+L Ctrl+Alt+D Ctrl+Alt+Del Ctrl+Alt+Esc "
                       "Ctrl+Alt+Tab Ctrl+Alt+Backspace Ctrl+Alt+Shift+R Ctrl+Esc Alt+Tab "
                       "Alt+Shift+Tab Alt+` Alt+Esc Alt+Space Alt+Ins Alt+Del Alt+Shift+PgUp "
                       "Alt+Shift+PgDown Print Alt+Print Shift+Print Ctrl+Print");
    // Split into key sequences so that comparing does not depend on how a combination is spelled.
    for (const QString& keys : taken.split(' '))
        desktops << K(keys);
    for (int f = 1; f <= 12; ++f)
        desktops << K(QStringLiteral("Ctrl+F%1").arg(f)) << K(QStringLiteral("Alt+F%1").arg(f));
    // Walks the commands by number up to revertReview, which must stay the last one: a command
    // added after it would not be checked. Commands without a menu action still have their keys
    // tested below.
    for (int raw = 0; raw <= static_cast<int>(Command::revertReview); ++raw) {
        const auto command = static_cast<Command>(raw);
        if (QAction* action = f.commands->action(command)) {
            // Holds only if each ampersand belongs to a doubled one. "Headers && Footers" has two
            // characters and one pair, 2 = 2 * 1; a lone ampersand would give 1 against 0.
            EXPECT_EQ(action->text().count('&'), 2 * action->text().count("&&"))
                << action->text().toStdString();
        }
        for (const QKeySequence& keys : commandShortcuts(command)) {
            // The Meta key is left to the desktop altogether, so no shortcut may use it.
            EXPECT_FALSE(keys[0].keyboardModifiers() & Qt::MetaModifier)
                << keys.toString().toStdString();
            EXPECT_FALSE(desktops.contains(keys)) << keys.toString().toStdString();
        }
    }
    f.window.show();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.open(recordWith({tableWith(2, 2)}));
    f.commands->refresh();
    QTest::keyClick(&f.window, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(f.workspace->tab, PanelTab::text);
    QTest::keyClick(&f.window, Qt::Key_F9);
    // Thumbnails start out shown, so a single press of F9 hides them.
    EXPECT_FALSE(f.workspace->thumbnails);
}

TEST(ShortcutTest, CardShowsTheMenusKeys) {
    const auto& sections = shortcutSections();
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].title, "Grid");
    EXPECT_EQ(sections[3].title, "File");
    for (const auto& section : sections)
        for (const auto& row : section.rows) {
            // Builds the text a row should have from the menu's own table: the first key of each
            // of its commands, joined by a slash. A changed shortcut thus cannot leave the card
            // behind.
            QStringList expected;
            for (Command command : row.commands)
                expected << commandShortcuts(command).value(0).toString(QKeySequence::NativeText);
            // Rows without commands describe keys that no menu item has, so there is nothing to
            // compare them with.
            if (!row.commands.empty()) {
                EXPECT_EQ(QString::fromStdString(row.keys), expected.join(" / "));
            }
        }
    EXPECT_EQ(sections[1].rows[5].keys, "Ctrl+Z / Ctrl+Shift+Z");
    EXPECT_EQ(sections[2].rows[1].keys, "Ctrl+PgDown / Ctrl+PgUp");
    ShortcutsWindow card;
    card.show();
    const QSize size = card.size();
    EXPECT_EQ(card.minimumSize(), card.maximumSize()); // fixed
    const auto keys = card.findChildren<QLabel*>("keys");
    ASSERT_FALSE(keys.isEmpty());
    // The keys sit in a column of at least 132 pixels, which keeps the descriptions beside them
    // aligned.
    for (QLabel* label : keys)
        EXPECT_GE(label->parentWidget()->width(), 132);
    EXPECT_GT(size.width(), 2 * 132);
    // Escape puts the card away.
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    QTest::keyClick(&card, Qt::Key_Escape);
    EXPECT_FALSE(card.isVisible());
}

// The file dialog keeps its recent folders in the program's settings folder:
// nothing of the toolkit's is written beside it.
TEST(SettingsTest, TheFileDialogsStateStaysInTheProgramsFolder) {
    const fs::path config =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    // Removes what an earlier run may have left, since the check below is that this file does not
    // appear.
    fs::remove(config / "QtProject.conf");
    // Has to run before a file dialog is created, because the dialog reads and writes the
    // toolkit's settings at whatever place is in force then.
    Application::keepToolkitSettingsWithOurs();
    {
        // The inner scope matters: a QFileDialog saves its state when it is destroyed, so the
        // files can be checked only after it has gone.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(QString::fromStdString(config.string()));
    }
    EXPECT_FALSE(fs::exists(config / "QtProject.conf"));
    EXPECT_TRUE(fs::exists(Application::settingsFile().parent_path() / "QtProject.conf"));
}

TEST(SettingsTest, PickerWritesTheRawValue) {
    ModelHarness harness;
    SettingsDialog dialog(harness.settings, {}, {});
    EXPECT_EQ(dialog.size(), QSize(480, 240));
    EXPECT_EQ(dialog.datePicker()->currentText(), "Auto");
    // The label is looked up by its text, while the setting must receive the stored name
    // "dayFirst" and not the label.
    dialog.datePicker()->setCurrentIndex(dialog.datePicker()->findText("DD/MM (UK)"));
    EXPECT_EQ(harness.settings.stringValue("dateOrderPreference"), "dayFirst");
}

TEST(SettingsTest, FolderButtonOpensTheResolvedRoot) {
    ModelHarness harness;
    std::vector<fs::path> opened;
    const fs::path root = harness.path("override-library");
    harness.settings.setString("VXLibraryPath", root.string());
    // The dialog gets a function for the folder and not the folder itself. It is asked again at
    // each click, which is why the changed setting further down takes effect in the same dialog.
    SettingsDialog dialog(
        harness.settings, [&] { return SettingsDialog::currentLibraryRoot(harness.settings); },
        [&](const fs::path& folder) { opened.push_back(folder); });
    dialog.folderButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    // Both sides are made canonical, so that a symbolic link in the temporary folder's path does
    // not make equal folders look different.
    EXPECT_EQ(fs::weakly_canonical(opened[0]), fs::weakly_canonical(root));
    EXPECT_TRUE(fs::is_directory(root)); // a missing root is created
    harness.settings.setString("VXLibraryPath", "relative/path");
    dialog.folderButton()->click();
    EXPECT_EQ(opened.size(), 1u); // a refused override does nothing
}

TEST(LayaStatusTest, TextsAndArithmetic) {
    using P = LayaModelProvider;
    using Kind = LayaStatusContent::Kind;
    // With a total of zero there is no share to compute, so a spinner is shown in place of a
    // percentage.
    const auto zero = layaStatusContent(P::Downloading{0, 0});
    EXPECT_EQ(zero.kind, Kind::spinner);
    EXPECT_EQ(zero.text, "Smart Extract model…");
    EXPECT_EQ(zero.toolTip,
              "Downloading the on-device Laya model (0 of 0 MB). Extraction works meanwhile.");
    // Both figures are cut off and not rounded: 1,999,999 of 600,000,000 bytes is 0.33 percent,
    // shown as 0%, and 1.99 million bytes are shown as 1 MB.
    const auto early = layaStatusContent(P::Downloading{1'999'999, 600'000'000});
    EXPECT_EQ(early.kind, Kind::progress);
    EXPECT_EQ(early.text, "Smart Extract model 0%");
    EXPECT_EQ(early.toolTip,
              "Downloading the on-device Laya model (1 of 600 MB). Extraction works meanwhile.");
    EXPECT_EQ(layaStatusContent(P::Downloading{5, 5}).text, "Smart Extract model 100%");
    // Of the two texts only the second, the readable message, reaches the user. The first has
    // quotes and brackets in it, hence the raw string with its own delimiter.
    const auto failed =
        layaStatusContent(P::Failed{R"x(invalidAsset("Download of tokenizer.json failed (404)"))x",
                                    "Download of tokenizer.json failed (404)"});
    EXPECT_EQ(failed.kind, Kind::retry);
    EXPECT_EQ(failed.toolTip, "Model download failed: Download of tokenizer.json failed (404). "
                              "Extraction keeps working without it.");
    // A message that ends its own sentence is not given a second full stop.
    EXPECT_EQ(layaStatusContent(P::Failed{"", "The transfer failed."}).toolTip,
              "Model download failed: The transfer failed. Extraction keeps working without it.");
    EXPECT_EQ(layaStatusContent(P::Ready{}).kind, Kind::nothing);
    EXPECT_EQ(layaStatusContent(P::Idle{}).kind, Kind::nothing);
    EXPECT_EQ(layaStatusContent(P::Loading{}).text, "Loading model…");
}

// A main window over a library whose workspaces are fakes.
// The library's model provider is the harness's (no source) unless one is given.
struct WindowFixture {
    // The library is built on the harness's store and settings, so the harness is declared first
    // and outlives it.
    ModelHarness harness;
    std::unique_ptr<LibraryModel> library;
    std::vector<std::string> problems;
    // Plain pointers to workspaces the window owns. An entry dangles once the window has dropped
    // that workspace, so read the latest one and use the size of the list to count how many were
    // made.
    std::vector<FakeWorkspace*> made;
    MainWindow* window = nullptr;

    explicit WindowFixture(LayaModelProvider* provider = nullptr) {
        // A given provider must outlive the fixture, since the library holds on to it.
        library = provider ? std::make_unique<LibraryModel>(harness.store, harness.settings,
                                                            *provider, nullptr, nullptr)
                           : harness.makeModel();
        MainWindow::Services services;
        services.makeWorkspace = [this](const StoredDocument& record, auto, auto) {
            auto workspace = std::make_unique<FakeWorkspace>(record);
            // Noted before the unique_ptr is moved to the window, after which the fixture has no
            // other way to reach the fake.
            made.push_back(workspace.get());
            return std::unique_ptr<DocumentWorkspace>(std::move(workspace));
        };
        // Collects the messages where the program would open an alert, which would block the test
        // until someone closed it.
        services.showProblem = [this](QWidget*, const std::string& message) {
            problems.push_back(message);
        };
        window = new MainWindow(*library, services);
    }
    // The window refers to the library, so it is deleted here in the body, before the members are
    // destroyed.
    ~WindowFixture() { delete window; }

    // The toolbar item that holds the model status.
    QAction* layaItem() const {
        // A toolbar wraps a widget in an action, and it is the action's visibility that shows or
        // hides the item. The search therefore goes from the widget to its action; null means that
        // no toolbar has it.
        for (auto* toolbar : window->findChildren<QToolBar*>()) {
            for (QAction* action : toolbar->actions()) {
                if (toolbar->widgetForAction(action) == window->layaStatus())
                    return action;
            }
        }
        return nullptr;
    }
};

// What the toolbar's model item showed after each change of the model's state.
struct ShownStatus {
    bool visible = false;
    LayaStatusContent content;
};

TEST(LayaStatusTest, NothingWithoutASourceProgressThenNothingWhenTheModelIsReady) {
    {
        // A window of its own in an inner scope, gone before the part with a real download begins.
        WindowFixture f;
        modeltest::drainEvents();
        ASSERT_NE(f.layaItem(), nullptr);
        EXPECT_FALSE(f.layaItem()->isVisible());
        EXPECT_EQ(f.window->layaStatus()->content().kind, LayaStatusContent::Kind::nothing);
        EXPECT_TRUE(std::holds_alternative<LayaModelProvider::Idle>(f.library->laya()));
    }

    test::ServedModel served({"tokenizer.json", test::model128});
    test::LoopbackServer::Reply slow; // a transfer slow enough to be seen
    slow.body = test::readBytes(test::modelsFolder() / test::model128);
    slow.delay = std::chrono::milliseconds(300);
    // The slow reply has to be in place before the provider exists. Without the delay the file
    // could arrive before a single progress state was seen.
    served.server.setReply(served.path(test::model128), slow);
    const InMemorySettings source = served.settings();
    test::ScratchFolder cache;
    // Declared before the fixture that uses it, and so destroyed after it.
    LayaModelProvider provider({128}, "e8", source, cache.path());
    WindowFixture f(&provider);
    std::vector<ShownStatus> shown;
    // Connected after the window was built. Qt calls slots in the order they were connected, so
    // the toolbar has already taken in the change when it is recorded here.
    QObject::connect(f.library.get(), &LibraryModel::layaChanged, [&] {
        shown.push_back({f.layaItem()->isVisible(), f.window->layaStatus()->content()});
    });
    ASSERT_TRUE(modeltest::waitUntil(
        [&] { return std::holds_alternative<LayaModelProvider::Ready>(f.library->laya()); }));
    // How many progress states arrive depends on timing, so the test looks for the first one and
    // does not expect a fixed sequence.
    const auto progress = std::find_if(shown.begin(), shown.end(), [](const ShownStatus& status) {
        return status.content.kind == LayaStatusContent::Kind::progress;
    });
    ASSERT_NE(progress, shown.end());
    EXPECT_TRUE(progress->visible);
    EXPECT_TRUE(progress->content.text.starts_with("Smart Extract model "))
        << progress->content.text;
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back().visible);
    EXPECT_EQ(shown.back().content.kind, LayaStatusContent::Kind::nothing);
    // A download that works must not show the retry state even for a moment.
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const ShownStatus& status) {
        return status.content.kind == LayaStatusContent::Kind::retry;
    }));
}

// Hints, counts and subtitles are drawn in the palette's placeholder colour:
// the program holds it to the least text contrast on the window and on lists,
// in the toolkit's own light palette and in a dark one whose theme leaves it
// at half-opaque black.
TEST(MainWindowTest, SecondaryTextStaysReadableInLightAndDark) {
    const QPalette original = QApplication::palette();
    // Tests the placeholder colour on both grounds, for active and inactive windows. That colour
    // may be translucent, so it is blended over the ground first; the contrast of the raw colour
    // would say nothing about what is seen.
    const auto readable = [](const QPalette& palette) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base}) {
                const QColor under = palette.color(group, ground);
                const QColor text =
                    DesignTokens::over(palette.color(group, QPalette::PlaceholderText), under);
                if (DesignTokens::contrastRatio(text, under) < DesignTokens::minimumTextContrast)
                    return false;
            }
        return true;
    };
    // Half-opaque black over the dark base (27, 30, 32) blends to about (13, 15, 16), darker than
    // the ground itself. Left as it is, this palette would fail the check, so passing shows that
    // the program has replaced the colour.
    QPalette dark = original;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(42, 46, 50));
        dark.setColor(group, QPalette::Base, QColor(27, 30, 32));
        dark.setColor(group, QPalette::WindowText, QColor(252, 252, 252));
        dark.setColor(group, QPalette::Text, QColor(252, 252, 252));
        dark.setColor(group, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    }
    {
        ModelHarness harness;
        Application app(harness.settings, harness.provider, {});
        EXPECT_TRUE(readable(QApplication::palette()));
        // The quietest hint, under the folders, is text too.
        MainWindow* window = app.newWindow();
        QLabel* hint = nullptr;
        // Found by how its text begins, since the label has no object name to go by here.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text().startsWith("Create folders"))
                hint = label;
        ASSERT_NE(hint, nullptr);
        const QColor under = hint->palette().color(QPalette::Window);
        EXPECT_GE(
            DesignTokens::contrastRatio(
                DesignTokens::over(hint->palette().color(QPalette::WindowText), under), under),
            DesignTokens::minimumTextContrast);
        // Changed while the program runs: it must correct a palette that arrives later too, and
        // then cope with the return to the first one.
        QApplication::setPalette(dark);
        EXPECT_TRUE(readable(QApplication::palette()));
        QApplication::setPalette(original);
        EXPECT_TRUE(readable(QApplication::palette()));
    }
    // The palette belongs to the whole process, and the program adjusts it, so the original is put
    // back once the program is gone, for the tests that follow.
    QApplication::setPalette(original);
}

TEST(MainWindowTest, SizesAndPlaceholders) {
    WindowFixture f;
    EXPECT_EQ(f.window->minimumSize(), QSize(960, 600));
    EXPECT_EQ(f.window->size(), QSize(1480, 900));
    EXPECT_EQ(f.window->splitter()->count(), 3);
    // With nothing selected the placeholder says so; with several documents it gives their number.
    EXPECT_EQ(f.window->placeholder()->title(), "No Document Selected");
    auto a = recordWith({});
    auto b = recordWith({});
    f.library->setItems({a, b});
    f.library->setSelection({a.id, b.id});
    EXPECT_EQ(f.window->placeholder()->title(), "2 Documents Selected");
    EXPECT_EQ(f.window->placeholder()->symbol(), "doc.on.doc");
}

TEST(MainWindowTest, StopButtonFollowsTheJobs) {
    WindowFixture f;
    EXPECT_FALSE(f.window->cancelAction()->isVisible());
    // The job is set directly and has no work behind it, so the button is seen to follow the list
    // of jobs and nothing else.
    f.library->setJobs({LibraryModel::Job{Uuid::random(), "a.pdf", std::nullopt, 0, 1}});
    EXPECT_TRUE(f.window->cancelAction()->isVisible());
    f.library->setJobs({});
    EXPECT_FALSE(f.window->cancelAction()->isVisible());
}

TEST(MainWindowTest, ImportProblemIsShownAndClearedByOK) {
    WindowFixture f;
    // The file is not even created: its kind alone is reason enough to refuse it.
    f.library->importFiles({f.harness.path("notes.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.problems.empty(); }));
    QCoreApplication::processEvents(); // a second alert would be on its way
    ASSERT_EQ(f.problems.size(), 1u);
    EXPECT_EQ(f.problems[0], "No PDFs or images to import.");
    // Showing the message and closing the alert clears the stored error, so it does not come up
    // again.
    EXPECT_FALSE(f.library->lastError());
}

TEST(MainWindowTest, AProblemArrivingWhileTheAlertIsUpIsShownAfterIt) {
    ModelHarness harness;
    auto library = harness.makeModel();
    // The first alert is up when a re-extraction fails.
    const std::string later = "\u201CApril.pdf\u201D could not be re-extracted.";
    std::vector<std::string> shown;
    MainWindow::Services services;
    services.showProblem = [&](QWidget*, const std::string& message) {
        shown.push_back(message);
        // Only the first alert sets off another. Without this condition each alert would bring a
        // new one and the test would not end.
        if (shown.size() == 1)
            library->setLastError(later);
    };
    MainWindow window(*library, services);
    library->importFiles({harness.path("notes.txt")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 2; }));
    QCoreApplication::processEvents();
    // Both messages, once each and in the order they arrived: the later one neither replaces the
    // first nor gets lost when the first is cleared.
    EXPECT_EQ(shown, (std::vector<std::string>{"No PDFs or images to import.", later}));
    EXPECT_FALSE(library->lastError());
}

TEST(MainWindowTest, DroppedLinksThatNameNoLocalFileSayNothingIsImported) {
    const std::vector<std::vector<QUrl>> drops{
        {QUrl("https://example.com/March.pdf")},
        {QUrl("ftp://example.com/March.pdf"), QUrl("mailto:bank@example.com")},
    };
    for (const auto& urls : drops) {
        WindowFixture f;
        QMimeData data;
        data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
        // The drop reaches the widget that took the drag as it entered.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Delivered straight to the widget, so no real drag is needed. The enter event has to be
        // accepted first, as it would be before a drop on a desktop.
        QApplication::sendEvent(f.window->detail(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.window->detail(), &drop);
        // The drop is accepted although none of its links can be imported; the user learns of that
        // from the message below.
        EXPECT_TRUE(drop.isAccepted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.problems.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(f.problems, std::vector<std::string>{"No PDFs or images to import."})
            << urls.front().toString().toStdString();
        EXPECT_TRUE(f.library->jobs().empty());
    }
}

TEST(MainWindowTest, EmptyingTheTrashRetiresTheStepsOfItsDocumentsOnly) {
    WindowFixture f;
    auto kept = recordWith({});
    auto emptied = recordWith({});
    f.library->setItems({kept, emptied});
    QUndoStack* stack = f.window->undoStack();
    // Two steps go on the stack, first for the document that will be emptied and then for the one
    // that is kept. Undoing once leaves the first applied and the second ready for redo.
    f.library->moveToTrash({emptied.id}, stack);
    f.library->moveToTrash({kept.id}, stack);
    stack->undo(); // the second step is undone: its document is back
    f.library->emptyTrash();
    modeltest::drainEvents();
    // Asked for again and not reused, so the test does not depend on the window keeping the same
    // stack object.
    stack = f.window->undoStack();
    QAction* undo = f.window->commands().action(Command::undo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo");
    // Only the kept document's step is left, and it is the undone one. So there is nothing to
    // undo, yet redo is still offered and works.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(f.window->commands().action(Command::redo)->text(), "Redo Move to Trash");
    stack->redo();
    EXPECT_TRUE(f.library->itemWithID(kept.id)->trashedAt.has_value());
}

TEST(MainWindowTest, HostIsKeptOnRenameAndRebuiltOnNewExtraction) {
    WindowFixture f;
    auto record = recordWith({tableWith(2, 2)});
    auto other = recordWith({});
    f.library->setItems({record, other});
    std::vector<Uuid> opened;
    f.library->setSelection({record.id});
    ASSERT_NE(f.window->workspace(), nullptr);
    ASSERT_EQ(f.made.size(), 1u);
    // Selecting a single document counts as opening it and stamps the time.
    EXPECT_TRUE(f.library->itemWithID(record.id)->lastOpenedAt.has_value());
    auto renamed = *f.library->itemWithID(record.id);
    renamed.displayName = "April";
    // A rename leaves the document's createdAt alone, so the workspace is kept and just merges the
    // new name.
    f.library->updateItems({record.id}, [](StoredDocument& r) { r.displayName = "April"; });
    EXPECT_EQ(f.made.size(), 1u);
    EXPECT_EQ(f.made[0]->merges, 1);
    auto reextracted = *f.library->itemWithID(record.id);
    // A different createdAt is what marks a new reading of the document. The old workspace would
    // show outdated tables, so a second one is made.
    reextracted.document.createdAt = Date{12345};
    f.library->setItems({reextracted, other});
    EXPECT_EQ(f.made.size(), 2u);
    // markOpened once per change of the single selection.
    const auto stamp = f.library->itemWithID(record.id)->lastOpenedAt;
    // Selecting what is already selected is no change, so the stamp must stay the same.
    f.library->setSelection({record.id});
    EXPECT_EQ(f.library->itemWithID(record.id)->lastOpenedAt, stamp);
}

TEST(MainWindowTest, LeavingADocumentDropsItsUndoStepsOnly) {
    WindowFixture f;
    auto record = recordWith({tableWith(2, 2)});
    auto other = recordWith({});
    f.library->setItems({record, other});
    f.library->setSelection({other.id});
    // This step is the library's and not the workspace's, although both share the window's stack.
    // It has to survive each change of document below.
    f.library->moveToTrash({other.id}, f.window->undoStack());
    f.library->setSelection({record.id});
    ASSERT_EQ(f.made.size(), 2u);
    // The latest fake is the one for `record`, because selecting it came after selecting `other`.
    f.made.back()->pushEdit("Edit Cell");
    EXPECT_EQ(f.window->undoStack()->undoText(), "Edit Cell");
    f.library->setSelection({});
    QCoreApplication::processEvents();
    QUndoStack* stack = f.window->undoStack();
    // The edit lay on top of the move. Taking it away leaves the earlier step applied and able to
    // be undone.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->undoText(), "Move to Trash");
    EXPECT_EQ(f.window->commands().action(Command::undo)->text(), "Undo Move to Trash");
    stack->undo();
    EXPECT_FALSE(f.library->itemWithID(other.id)->trashedAt.has_value());

    // Moving the shown document to the Trash leaves it: its edit goes, the
    // move stays.
    f.library->setSelection({record.id});
    // At this point the stack holds one undone move. Pushing the edit discards it, the next line
    // adds a new move, and leaving the document removes the edit, so exactly one step remains.
    f.made.back()->pushEdit("Edit Cell");
    f.library->moveToTrash({record.id}, f.window->undoStack());
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->undoStack()->count(), 1);
    EXPECT_EQ(f.window->undoStack()->undoText(), "Move to Trash");
}

// The program's own workspaces (without an original file, the harness or
// scheduled work), shown by `view`.
Application::DocumentFactories
realFactories(ModelHarness& harness, std::function<QWidget*(std::shared_ptr<Workspace>)> view) {
    Application::DocumentFactories factories;
    factories.makeWorkspace = [&harness](const StoredDocument& item, auto, auto persist) {
        WorkspaceServices services = WorkspaceServices::ofProcess(harness.settings);
        // Emptied so that tests with this workspace start neither the harness service nor delayed
        // work of their own.
        services.harness = {};
        services.schedule = {};
        return std::shared_ptr<DocumentWorkspace>(
            Workspace::create(item, std::nullopt, std::move(persist), services));
    };
    factories.makeView = [view = std::move(view)](DocumentWorkspace& workspace) {
        // The view shares ownership of the workspace, so the workspace lives at least as long as a
        // view that still shows it. The cast throws if the workspace is some other kind.
        return view(dynamic_cast<Workspace&>(workspace).shared_from_this());
    };
    return factories;
}

// A record of a generated statement of `rows` transactions, read by the pipeline.
StoredDocument statementRecord(ModelHarness& harness, int rows, const std::string& name) {
    // Writes a generated PDF and runs the real pipeline on it directly. The library has no part in
    // this, so the record is not stored and has no statement check yet.
    const fs::path pdf = modeltest::writeFile(
        harness.path(name), StatementPdf::write(StatementPdf::generatedStatement(rows, 25)));
    const ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder());
    StoredDocument record = recordWith({}, name);
    // Replaces the whole document, including the empty page and the source name that recordWith()
    // gave it.
    record.document = extractDocument(pipeline, pdf, {}).document;
    return record;
}

// The program's document views, with the Statement tab.
QWidget* documentView(std::shared_ptr<Workspace> workspace) {
    // The pane is built by the function passed in, and not by the view itself; a view created
    // without that function gets no such pane from here.
    return new DocumentWorkspaceView(std::move(workspace),
                                     [](std::shared_ptr<Workspace> shown, QWidget* parent) {
                                         return new StatementPane(std::move(shown), parent);
                                     });
}

// The program's main window with its document views over two documents.
struct DocumentWindow {
    // Tests unpack this struct with structured bindings, so the members' number and order are part
    // of its use: adding or moving one means changing those lines too. The order also has the
    // harness outlive the program built on it.
    ModelHarness harness;
    Application app{harness.settings, harness.provider, realFactories(harness, documentView)};
    MainWindow* window = app.newWindow();
    const StoredDocument march = recordWith({tableWith(3, 2)}, "March.pdf");
    const StoredDocument april = recordWith({tableWith(3, 2)}, "April.pdf");

    DocumentWindow() {
        window->show();
        app.library().setItems({march, april});
    }
};

// The window comes back as the user left it: its size, the widths of its
// columns and the width of the document's results panel.
TEST(DocumentWindowTest, SizeAndSplitsAreKeptForTheNextWindow) {
    ModelHarness harness;
    // Opens a window and then selects the record, the same way in both runs, so that any
    // difference in size must come from the settings.
    const auto open = [&](Application& app, const StoredDocument& record) {
        MainWindow* window = app.newWindow();
        window->show();
        app.library().setItems({record});
        app.library().setSelection({record.id});
        auto* view = window->findChild<DocumentWorkspaceView*>();
        // The panel takes its width once the view has its own.
        QApplication::processEvents();
        return std::pair(window, view);
    };
    const StoredDocument march = recordWith({tableWith(3, 2)}, "March.pdf");
    QList<int> columns;
    int panel = 0;
    {
        Application app(harness.settings, harness.provider, realFactories(harness, documentView));
        auto [window, view] = open(app, march);
        ASSERT_NE(view, nullptr);
        window->resize(1300, 820);
        window->splitter()->setSizes({200, 380, 720});
        QApplication::processEvents();
        // Read back and not taken from the numbers above, since a splitter fits the requested
        // widths to its handles and to the least widths of its panes.
        columns = window->splitter()->sizes();
        const QList<int> split = view->sizes();
        // The panel gets 480 and the other pane the rest of the same total, so the splitter has no
        // reason to rescale them.
        view->setSizes({split[0] + split[1] - 480, 480});
        panel = view->sizes()[1];
        // Closing is what the user does last, so the sizes have to be stored by the time the first
        // program is gone.
        window->close();
        QApplication::processEvents();
    }
    ASSERT_FALSE(columns.isEmpty());
    // A second program over the same settings, as after a restart; the harness is the only thing
    // the two have in common.
    Application app(harness.settings, harness.provider, realFactories(harness, documentView));
    auto [window, view] = open(app, march);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->size(), QSize(1300, 820));
    EXPECT_EQ(window->splitter()->sizes(), columns);
    EXPECT_EQ(view->sizes()[1], panel);
}

TEST(DocumentWindowTest, TheTitleIsTheProgramsOnceNoDocumentIsOpen) {
    DocumentWindow f;
    auto& [harness, app, window, march, april] = f;
    // Selects the record and tells whether the window's title now starts with its title. Each
    // later check for the program's name is meaningful only because this held just before.
    const auto opened = [&](const StoredDocument& record) {
        app.library().setSelection({record.id});
        QApplication::processEvents();
        return window->windowTitle().startsWith(QString::fromStdString(record.title()));
    };
    ASSERT_TRUE(opened(march));
    app.library().setSelection({});
    EXPECT_EQ(window->windowTitle(), "Vellumark");
    // The open document goes to the Trash.
    ASSERT_TRUE(opened(april));
    app.library().moveToTrash({april.id}, window->undoStack());
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Vellumark");
    // It is opened in the Trash, and the Trash is emptied.
    app.library().setScope(LibraryScope::trash());
    ASSERT_TRUE(opened(*app.library().itemWithID(april.id)));
    app.library().emptyTrash();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "Vellumark");
}

// The program's main window over a library of generated statements, imported
// as the user would: each named file with so many transactions.
struct ImportedWindow {
    // The members are unpacked by position with structured bindings in the tests, so their order
    // must not change without those lines.
    ModelHarness harness;
    Application app{harness.settings, harness.provider, realFactories(harness, documentView)};
    MainWindow* window = app.newWindow();
    LibraryModel& library = app.library();

    explicit ImportedWindow(const std::vector<std::pair<std::string, int>>& statements) {
        window->show();
        std::vector<fs::path> files;
        for (const auto& [name, transactions] : statements)
            files.push_back(modeltest::writeFile(harness.path("in/" + name),
                                                 modeltest::statementPdf(transactions)));
        // All files go in with one call, and the constructor returns only after the last has been
        // read, so the tests start with a quiet library.
        library.importFiles(files);
        EXPECT_TRUE(waitUntilIdle());
    }
    bool waitUntilIdle() const {
        return modeltest::waitUntil([this] { return modeltest::modelIdle(library); });
    }
    // Looks a record up by its source file, so no test depends on the order in which imports
    // finish. It returns a copy, which keeps showing the state at the time of the call; a missing
    // name fails the test and gives an empty record.
    StoredDocument named(const std::string& name) const {
        for (const StoredDocument& record : library.items())
            if (record.document.sourceName == name)
                return record;
        ADD_FAILURE() << name;
        return StoredDocument{};
    }
};

// A re-extraction is one step of the history, not its end: undoing it and
// then the edit made before it walks the document back to its first reading,
// and redo walks forward again.
TEST(DocumentWindowTest, UndoWalksBackThroughAReextractionToTheFirstReading) {
    ImportedWindow f({{"March.pdf", 6}});
    auto& [harness, app, window, library] = f;
    const StoredDocument first = f.named("March.pdf");
    library.setSelection({first.id});
    auto* workspace = dynamic_cast<Workspace*>(window->workspace());
    ASSERT_NE(workspace, nullptr);
    const Uuid table = first.document.pages.at(0).tables.at(0).id;
    workspace->commitEdit(CellRef{table, 1, 1}, "Rent");
    const Document edited = library.itemWithID(first.id)->document;
    ASSERT_NE(edited, first.document);

    // Calls the library directly, because the menu command would first ask about the typed cell.
    // The step goes to the window with the document's id, so that it can be matched with the
    // document on show.
    library.reextract(first.id, [window](const Uuid& id, std::unique_ptr<QUndoCommand> step) {
        window->keepDocumentStep(id, std::move(step));
    });
    ASSERT_TRUE(f.waitUntilIdle());
    const Document reread = library.itemWithID(first.id)->document;
    ASSERT_NE(reread, edited);

    QAction* undo = window->commands().action(Command::undo);
    QAction* redo = window->commands().action(Command::redo);
    // Triggers undo or redo as a user would and returns the document that results. Events are
    // handled before and after, because a changed reading makes the window exchange its workspace,
    // and the next step must meet the new one.
    const auto step = [&](QAction* action) {
        QCoreApplication::processEvents();
        window->commands().refresh();
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        QCoreApplication::processEvents();
        return library.itemWithID(first.id)->document;
    };
    EXPECT_EQ(step(undo), edited);
    // The edit was made in a workspace that has since been replaced. That it is still offered
    // shows that steps are carried over when the same document is read again.
    EXPECT_EQ(undo->text(), "Undo Edit Cell");
    EXPECT_EQ(step(undo), first.document);
    EXPECT_EQ(step(redo), edited);
    EXPECT_EQ(step(redo), reread);
    // A second round backwards: having been redone, the steps must still fit the documents they
    // change.
    EXPECT_EQ(step(undo), edited);
    EXPECT_EQ(step(undo), first.document);
}

// Leaving a document ends its workspace: its steps leave the window's history
// at once, its re-extraction's included, and a re-extraction that ends after
// the user left registers none; back on the document its history is empty.
// The library's steps stay.
TEST(DocumentWindowTest, LeavingADocumentTakesItsStepsAndItsReextractionsAway) {
    ImportedWindow f({{"March.pdf", 6}, {"April.pdf", 7}, {"May.pdf", 5}});
    auto& [harness, app, window, library] = f;
    const StoredDocument march = f.named("March.pdf");
    const StoredDocument april = f.named("April.pdf");
    const StoredDocument may = f.named("May.pdf");
    const auto document = [&] { return library.itemWithID(march.id)->document; };
    QAction* undo = window->commands().action(Command::undo);
    // Lists the steps that undo would walk through, oldest first. Those beyond the stack's index
    // are undone already and left out.
    const auto offered = [&] {
        QCoreApplication::processEvents();
        window->commands().refresh();
        std::vector<QString> steps;
        for (int i = 0; i < window->undoStack()->index(); ++i)
            steps.push_back(window->undoStack()->text(i));
        return steps;
    };
    const std::vector<QString> trashed{"Move to Trash"};
    // A step of the library at the bottom of the history, there to show that only the steps of the
    // document go.
    library.moveToTrash({may.id}, window->undoStack());

    // March is edited, then read again.
    library.setSelection({march.id});
    auto* workspace = dynamic_cast<Workspace*>(window->workspace());
    ASSERT_NE(workspace, nullptr);
    // Names the table without a cell, which is enough to tell setHeaderRows() which table it
    // applies to.
    workspace->selectCell(march.document.pages.at(0).tables.at(0).id, std::nullopt);
    // An edit that types no cell, so the re-extraction below is not held up by the question about
    // typed cells.
    workspace->setHeaderRows(3);
    window->commands().action(Command::reextract)->trigger();
    ASSERT_TRUE(f.waitUntilIdle());
    ASSERT_EQ(offered(),
              (std::vector<QString>{"Move to Trash", "Header Rows", "Re-extract Document"}));
    const Document reread = document();

    // On April only the library's step is left, and undo changes no part of March.
    library.setSelection({april.id});
    EXPECT_EQ(offered(), trashed);
    EXPECT_EQ(undo->text(), "Undo Move to Trash");
    // Back on March its history is gone; a new reading that ends while
    // nothing or several documents are shown leaves none either.
    library.setSelection({march.id});
    EXPECT_EQ(offered(), trashed);
    window->commands().action(Command::reextract)->trigger();
    // The document is left while its reading is still under way, so the step arrives when no
    // workspace is there to own it.
    library.setSelection({});
    ASSERT_TRUE(f.waitUntilIdle());
    // Shows that the reading did finish and was stored. Without this the empty history below could
    // simply mean that nothing had happened.
    ASSERT_NE(document(), reread);
    const Document rereadAgain = document();
    // Nothing, two documents, and then March again: coming back must not bring a withheld step to
    // light either.
    for (const std::unordered_set<Uuid>& selection :
         {std::unordered_set<Uuid>{}, {march.id, april.id}, {march.id}}) {
        library.setSelection(selection);
        EXPECT_EQ(offered(), trashed) << selection.size();
    }
    // The one step left is the library's, so it returns May from the Trash and leaves March as
    // last read.
    undo->trigger();
    EXPECT_FALSE(library.itemWithID(may.id)->trashedAt.has_value());
    EXPECT_EQ(document(), rereadAgain);
    EXPECT_EQ(offered(), std::vector<QString>{});
}

TEST(DocumentWindowTest, ReturnOnAStatementRowOpensTablesAfterThePaneHasReturned) {
    ModelHarness harness;
    const StoredDocument record = statementRecord(harness, 8, "statement.pdf");
    WorkspaceServices services = WorkspaceServices::ofProcess(harness.settings);
    services.harness = {};
    services.schedule = {};
    auto workspace = Workspace::create(record, std::nullopt, {}, services);
    // The list needs rows to act on, so a statement read without transactions has to stop the test
    // here.
    ASSERT_FALSE(workspace->statementAnalysis(std::nullopt).summary.transactions.empty());
    std::unique_ptr<QWidget> view(documentView(workspace));
    view->resize(1200, 800);
    view->show();
    for (const bool doubleClick : {false, true}) {
        // The first round ended on the Tables tab, so the second needs this to bring the statement
        // list back.
        workspace->setPanelTab(PanelTab::statement);
        auto* pane = view->findChild<StatementPane*>();
        ASSERT_NE(pane, nullptr);
        StatementListView* rows = pane->listView();
        ASSERT_NE(rows, nullptr);
        // A QPointer turns null when its object is deleted. Here it reveals whether changing tabs
        // destroyed the list while its own key or mouse handler was still running.
        const QPointer<StatementListView> list(rows);
        rows->setFocus();
        // Gives the list a current row; Return has nothing to open otherwise.
        QTest::keyClick(rows, Qt::Key_Down);
        if (doubleClick) {
            const QRect row = rows->visualRect(rows->model()->index(1, 0));
            QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            QTest::keyClick(rows, Qt::Key_Return);
        }
        EXPECT_EQ(workspace->panelTab(), PanelTab::tables);
        ASSERT_FALSE(list.isNull()); // still there when its handler returned
        EXPECT_FALSE(rows->isVisible());
        // Carries out deletions requested with deleteLater(), which would otherwise stay queued
        // and let the next check pass too early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Kept, hidden, for when its tab comes back.
        ASSERT_FALSE(list.isNull());
        EXPECT_FALSE(rows->isVisible());
        EXPECT_NE(view->findChild<TablesPane*>(), nullptr);
    }
}

TEST(DocumentWindowTest, HeldArrowsInTheWindowKeepTheCellInView) {
    ModelHarness harness;
    Application app(harness.settings, harness.provider, realFactories(harness, documentView));
    MainWindow* window = app.newWindow();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // 120 rows by 14 columns do not fit the window, so the arrows must scroll in both directions.
    const StoredDocument record = recordWith({tableWith(120, 14)}, "Long.pdf");
    app.library().setItems({record});
    app.library().setSelection({record.id});
    TableGrid* grid = nullptr;
    // The document's grid, once it takes the focus (not the document list).
    ASSERT_TRUE(QTest::qWaitFor([&] {
        grid = window->findChild<TableGrid*>();
        return grid && grid->hasFocus();
    }));
    QCoreApplication::processEvents();
    const Uuid table = record.document.pages[0].tables[0].id;
    auto* workspace = dynamic_cast<Workspace*>(window->workspace());
    workspace->selectCell(table, CellRef{table, 0, 0});
    // The cell must lie fully between top and bottom and begin to the right of the gutter. Its
    // right edge is not checked, as a column may be wider than what is left of the view.
    const auto inView = [&] {
        const auto rect = grid->cellRect(*workspace->selectedCell());
        return rect && rect->top() >= 0 && rect->bottom() <= grid->viewport()->height() &&
               rect->left() >= TableGrid::gutterWidth && rect->left() < grid->viewport()->width();
    };
    // Starting at row 0, column 0, the keys lead to row 90, then column 13, back up to row 30 and
    // back to column 0, so the view has to follow on all four sides.
    for (const auto& [key, presses] : std::vector<std::pair<Qt::Key, int>>{
             {Qt::Key_Down, 90}, {Qt::Key_Right, 13}, {Qt::Key_Up, 60}, {Qt::Key_Left, 13}}) {
        for (int press = 0; press < presses; ++press) {
            // Sent to whichever widget has the focus, as real keys are. If scrolling took the
            // focus from the grid, the selection would stop moving.
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_TRUE(inView()) << press;
        }
    }
}

// A new reading of the open document (its tables have new ids) keeps the
// Tables tab on the table at the same place, and falls back to the first.
TEST(DocumentWindowTest, ANewReadingKeepsTheTableTheUserWasOn) {
    DocumentWindow f;
    auto& [harness, app, window, march, april] = f;
    StoredDocument record = recordWith({tableWith(3, 2), tableWith(3, 2), tableWith(3, 2)});
    app.library().setItems({record});
    app.library().setSelection({record.id});
    QApplication::processEvents();
    auto* first = dynamic_cast<Workspace*>(window->workspace());
    ASSERT_NE(first, nullptr);
    const Uuid second = record.document.pages[0].tables[1].id;
    first->setSelectedTable(second);
    ASSERT_EQ(first->shownTable()->id, second);

    // Puts fresh tables with new random ids into the stored record. The new createdAt makes the
    // window treat it as another reading, so each call needs a value not used just before.
    const auto reread = [&](int tables, double createdAt) {
        std::vector<ExtractedTable> fresh;
        for (int i = 0; i < tables; ++i)
            fresh.push_back(tableWith(3, 2));
        // Starts from the library's copy, which may hold more than the test's own, such as the
        // time it was last opened.
        StoredDocument next = *app.library().itemWithID(record.id);
        next.document.pages[0].tables = fresh;
        next.document.createdAt = Date{createdAt};
        app.library().setItems({next});
        QApplication::processEvents();
        return fresh;
    };
    const auto three = reread(3, 100);
    auto* shown = window->workspace();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->item().document.createdAt, Date{100}); // a workspace of the new reading
    // The old id no longer exists, so the place in the document decides: the user was on index 1
    // and stays on index 1.
    EXPECT_EQ(shown->shownTable()->id, three[1].id);
    EXPECT_EQ(shown->panelTab(), PanelTab::tables);

    const auto one = reread(1, 200);
    ASSERT_NE(window->workspace(), nullptr);
    // One table leaves no index 1, and the first table takes its place.
    EXPECT_EQ(window->workspace()->shownTable()->id, one[0].id);
}

TEST(DocumentWindowTest, TheResultsPanelKeepsItsWidthBetweenDocuments) {
    DocumentWindow f;
    auto& [harness, app, window, march, april] = f;
    // The record's view, once shown and given its panes' widths.
    const auto openView = [&](const StoredDocument& record) {
        app.library().setSelection({record.id});
        DocumentWorkspaceView* view = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            view = nullptr;
            // The window may hold more than one document view at a time, so the right one is both
            // visible and showing this record's id.
            for (auto* candidate : window->findChildren<DocumentWorkspaceView*>())
                if (candidate->isVisible() && candidate->workspace()->item().id == record.id)
                    view = candidate;
            return view != nullptr;
        });
        QCoreApplication::processEvents();
        return shown ? view : nullptr;
    };
    DocumentWorkspaceView* view = openView(march);
    ASSERT_NE(view, nullptr);
    // Kept as the sum when the panel is set to 500, so the splitter takes the widths as they are
    // given.
    const int total = view->sizes().value(0) + view->sizes().value(1);
    view->setSizes({total - 500, 500});
    ASSERT_EQ(view->panel()->width(), 500);
    view = openView(april);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->panel()->width(), 500);
}

TEST(ApplicationTest, SingleWindowsAndAcknowledgementsFallback) {
    ModelHarness harness;
    Application app(harness.settings, harness.provider, {});
    auto* first = app.showShortcuts();
    // Asking again returns the window that is already there and does not open a second.
    EXPECT_EQ(app.showShortcuts(), first);
    auto* acks = app.showAcknowledgements();
    EXPECT_EQ(app.showAcknowledgements(), acks);
    EXPECT_GE(acks->minimumWidth(), 560);
    EXPECT_EQ(AcknowledgementsWindow::textOf(std::nullopt), "Acknowledgements file missing.");
    // The bytes FF FE are not valid UTF-8. A file that cannot be read as text is treated like a
    // missing one.
    const fs::path bad = modeltest::writeFile(harness.path("bad.md"), "\xff\xfe# x");
    EXPECT_EQ(AcknowledgementsWindow::textOf(bad), "Acknowledgements file missing.");
    const fs::path good = modeltest::writeFile(harness.path("good.md"), "# Title\n- item\n");
    EXPECT_EQ(AcknowledgementsWindow::textOf(good), "# Title\n- item\n");
    EXPECT_FALSE(app.perfFilterInstalled());
    // The program's name is left out, and so is the option together with the value after it; what
    // remains are the files.
    EXPECT_EQ(Application::openedFiles({"vellumark", "-VXLibraryPath", "/tmp/x", "a.pdf", "b.png"}),
              (std::vector<fs::path>{"a.pdf", "b.png"}));
}

TEST(ApplicationTest, ADateOrderPickedInSettingsRedatesAnOpenStatementPaneAndTheLibrary) {
    ModelHarness harness;
    // Day and month both up to 12 and no year: the order comes from the setting.
    StatementPdf::Statement statement = StatementPdf::generatedStatement(6, 25);
    statement.periodText = "01/01/2026 to 12/12/2026";
    // Each pair makes a valid date either way, and both readings run in ascending order: 1
    // February, 3 April, 5 June, or 2 January, 4 March, 6 May. The dates themselves thus give no
    // hint which is meant.
    const std::vector<std::string> dates{"01/02", "03/04", "05/06", "07/08", "09/10", "11/12"};
    for (std::size_t i = 0; i < dates.size(); ++i)
        statement.transactions[i].date = dates[i];
    const fs::path pdf =
        modeltest::writeFile(harness.path("ambiguous.pdf"), StatementPdf::write(statement));
    const ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder());
    StoredDocument record = recordWith({}, "ambiguous.pdf");
    record.document = extractDocument(pipeline, pdf, {}).document;
    // A stored check that no date order gives: the library makes it again.
    record.statementVerdict = StoredVerdict{StoredVerdict::Verdict::review, 99};
    // Set before the program starts, so the pane's first reading already uses it.
    harness.settings.setString("dateOrderPreference", "monthFirst");

    Application app(harness.settings, harness.provider,
                    realFactories(harness, [](std::shared_ptr<Workspace> workspace) -> QWidget* {
                        return new StatementPane(std::move(workspace));
                    }));
    MainWindow* window = app.newWindow();
    app.library().setItems({record});
    app.library().setSelection({record.id});
    auto* pane = window->findChild<StatementPane*>();
    ASSERT_NE(pane, nullptr);
    const auto firstDate = [&] {
        const auto& rows = pane->rowModel()->rows();
        // An empty list and a transaction without a date both give an empty string, which makes
        // the comparison fail and not crash.
        return rows.empty() ? std::string() : rows.front().transaction.date.value_or("");
    };
    ASSERT_EQ(pane->rowModel()->rows().size(), 6u);
    // 01/02 read month first is 2 January; the year comes from the statement's period.
    EXPECT_EQ(firstDate(), "2026-01-02");

    QComboBox* picker = app.showSettings()->datePicker();
    picker->setCurrentIndex(picker->findData("dayFirst"));
    // The same 01/02 is now 1 February. The open pane follows in the same call, with no events
    // handled in between.
    EXPECT_EQ(firstDate(), "2026-02-01");
    // Computed here from the same document, as the value the library has to arrive at. Its sweep
    // runs in the background, hence the wait.
    const StoredVerdict dayFirst = statementCheck(record.document, DateOrderPreference::dayFirst);
    EXPECT_TRUE(modeltest::waitUntil(
        [&] { return app.library().itemWithID(record.id)->statementVerdict == dayFirst; },
        std::chrono::seconds(30)));
    picker->setCurrentIndex(picker->findData("monthFirst"));
    EXPECT_EQ(firstDate(), "2026-01-02");
}

TEST(ApplicationTest, PasteboardItemsFollowWhatTheFocusedWidgetAnswers) {
    ModelHarness harness;
    Application app(harness.settings, harness.provider,
                    realFactories(harness, [](std::shared_ptr<Workspace> workspace) -> QWidget* {
                        return new DocumentWorkspaceView(std::move(workspace));
                    }));
    MainWindow* window = app.newWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const StoredDocument record = recordWith({tableWith(3, 2)});
    app.library().setItems({record});
    app.library().setSelection({record.id});
    auto* grid = window->findChild<TableGrid*>();
    ASSERT_NE(grid, nullptr);
    // The four states in the order cut, copy, paste, select all, which is how to read the lists
    // below.
    const auto enabled = [&] {
        window->commands().refresh(); // as before the Edit menu shows
        std::vector<bool> states;
        for (Command command : {Command::cut, Command::copy, Command::paste, Command::selectAll})
            states.push_back(window->commands().action(command)->isEnabled());
        return states;
    };
    const auto trigger = [&](Command command) { window->commands().action(command)->trigger(); };
    using States = std::vector<bool>;

    // The grid answers none of them: they are disabled and do nothing.
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(enabled(), (States{false, false, false, false}));
    // A known text on the clipboard, so that a copy which ought to do nothing would be noticed.
    QGuiApplication::clipboard()->setText("kept");
    trigger(Command::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    // The cell editor answers as a text field does.
    const Uuid table = record.document.pages[0].tables[0].id;
    window->workspace()->selectCell(table, CellRef{table, 1, 0});
    // Without a starting text the editor opens on the cell's own, and row 1, column 0 reads "10".
    window->workspace()->beginEditing(std::nullopt);
    QLineEdit* editor = grid->editor();
    ASSERT_TRUE(editor->isVisible());
    editor->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor->text(), "10");
    // Paste is already possible because the clipboard still holds "kept" from above.
    EXPECT_EQ(enabled(), (States{false, false, true, true})); // nothing selected yet
    trigger(Command::selectAll);
    EXPECT_EQ(enabled(), (States{true, true, true, true}));
    trigger(Command::copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "10");
    trigger(Command::cut);
    EXPECT_EQ(editor->text(), "");
    // The cut emptied the field, so there is nothing left to select, while the clipboard now holds
    // "10" for pasting.
    EXPECT_EQ(enabled(), (States{false, false, true, false}));
    trigger(Command::paste);
    EXPECT_EQ(editor->text(), "10");
    editor->setReadOnly(true);
    editor->selectAll();
    // A read-only field still lets its text be selected and copied, but neither cut nor replaced.
    EXPECT_EQ(enabled(), (States{false, true, false, true}));
}

TEST(SaveAndCopyTest, DialogChoiceWritesCancelAndErrorsDoNot) {
    MenuFixture f;
    f.open(recordWith({tableWith(2, 2)}));
    f.choice = f.harness.path("out.csv");
    f.commands->exportFocused(ExportFormat::csv);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].first.suggestedName, "March.csv");
    // The cells of tableWith(2, 2) are 0, 1 and 10, 11; lines end in CR LF, the last one too.
    EXPECT_EQ(readWhole(*f.choice), "0,1\r\n10,11\r\n");
    // No destination stands for a cancelled dialog.
    f.choice = std::nullopt;
    f.commands->exportFocused(ExportFormat::json);
    EXPECT_FALSE(fs::exists(f.harness.path("March.json")));
    const fs::path locked = f.harness.path("locked");
    fs::create_directories(locked);
    // Readable but not writable, so creating a file in it fails for an ordinary user.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    f.choice = locked / "out.csv";
    f.commands->exportFocused(ExportFormat::csv);
    // The rights are given back before the checks, so the temporary folder can be removed whatever
    // their outcome.
    fs::permissions(locked, fs::perms::owner_all);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(f.errors.size(), 1u);
        EXPECT_FALSE(fs::exists(locked / "out.csv"));
    }
}

TEST(SaveAndCopyTest, TheDialogStartsInTheLastExportFolderAndOffersTheFormatOnly) {
    ModelHarness harness;
    const fs::path first = harness.path("first");
    const fs::path second = harness.path("second");
    fs::create_directories(first);
    fs::create_directories(second);
    setLastExportFolder(first);
    // Made once and used for both exports, so the folder remembered after the first has to reach
    // the second through the stored setting and not through a new chooser.
    const auto choose = SaveAndCopy::saveDialog(nullptr);
    const auto run = [&](const ExportFlows::SaveRequest& request, const fs::path& pick) {
        QString shownFolder;
        QStringList filters;
        // Queued before the dialog opens and run by the dialog's own event loop. It notes what the
        // user would see, picks the file and accepts.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shownFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            dialog->selectFile(QString::fromStdString(pick.string()));
            // accept() is protected in QFileDialog but public in QDialog. The cast only opens the
            // way to it; being virtual, the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        });
        EXPECT_EQ(choose(request), pick);
        return std::pair(shownFolder.toStdString(), filters);
    };
    const auto [folder, filters] = run({"March.csv", "text/csv"}, second / "March.csv");
    EXPECT_EQ(folder, first.string());
    ASSERT_EQ(filters.size(), 1);
    // Only the requested format is offered, with the pattern for its extension.
    EXPECT_TRUE(filters[0].endsWith("(*.csv)")) << filters[0].toStdString();
    const auto [next, workbook] =
        run({"March.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
            second / "March.xlsx");
    EXPECT_EQ(next, second.string()); // where the last export went
    ASSERT_EQ(workbook.size(), 1);
    EXPECT_TRUE(workbook[0].endsWith("(*.xlsx)")) << workbook[0].toStdString();
}

TEST(SaveAndCopyTest, ClipboardCarriesBothTypes) {
    const auto copy = ExportFlows::tableCopy(tableWith(2, 2));
    SaveAndCopy::putOnClipboard(copy);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The same text must be there twice, as plain text for editors and as tab-separated values for
    // spreadsheets.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), copy.text);
    EXPECT_EQ(data->data("text/tab-separated-values").toStdString(), copy.text);
}

} // namespace
} // namespace vx
