#pragma once

// Small tables for the pipeline's tests, written as rows of cell texts.

#include <optional>
#include <string>
#include <vector>

#include "core/Table.h"
#include "platform/base/Uuid.h"

namespace vx::testing {

// "" is a cell without text.
inline ExtractedTable tableOf(const std::vector<std::vector<std::string>>& texts,
                              std::optional<GridGeometry> geometry = std::nullopt) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& row : texts) {
        std::vector<Cell> cells;
        for (const auto& text : row)
            cells.push_back(text.empty() ? emptyCell() : Cell{text, {}});
        rows.push_back(std::move(cells));
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 0, false,
                              std::move(geometry));
}

} // namespace vx::testing
