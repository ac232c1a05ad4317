#pragma once

// The seven callbacks through which the grid's rows and cells act on the
// workspace. Each holds the workspace strongly, so a bundle keeps it alive
// until its last copy is dropped; the bundle has no other state.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/workspace/Workspace.h"

namespace vx {

struct CellActions {
    std::function<void(const CellRef& cell)> select;
    std::function<void(const CellRef& cell)> edit;
    std::function<void(const CellRef& cell, const std::string& text)> commit;
    std::function<void(const CellRef& cell, const std::string& text, CellNavigator::Move move)>
        commitAndMove;
    std::function<void()> cancel;
    std::function<std::optional<std::string>()> takeSeed;
    std::function<void(int row)> toggleHeader;
};

CellActions makeCellActions(std::shared_ptr<Workspace> workspace);

} // namespace vx
