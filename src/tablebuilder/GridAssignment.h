#pragma once

// Hand edits of a table under review.

#include <optional>
#include <string_view>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::GridAssignment {

// The cell that replaces one whose text the user typed: the text trimmed of
// white space and line breaks, held by one fragment of source userEdit and
// confidence 1.0 at the given page and box (a zero box when none is given);
// the shared empty cell when nothing is left after trimming.
Cell userEditCell(std::string_view text, int page, std::optional<BoundingBox> box);

} // namespace vx::GridAssignment
