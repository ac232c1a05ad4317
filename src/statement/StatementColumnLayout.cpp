#include "statement/StatementColumnLayout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/LeadingDates.h"
#include "statement/NonAmountNumbers.h"
#include "statement/StatementRowKinds.h"
#include "statement/SummaryTables.h"

namespace vx::StatementExtractor {
namespace {

bool holds(const std::vector<ColumnRole>& roles, ColumnRole role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

bool anyMoney(const std::vector<ColumnRole>& roles) {
    return std::any_of(roles.begin(), roles.end(), isAmountRole);
}

template <typename Test> std::vector<int> positionsWhere(int lower, int upper, Test test) {
    std::vector<int> positions;
    for (int i = std::max(lower, 0); i < upper; ++i)
        if (test(i))
            positions.push_back(i);
    return positions;
}

// The column's body texts that hold more than spaces, trimmed.
std::vector<std::string_view> filledBodyTexts(const ExtractedTable& table, int column,
                                              int headerRows) {
    std::vector<std::string_view> texts;
    for (int r = headerRows; r < table.rowCount(); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        if (static_cast<std::size_t>(column) >= row.size())
            continue;
        const auto& text = row[static_cast<std::size_t>(column)].text;
        if (text && !text::trimWhitespace(*text).empty())
            texts.push_back(text::trimWhitespace(*text));
    }
    return texts;
}

// A column holds amounts in pence when at least this many body rows show
// them. Reason for the value not recorded.
constexpr int fewestPenceRows = 3;

// Whether the column holds money with pence (a sign or credit mark may
// follow) in at least three body rows and nothing else (a sheet or
// reference number is no amount).
bool holdsPenceAmounts(const ExtractedTable& table, int column, int headerRows) {
    static const text::Regex pence(R"(\d[.,]\d\d\)?[-+]?(\s*(CR|DR|Cr|Dr))?$)");
    const auto texts = filledBodyTexts(table, column, headerRows);
    return texts.size() >= fewestPenceRows &&
           std::all_of(texts.begin(), texts.end(),
                       [](std::string_view text) { return pence.contains(text); });
}

// A table of dates and descriptions whose one money column only its content
// named a balance (every value unsigned, no heading read): with no amount
// beside it there is no running balance to keep, and its rows would be no
// transactions. The column holds the amounts, as a card statement's unsigned
// purchases do on a page without a payment.
void loneMoneyColumnHoldsAmounts(StatementLayout& layout, const ExtractedTable& table) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::loneMoneyColumn, table) ||
        !holds(layout.roles, ColumnRole::date) || !holds(layout.roles, ColumnRole::description))
        return;
    const auto money = moneyColumnIndices(layout.roles, 0, static_cast<int>(layout.roles.size()));
    if (money.size() != 1)
        return;
    const auto column = static_cast<std::size_t>(money.front());
    const ColumnRoleGuess& guess = (*table.columnRoles)[column];
    if (guess.role == ColumnRole::balance && guess.source == "content" &&
        holdsPenceAmounts(table, money.front(), layout.headerRowCount))
        layout.roles[column] = ColumnRole::amount;
}

std::optional<StatementLayout> ownLayout(const ExtractedTable& table) {
    if (!table.columnRoles || static_cast<int>(table.columnRoles->size()) != table.columnCount())
        return std::nullopt;
    StatementLayout layout;
    for (const ColumnRoleGuess& guess : *table.columnRoles)
        layout.roles.push_back(guess.role);
    layout.headerRowCount = std::clamp(table.headerRowCount, 0, table.rowCount());
    loneMoneyColumnHoldsAmounts(layout, table);
    if (!anyMoney(layout.roles))
        return std::nullopt;
    if (holds(layout.roles, ColumnRole::balance) || holds(layout.roles, ColumnRole::date))
        return layout;
    if (RuleSwitch::isRuleEnabledForTable(Rule::embeddedDateSplit, table))
        for (std::size_t c = 0; c < layout.roles.size(); ++c)
            if (layout.roles[c] == ColumnRole::description &&
                descriptionCarriesDates(table, layout.headerRowCount, static_cast<int>(c)))
                return layout;
    return std::nullopt;
}

