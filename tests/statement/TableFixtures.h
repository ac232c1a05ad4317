#pragma once

// Tables for the statement-facts tests, built from cell texts, with or without
// the fragments a page would give them.

#include <optional>
#include <string>
#include <vector>

#include "core/Table.h"
#include "platform/base/Uuid.h"

namespace vx::testing {

// Cells holding only their texts; an empty text leaves the cell without text.
inline ExtractedTable tableOfTexts(const std::vector<std::vector<std::string>>& texts,
                                   int headerRowCount = 1, std::vector<int> pages = {0},
                                   std::optional<BoundingBox> bbox = std::nullopt) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& rowTexts : texts) {
        std::vector<Cell> row;
        for (const auto& cellText : rowTexts) {
            Cell cell;
            if (!cellText.empty())
                cell.text = cellText;
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    return makeExtractedTable(Uuid::random(), std::move(pages), bbox, std::move(rows),
                              headerRowCount, false, std::nullopt);
}

inline std::vector<ColumnRoleGuess> rolesOf(const std::vector<ColumnRole>& roles) {
    std::vector<ColumnRoleGuess> guesses;
    for (const ColumnRole role : roles)
        guesses.push_back({role, 0.9, "header"});
    return guesses;
}

} // namespace vx::testing
