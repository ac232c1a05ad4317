#include "statement/CrossPageContinuation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "statement/SectionSigns.h"

namespace vx::CrossPageRules {

namespace {

// Whether the first row of `next` prints the first row of `previous` again,
// cell for cell and character for character.
bool repeatsFirstRow(const ExtractedTable& previous, const ExtractedTable& next) {
    if (previous.rows.empty())
        return next.rows.empty() || next.rows.front().empty();
    if (next.rows.empty())
        return false;
    const auto& earlier = previous.rows.front();
    const auto& later = next.rows.front();
    return std::equal(earlier.begin(), earlier.end(), later.begin(), later.end(),
                      [](const Cell& a, const Cell& b) { return a.text == b.text; });
}

// Whether `next` prints a money amount, decimals and all, in one of the
// columns that hold money in `previous`. A page that only lists account
// details or a payment slip in as many columns prints none; a page of
// transactions always does, if only the balance carried forward.
bool printsMoneyWherePreviousDoes(const ExtractedTable& previous, const ExtractedTable& next) {
    if (!previous.columnRoles)
        return true;
    std::vector<std::size_t> money;
    for (std::size_t c = 0; c < previous.columnRoles->size(); ++c) {
        const ColumnRole role = (*previous.columnRoles)[c].role;
        if (role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount ||
            role == ColumnRole::balance)
            money.push_back(c);
    }
    if (money.empty() || next.rows.empty())
        return true;
    return std::any_of(next.rows.begin(), next.rows.end(), [&](const std::vector<Cell>& row) {
        return std::any_of(money.begin(), money.end(), [&](std::size_t c) {
            return c < row.size() && row[c].text && CellText::isAmountWithDecimals(*row[c].text);
        });
    });
}

} // namespace

ContinuationVerdict continuationVerdict(const ExtractedTable& previous, const ExtractedTable& next,
                                        bool startsNearTop) {
    if (previous.pages.empty() || next.pages.empty())
        return ContinuationVerdict::newTable();
    // Compared in 64 bits: a page number read from a damaged record may be INT_MAX.
    if (static_cast<std::int64_t>(next.pages.front()) !=
        static_cast<std::int64_t>(previous.pages.back()) + 1)
        return ContinuationVerdict::newTable();
    if (SectionTableSigns::isSectionTable(previous) || SectionTableSigns::isSectionTable(next))
        return ContinuationVerdict::newTable();
    if (previous.columnCount() != next.columnCount() || !startsNearTop)
        return ContinuationVerdict::undecided();
    if (RuleSwitch::isRuleEnabled(Rule::continuationNeedsMoney) &&
        !printsMoneyWherePreviousDoes(previous, next))
        return ContinuationVerdict::newTable();
    if (previous.headerRowCount < 1)
        return ContinuationVerdict::continuation(false);
    return ContinuationVerdict::continuation(repeatsFirstRow(previous, next));
}

ExtractedTable mergeContinuation(ExtractedTable previous, ExtractedTable next,
                                 bool dropRepeatedHeader) {
    const std::size_t dropped =
        dropRepeatedHeader ? static_cast<std::size_t>(std::max(previous.headerRowCount, 1)) : 0;
    std::vector<std::vector<Cell>> rows = std::move(previous.rows);
    if (dropped < next.rows.size())
        rows.insert(
            rows.end(),
            std::make_move_iterator(next.rows.begin() + static_cast<std::ptrdiff_t>(dropped)),
            std::make_move_iterator(next.rows.end()));
    std::vector<int> pages = std::move(previous.pages);
    pages.insert(pages.end(), next.pages.begin(), next.pages.end());
    return makeExtractedTable(previous.id, std::move(pages), previous.bbox, std::move(rows),
                              previous.headerRowCount, previous.needsReview || next.needsReview,
                              std::nullopt);
}

} // namespace vx::CrossPageRules
