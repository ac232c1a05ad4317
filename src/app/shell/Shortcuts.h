#pragma once

// The commands of the menus with their keys, and the keyboard shortcuts card
// made from the same table, so that the card never disagrees with the menus.

#include <string>
#include <vector>

#include <QKeySequence>
#include <QList>

namespace vx {

enum class Command {
    acknowledgements,
    keyboardShortcuts,
    newWindow,
    newFolder,
    import,
    openSampleStatement,
    reextract,
    exportExcel,
    exportAll,
    closeWindow,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    findInLibrary,
    copyTable,
    editCell,
    settings,
    tabTables,
    tabText,
    tabStatement,
    showThumbnails,
    showAllTables,
    showFurniture,
    zoomIn,
    zoomOut,
    actualSize,
    fitWidth,
    nextIssue,
    previousIssue,
    showLowConfidence,
    showCellOnPage,
    nextTable,
    previousTable,
    nextPage,
    previousPage,
    review,
    rereadEmptyCells,
    revertReview,
};

// The keys of a command, the first being the one shown; empty for none.
QList<QKeySequence> commandShortcuts(Command command);

struct ShortcutRow {
    std::string keys; // in this platform's notation ("Ctrl+O")
    std::string action;
    std::vector<Command> commands; // the menu commands the keys belong to
};
struct ShortcutSection {
    std::string title;
    std::vector<ShortcutRow> rows;
};

// "Grid", "Review", "Navigate", "File", in that order.
const std::vector<ShortcutSection>& shortcutSections();

} // namespace vx
