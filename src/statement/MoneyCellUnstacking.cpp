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

ExtractedTable unstackMoneyCells(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                                 int headerRows) {
    std::vector<std::size_t> moneyColumns;
    const auto columns = static_cast<std::size_t>(table.columnCount());
    for (std::size_t i = 0; i < roles.size() && i < columns; ++i)
        if (roles[i] == ColumnRole::debit || roles[i] == ColumnRole::credit ||
            roles[i] == ColumnRole::amount || roles[i] == ColumnRole::balance)
            moneyColumns.push_back(i);
    ExtractedTable result = table;
    if (moneyColumns.size() < 2)
        return result;
    const int start = std::min(table.rowCount(), std::max(0, headerRows));
    for (int i = start; i + 1 < result.rowCount(); ++i) {
        auto& upper = result.rows[static_cast<std::size_t>(i)];
        auto& lower = result.rows[static_cast<std::size_t>(i + 1)];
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
        for (std::size_t m = 0; m < upper.size() && m < lower.size(); ++m) {
            if (upper[m].text)
                continue;
            if (const auto pair = stackedFragments(lower[m]); pair) {
                upper[m] = cellFromFragments({pair->first});
                lower[m] = cellFromFragments({pair->second});
            }
        }
    }
    return result;
}

} // namespace vx::StatementExtractor