std::optional<StatementLayout> headerWordLayout(const ExtractedTable& table) {
    const int rows = std::min(table.rowCount(), 6);
    for (int r = 0; r < rows; ++r) {
        std::vector<ColumnRole> roles;
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)])
            roles.push_back(
                cell.text
                    ? HeaderKeywords::roleForHeaderText(*cell.text).value_or(ColumnRole::other)
                    : ColumnRole::other);
        if (anyMoney(roles) &&
            (holds(roles, ColumnRole::description) || holds(roles, ColumnRole::date)))
            return StatementLayout{std::move(roles), std::min(table.rowCount(), r + 1)};
    }
    return std::nullopt;
}

// Whether every text of the column's body is a word and none a date or an
// amount; false for a column without text.
bool holdsWordsOnly(const ExtractedTable& table, int column, int headerRows) {
    const auto texts = filledBodyTexts(table, column, headerRows);
    return !texts.empty() && std::none_of(texts.begin(), texts.end(), [](std::string_view text) {
        return CellText::isAmountText(text) || CellText::isDateLikeText(text) || parsesAsDate(text);
    });
}

// Card statements print the merchant's city and country in columns of their
// own after the description; they belong to it. Columns of words without a
// role between the description and the amounts join the description (a code
// column before the description does not).
void joinColumnsAfterDescription(StatementLayout& layout, const ExtractedTable& table) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::descriptionSideColumns, table))
        return;
    bool afterDescription = false;
    for (std::size_t c = 0; c < layout.roles.size(); ++c) {
        const ColumnRole role = layout.roles[c];
        if (isMoneyRole(role))
            return;
        if (role == ColumnRole::description) {
            afterDescription = true;
        } else if (afterDescription && role == ColumnRole::other &&
                   holdsWordsOnly(table, static_cast<int>(c), layout.headerRowCount)) {
            layout.roles[c] = ColumnRole::description;
        } else {
            afterDescription = false;
        }
    }
}

// A percentage rate ("19.49%", "29.49% (v)").
bool isRateText(std::string_view text) {
    static const text::Regex rate(R"(^\d{1,3}([.,]\d{1,4})?\s?%)");
    return rate.contains(text::trimWhitespace(text));
}

// A card's interest charge table: headings naming a percentage or interest
// rate over rows that each print a rate beside their figures, whatever dates
// they carry (the date a rate applies from). Its rows are no transactions.
bool isDatedRateTable(const ExtractedTable& table, std::string_view loweredHeader) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::datedRateTable, table) ||
        !Lexicon::contains(Lexicon::Term::rateTableHeading, loweredHeader))
        return false;
    int rated = 0;
    for (int r = table.headerRowCount; r < table.rowCount(); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        bool figures = false;
        bool rate = false;
        std::string_view first;
        for (const Cell& cell : row) {
            if (!cell.text || text::trimWhitespace(*cell.text).empty())
                continue;
            if (first.empty())
                first = text::trimWhitespace(*cell.text);
            rate = rate || isRateText(*cell.text);
            figures = figures || CellText::isAmountText(*cell.text);
        }
        if (rate)
            ++rated;
        else if (figures && !LineWords(first).opensAsTotal())
            return false;
    }
    return rated > 0;
}

} // namespace

std::optional<StatementLayout> statementColumnLayout(const ExtractedTable& table) {
    if (isAPRTable(table) || isPaymentSlipTable(table) || isInstalmentPlanTable(table))
        return std::nullopt;
    auto layout = ownLayout(table);
    if (!layout)
        layout = headerWordLayout(table);
    if (layout)
        joinColumnsAfterDescription(*layout, table);
    if (layout &&
        (isDateBalancePairs(layout->roles, table) || isSummaryFigureBox(layout->roles, table) ||
         isOpeningClosingStrip(layout->roles, table)))
        return std::nullopt;
    return layout;
}

