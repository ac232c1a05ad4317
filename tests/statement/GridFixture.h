#pragma once

// Tables from grids of texts: each non-empty text is one fragment, column c
// starting at x = 0.05 + 0.18 c, row r at y = 0.1 + 0.03 r.

#include <optional>
#include <string>
#include <vector>

#include "core/Table.h"
#include "grid/FragmentBuilder.h"

namespace vx::testing {

inline double columnX(std::size_t column) {
    return 0.05 + 0.18 * double(column);
}

inline ExtractedTable gridTable(const std::vector<std::vector<std::string>>& texts,
                                int headerRows = 1,
                                std::optional<std::vector<ColumnRole>> roles = std::nullopt,
                                std::string source = "header") {
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<Cell> cells;
        for (std::size_t c = 0; c < texts[r].size(); ++c)
            cells.push_back(
                texts[r][c].empty()
                    ? emptyCell()
                    : cellFromFragments({word(texts[r][c], columnX(c), 0.1 + 0.03 * double(r),
                                              0.006 * double(texts[r][c].size()))}));
        rows.push_back(std::move(cells));
    }
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, BoundingBox{0.05, 0.1, 0.9, 0.5},
                                              std::move(rows), headerRows, false, std::nullopt);
    if (roles) {
        std::vector<ColumnRoleGuess> guesses;
        for (const ColumnRole role : *roles)
            guesses.push_back({role, 0.9, source});
        table.columnRoles = guesses;
    }
    return table;
}

// The roles of a current account's columns: Date | Description | Paid out | Paid in | Balance.
inline const std::vector<ColumnRole> paidOutPaidIn{ColumnRole::date, ColumnRole::description,
                                                   ColumnRole::debit, ColumnRole::credit,
                                                   ColumnRole::balance};

} // namespace vx::testing
