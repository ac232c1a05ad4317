#include "statement/NonAmountNumbers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "platform/text/Text.h"
#include "statement/LeadingDates.h"
#include "statement/StatementRowKinds.h"

namespace vx::StatementExtractor {

namespace {

// Whether a text's words (runs of letters and digits) hold one of the phrases.
bool namesAny(std::string_view value, Lexicon::Term term) {
    const std::string lowered = text::lowercased(value);
    return Lexicon::holdsWords(term, text::wordRuns(lowered, text::isLetterOrDigit));
}

bool isDated(std::string_view value) {
    const std::string_view trimmed = text::trimWhitespace(value);
    return !trimmed.empty() && (parsesAsDate(trimmed) || splitLeadingDate(trimmed, false));
}

// Digits, spaces and hyphens make an account, card or sort-code number when
// they hold at least this many digits. Reason for the value not recorded.
constexpr int fewestIdentifierDigits = 4;

// Digits in groups set off by spaces or hyphens, at least four of them, and no
// decimal mark: how account, card and sort-code numbers print.
bool looksLikeIdentifier(std::string_view value) {
    const std::string_view trimmed = text::trimWhitespace(value);
    int digits = 0;
    for (const char c : trimmed) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != ' ' && c != '-')
            return false;
    }
    return digits >= fewestIdentifierDigits;
}

const std::string* cellText(const ExtractedTable& table, int row, int column) {
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= cells.size())
        return nullptr;
    const auto& value = cells[static_cast<std::size_t>(column)].text;
    if (!value || text::trimWhitespace(*value).empty())
        return nullptr;
    return &*value;
}

} // namespace

namespace {

bool rowIsDated(const std::vector<Cell>& cells) {
    return std::any_of(cells.begin(), cells.end(),
                       [](const Cell& cell) { return cell.text && isDated(*cell.text); });
}

// The first row with at most one dated row below it: the second-last dated
// row, or the first row when fewer than two are dated. No row above it can
// head a slip.
int lastDatesStart(const ExtractedTable& table) {
    int dated = 0;
    for (int r = table.rowCount() - 1; r >= 0; --r)
        if (rowIsDated(table.rows[static_cast<std::size_t>(r)]) && ++dated == 2)
            return r;
    return 0;
}

// The first row in [beginRow, endRow) that heads a payment slip: it names the
// slip's fields and an identifier, prints no amount of its own, and has at
// most one dated row below it.
std::optional<int> firstSlipHeading(const ExtractedTable& table, int beginRow, int endRow) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::paymentSlipTable, table))
        return std::nullopt;
    using Lexicon::Term;
    for (int r = beginRow; r < std::min(endRow, table.rowCount()); ++r) {
        bool amount = false;
        bool slipField = false;
        bool identifier = false;
        // A phrase stands within one cell.
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)]) {
            if (!cell.text)
                continue;
            amount = amount || CellText::isAmountText(text::trimWhitespace(*cell.text));
            slipField = slipField || namesAny(*cell.text, Term::paymentSlipWord);
            identifier = identifier || namesAny(*cell.text, Term::identifierLabel);
        }
        if (!amount && slipField && identifier && datedRowCount(table, r + 1) <= 1)
            return r;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> paymentSlipStart(const ExtractedTable& table) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::paymentSlipTable, table))
        return std::nullopt;
    return firstSlipHeading(table, lastDatesStart(table), table.rowCount());
}

// Only a slip heading among the header rows makes the whole table a slip, so
// the body is not searched.
bool isPaymentSlipTable(const ExtractedTable& table) {
    return firstSlipHeading(table, 0, std::max(table.headerRowCount, 1)).has_value();
}

int datedRowCount(const ExtractedTable& table, int fromRow) {
    int dated = 0;
    for (int r = std::max(fromRow, 0); r < table.rowCount(); ++r)
        if (rowIsDated(table.rows[static_cast<std::size_t>(r)]))
            ++dated;
    return dated;
}

std::set<std::pair<int, int>> labelledIdentifierCells(const ExtractedTable& table) {
    std::set<std::pair<int, int>> cells;
    if (!RuleSwitch::isRuleEnabledForTable(Rule::labelledIdentifiers, table))
        return cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const std::string* label = cellText(table, r, c);
            if (!label || !namesAny(*label, Lexicon::Term::identifierLabel))
                continue;
            for (int below = r + 1; below < table.rowCount(); ++below) {
                const std::string* value = cellText(table, below, c);
                if (!value || !looksLikeIdentifier(*value))
                    break;
                cells.emplace(below, c);
            }
        }
    }
    return cells;
}

} // namespace vx::StatementExtractor
