/*
 * Ties what the user does in a grid cell to calls on one workspace. Each lambda captures its own
 * shared pointer and passes its arguments straight on, so selection and editing state stay in the
 * workspace.
 */
#include "app/documentview/CellActions.h"

namespace vx {

CellActions makeCellActions(std::shared_ptr<Workspace> workspace) {
    CellActions actions;
    actions.select = [workspace](const CellRef& cell) { workspace->selectCell(cell.table, cell); };
    actions.edit = [workspace](const CellRef& cell) {
        workspace->selectCell(cell.table, cell);
        workspace->setEditingCell(cell);
    };
    actions.commit = [workspace](const CellRef& cell, const std::string& text) {
        workspace->commitEdit(cell, text);
    };
    actions.commitAndMove = [workspace](const CellRef& cell, const std::string& text,
                                        CellNavigator::Move move) {
        // The text is stored under its own cell before the selection moves on from it.
        workspace->commitEdit(cell, text);
        workspace->moveSelection(move);
    };
    actions.cancel = [workspace] { workspace->setEditingCell(std::nullopt); };
    actions.takeSeed = [workspace] { return workspace->takeEditSeed(); };
    actions.toggleHeader = [workspace](int row) { workspace->toggleHeaderRow(row); };
    return actions;
}

} // namespace vx
