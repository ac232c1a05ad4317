#include "grid/HeaderRules.h"

#include <algorithm>

#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::HeaderRules {
namespace {

bool rowHasNumericCell(const std::vector<std::string>& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const std::string& text) { return isNumericCellText(text); });
}

} // namespace

bool isNumericCellText(std::string_view value) {
    static constexpr std::u32string_view allowed = U",.()-+%/ ₫$€£¥₹";
    const std::string_view trimmed = text::trim(value, text::isSpaceOrTab);
    bool hasNumber = false;
    for (std::size_t offset = 0; offset < trimmed.size();) {
        const char32_t c = text::detail::decodeAt(trimmed, offset);
        if (text::isNumeric(c))
            hasNumber = true;
        else if (allowed.find(c) == std::u32string_view::npos)
            return false;
    }
    return hasNumber;
}

namespace {

// The first row heads the table when it labels at least half its cells (at
// least smallRowLabels in a row of fewer than smallRowCells cells) and at
// least this share of the rows below hold a number. Reason for the values not
// recorded.
constexpr std::ptrdiff_t smallRowCells = 4;
constexpr std::ptrdiff_t smallRowLabels = 2;
constexpr double numericRowShare = 0.6;

} // namespace

std::optional<int> applyHeaderRules(const ExtractedTable& table) {
    const auto grid = table.textGrid();
    if (grid.size() < 2)
        return std::nullopt;
    const auto& first = grid.front();
    if (rowHasNumericCell(first))
        return 0;
    const auto labels = std::count_if(first.begin(), first.end(),
                                      [](const std::string& text) { return !text.empty(); });
    const auto cells = static_cast<std::ptrdiff_t>(first.size());
    const std::ptrdiff_t needed = cells < smallRowCells ? smallRowLabels : cells / 2;
    if (labels < needed)
        return std::nullopt;
    const auto numericRows = std::count_if(grid.begin() + 1, grid.end(), rowHasNumericCell);
    if (static_cast<double>(numericRows) >= numericRowShare * static_cast<double>(grid.size() - 1))
        return 1;
    return std::nullopt;
}

} // namespace vx::HeaderRules