bool isAPRTable(const ExtractedTable& table) {
    static const text::Regex aprWord(R"(\bAPR\b)");
    if (!RuleSwitch::isRuleEnabledForTable(Rule::cardStatement, table) || table.headerRowCount < 1)
        return false;
    std::string header;
    for (int r = 0; r < std::min(table.headerRowCount, table.rowCount()); ++r)
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)])
            if (cell.text)
                header += (header.empty() ? "" : " ") + *cell.text;
    const std::string lowered = text::lowercased(header);
    if (isDatedRateTable(table, lowered))
        return true;
    if (!Lexicon::contains(Lexicon::Term::aprHeading, lowered) && !aprWord.contains(header))
        return false;
    for (const auto& row : table.rows)
        for (const Cell& cell : row) {
            if (!cell.text)
                continue;
            const std::string_view trimmed = text::trimWhitespace(*cell.text);
            // A rate such as 19.99 has the shape of a day and month but is no
            // date; the date-like test already knows.
            if (CellText::isDateLikeText(trimmed))
                return false;
            if (parsesAsDate(*cell.text))
                return false;
        }
    return true;
}

bool isCardStatementText(std::string_view value) {
    const Lexicon::Text folded(value);
    const auto& phrases = Lexicon::phrases(Lexicon::Term::cardStatementPhrase);
    return std::count_if(phrases.begin(), phrases.end(), [&](const Lexicon::Phrase& phrase) {
               return folded.caseFolded().find(phrase.folded) != std::string::npos;
           }) >= 2;
}

std::vector<ColumnRole> moneyColumnRoles(const std::vector<ColumnRole>& roles) {
    std::vector<ColumnRole> money;
    std::copy_if(roles.begin(), roles.end(), std::back_inserter(money), isAmountRole);
    return money;
}

std::vector<int> moneyColumnIndices(const std::vector<ColumnRole>& roles, int lower, int upper) {
    return positionsWhere(lower, upper, [&](int i) {
        const auto role = roleAt(roles, i);
        return role && isMoneyRole(*role);
    });
}

std::vector<int> amountColumnsExcept(const std::vector<ColumnRole>& roles, int lower, int upper,
                                     int except) {
    return positionsWhere(lower, upper, [&](int i) {
        const auto role = roleAt(roles, i);
        return i != except && role && isAmountRole(*role);
    });
}

std::vector<int> descriptionColumnIndices(const std::vector<ColumnRole>& roles, int lower,
                                          int upper) {
    return positionsWhere(lower, upper,
                          [&](int i) { return roleAt(roles, i) == ColumnRole::description; });
}

std::vector<int> dateSearchColumns(const std::vector<ColumnRole>& roles, int lower, int upper,
                                   bool excludeDescription) {
    return positionsWhere(lower, upper, [&](int i) {
        const auto role = roleAt(roles, i);
        if (!role)
            return static_cast<std::size_t>(i) >= roles.size();
        return !isMoneyRole(*role) && !(excludeDescription && *role == ColumnRole::description);
    });
}

std::optional<int> moneyColumnUnderFragment(const std::vector<ColumnRole>& roles, int lower,
                                            int upper,
                                            const std::vector<std::optional<ClosedRange>>& ranges,
                                            const TextFragment& fragment) {
    const double centre = fragment.bbox().x + 0.5 * fragment.bbox().width;
    for (int i = std::max(lower, 0); i < upper; ++i) {
        const auto role = roleAt(roles, i);
        if (!role || !isAmountRole(*role) || static_cast<std::size_t>(i) >= ranges.size())
            continue;
        const auto& range = ranges[static_cast<std::size_t>(i)];
        if (range && centre >= range->lower && centre <= range->upper)
            return i;
    }
    return std::nullopt;
}

} // namespace vx::StatementExtractor
