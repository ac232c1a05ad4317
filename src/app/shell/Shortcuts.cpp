#include "app/shell/Shortcuts.h"

#include <QStringList>

namespace vx {

QList<QKeySequence> commandShortcuts(Command command) {
    using K = QKeySequence;
    switch (command) {
    case Command::keyboardShortcuts:
        return {K(Qt::CTRL | Qt::Key_Slash)};
    case Command::newWindow:
        return {K(K::New)};
    case Command::newFolder:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)};
    case Command::import:
        return {K(Qt::CTRL | Qt::Key_O)};
    case Command::exportExcel:
        return {K(Qt::CTRL | Qt::Key_E)};
    case Command::exportAll:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_E)};
    case Command::closeWindow:
        return {K(Qt::CTRL | Qt::Key_W)};
    case Command::quit:
        return {K(Qt::CTRL | Qt::Key_Q)};
    case Command::undo:
        return {K(Qt::CTRL | Qt::Key_Z)};
    case Command::redo:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    case Command::cut:
        return {K(K::Cut)};
    case Command::copy:
        return {K(K::Copy)};
    case Command::paste:
        return {K(K::Paste)};
    case Command::selectAll:
        return {K(K::SelectAll)};
    case Command::findInLibrary:
        return {K(Qt::CTRL | Qt::Key_F)};
    case Command::copyTable:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)};
    case Command::settings:
        return {K(Qt::CTRL | Qt::Key_Comma)};
    // Alt+digit picks a tab and F9 shows or hides a side pane, as elsewhere on
    // the desktop; the desktop itself keeps Ctrl+Alt+T and the Super key.
    case Command::tabTables:
        return {K(Qt::ALT | Qt::Key_1)};
    case Command::tabText:
        return {K(Qt::ALT | Qt::Key_2)};
    case Command::tabStatement:
        return {K(Qt::ALT | Qt::Key_3)};
    case Command::showThumbnails:
        return {K(Qt::Key_F9)};
    case Command::zoomIn:
        return {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)};
    case Command::zoomOut:
        return {K(Qt::CTRL | Qt::Key_Minus)};
    case Command::actualSize:
        return {K(Qt::CTRL | Qt::Key_0)};
    case Command::fitWidth:
        return {K(Qt::CTRL | Qt::Key_9)};
    case Command::nextIssue:
        return {K(Qt::CTRL | Qt::Key_Apostrophe)};
    case Command::previousIssue:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Apostrophe)};
    case Command::showLowConfidence:
        return {K(Qt::CTRL | Qt::Key_L)};
    case Command::showCellOnPage:
        return {K(Qt::CTRL | Qt::Key_J)};
    case Command::nextTable:
        return {K(Qt::CTRL | Qt::Key_BracketRight)};
    case Command::previousTable:
        return {K(Qt::CTRL | Qt::Key_BracketLeft)};
    // Ctrl+Alt with an arrow switches workspaces on several desktops.
    case Command::nextPage:
        return {K(Qt::CTRL | Qt::Key_PageDown)};
    case Command::previousPage:
        return {K(Qt::CTRL | Qt::Key_PageUp)};
    case Command::review:
        return {K(Qt::CTRL | Qt::Key_R)};
    case Command::rereadEmptyCells:
        return {K(Qt::CTRL | Qt::SHIFT | Qt::Key_R)};
    case Command::acknowledgements:
    case Command::openSampleStatement:
    case Command::reextract:
    case Command::editCell:
    case Command::showAllTables:
    case Command::showFurniture:
    case Command::revertReview:
        return {};
    }
    return {};
}

namespace {

// The shown keys of the commands, joined by " / ".
std::string keysOf(const std::vector<Command>& commands) {
    QStringList keys;
    for (const Command command : commands)
        keys << commandShortcuts(command).value(0).toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(" / ")).toStdString();
}

ShortcutRow fixedRow(std::string keys, std::string action) {
    return {std::move(keys), std::move(action), {}};
}

ShortcutRow commandRow(std::vector<Command> commands, std::string action) {
    return {keysOf(commands), std::move(action), std::move(commands)};
}

} // namespace

const std::vector<ShortcutSection>& shortcutSections() {
    static const std::vector<ShortcutSection> sections{
        {"Grid",
         {fixedRow("↑ ↓ ← →", "Move the selection"), fixedRow("Ctrl + arrow", "Jump to the edge"),
          fixedRow("Tab / Shift+Tab", "Next / previous cell"),
          fixedRow("Return / Shift+Return", "Down / up (back to the Tab column)"),
          fixedRow("F2 or type", "Edit the cell"), fixedRow("Esc", "Deselect")}},
        {"Review",
         {commandRow({Command::nextIssue}, "Next cell to check"),
          commandRow({Command::previousIssue}, "Previous cell to check"),
          commandRow({Command::showLowConfidence}, "Show low-confidence cells"),
          commandRow({Command::review}, "Review grid"),
          commandRow({Command::rereadEmptyCells}, "Re-read empty cells"),
          commandRow({Command::undo, Command::redo}, "Undo / redo")}},
        {"Navigate",
         {commandRow({Command::nextTable, Command::previousTable}, "Next / previous table"),
          commandRow({Command::nextPage, Command::previousPage}, "Next / previous page"),
          commandRow({Command::showCellOnPage}, "Show cell on page"),
          commandRow({Command::tabTables, Command::tabText, Command::tabStatement},
                     "Tables / Text / Statement"),
          commandRow({Command::showThumbnails}, "Page thumbnails")}},
        {"File",
         {commandRow({Command::import}, "Import"),
          commandRow({Command::exportExcel}, "Export as Excel"),
          commandRow({Command::exportAll}, "Export all"),
          commandRow({Command::copyTable}, "Copy table"),
          commandRow({Command::zoomIn, Command::zoomOut, Command::actualSize, Command::fitWidth},
                     "Zoom in / out / actual / fit")}},
    };
    return sections;
}

} // namespace vx
