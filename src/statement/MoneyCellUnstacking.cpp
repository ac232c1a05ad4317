#include "statement/MoneyCellUnstacking.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "grid/CellText.h"

namespace vx::StatementExtractor {
namespace {

// Two fragments of a cell stand one above the other, rather than side by side
// on one line, when the lower one's top is more than this many of the upper
// one's heights below the upper one's top. Reason for the value not recorded.
constexpr double stackedOffsetHeights = 0.5;

// The two fragments of a cell printed one above the other, upper first.
std::optional<std::pair<TextFragment, TextFragment>> stackedFragments(const Cell& cell) {
    if (cell.fragments.size() != 2)
        return std::nullopt;
    std::vector<TextFragment> ordered = cell.fragments;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const TextFragment& a, const TextFragment& b) { return a.bbox().y < b.bbox().y; });
    if (ordered[1].bbox().y - ordered[0].bbox().y <=
        stackedOffsetHeights * ordered[0].bbox().height)
        return std::nullopt;
    return std::pair{ordered[0], ordered[1]};
}

bool hasText(const std::vector<Cell>& row, std::size_t column) {
    return column < row.size() && row[column].text.has_value();
}

} // namespace

std::optional<ExtractedTable> unstackedMoneyCells(const ExtractedTable& table,
                                                  const std::vector<ColumnRole>& roles,
                                                  int headerRows) {
    std::vector<std::size_t> moneyColumns;
    const auto columns = static_cast<std::size_t>(table.columnCount());
    for (std::size_t i = 0; i < roles.size() && i < columns; ++i)
        if (roles[i] == ColumnRole::debit || roles[i] == ColumnRole::credit ||
            roles[i] == ColumnRole::amount || roles[i] == ColumnRole::balance)
            moneyColumns.push_back(i);
    if (moneyColumns.size() < 2)
        return std::nullopt;
    // The table is copied at its first split cell; rows are read from the copy
    // from then on, so that a row split as the lower one is seen as split.
    std::optional<ExtractedTable> result;
    const int start = std::min(table.rowCount(), std::max(0, headerRows));
    for (int i = start; i + 1 < table.rowCount(); ++i) {
        const auto& rows = result ? result->rows : table.rows;
        const auto& upper = rows[static_cast<std::size_t>(i)];
        const auto& lower = rows[static_cast<std::size_t>(i + 1)];
        const bool moneyEmpty = std::none_of(moneyColumns.begin(), moneyColumns.end(),
                                             [&](std::size_t m) { return hasText(upper, m); });
        bool dated = false;
        for (std::size_t c = 0; c < upper.size() && c < roles.size(); ++c)
            dated = dated || (roles[c] == ColumnRole::date && upper[c].text.has_value());
        if (!moneyEmpty || !dated)
            continue;
        int stackedMoney = 0;
        bool allStacked = true;
        for (const std::size_t m : moneyColumns) {
            if (!hasText(lower, m))
                continue;
            ++stackedMoney;
            const auto pair = stackedFragments(lower[m]);
            allStacked = allStacked && pair && CellText::isAmountText(pair->first.text) &&
                         CellText::isAmountText(pair->second.text);
        }
        if (stackedMoney < 2 || !allStacked)
            continue;
        if (!result)
            result = table;
        auto& upperCells = result->rows[static_cast<std::size_t>(i)];
        auto& lowerCells = result->rows[static_cast<std::size_t>(i + 1)];
        for (std::size_t m = 0; m < upperCells.size() && m < lowerCells.size(); ++m) {
            if (upperCells[m].text)
                continue;
            if (const auto pair = stackedFragments(lowerCells[m]); pair) {
                upperCells[m] = cellFromFragments({pair->first});
                lowerCells[m] = cellFromFragments({pair->second});
            }
        }
    }
    return result;
}

} // namespace vx::StatementExtractor
