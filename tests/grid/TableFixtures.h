#pragma once

// Tables assembled directly from placed words, for the stages that edit or
// rebuild existing tables.

#include <optional>
#include <utility>
#include <vector>

#include "FragmentBuilder.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"

namespace vx::testing {

// Each cell holds the listed fragments; an empty list is an empty cell.
inline ExtractedTable tableOf(const std::vector<std::vector<std::vector<TextFragment>>>& cells,
                              int headerRowCount = 0,
                              std::optional<GridGeometry> geometry = std::nullopt) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& row : cells) {
        std::vector<Cell> built;
        for (const auto& fragments : row)
            built.push_back(cellFromFragments(fragments));
        rows.push_back(std::move(built));
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), headerRowCount,
                              false, std::move(geometry));
}

} // namespace vx::testing
