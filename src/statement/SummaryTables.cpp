/*
 * Judges from column roles, header words and cell text whether a table only summarises, and
 * whether section headings may sign its amounts. Each test reads one table, keeps no state and
 * answers no while its rule is switched off. Row reading stores the answer of sectionsMaySign per
 * table and hands a line to sectionHeadingSign only where that was yes, so a heading cannot
 * overturn signs the column prints itself.
 */
#include "statement/SummaryTables.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "platform/text/Text.h"
#include "statement/SectionSigns.h"

namespace vx::StatementExtractor {

bool isDateBalancePairs(const std::vector<ColumnRole>& roles, const ExtractedTable& table) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::dateBalancePairs, table))
        return false;
    if (std::find(roles.begin(), roles.end(), ColumnRole::description) != roles.end())
        return false;
    int pairs = 0;
    // Date, money, date, money counts at c = 0 and c = 2 and passes; date, date, money counts once
    // and fails. Comparing c + 1 keeps an empty role list from wrapping below zero.
    for (std::size_t c = 0; c + 1 < roles.size(); ++c)
        if (roles[c] == ColumnRole::date && isMoneyRole(roles[c + 1]))
            ++pairs;
    return pairs >= 2;
}

bool isSummaryFigureBox(const std::vector<ColumnRole>& roles, const ExtractedTable& table) {
    // Shares its switch with isDateBalancePairs: turning that rule off disables both tests.
    if (table.headerRowCount < 1 ||
        !RuleSwitch::isRuleEnabledForTable(Rule::dateBalancePairs, table))
        return false;
    bool named = false;
    for (int r = 0; r < std::min(table.headerRowCount, table.rowCount()); ++r)
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)])
            named = named ||
                    (cell.text && (Lexicon::contains(Lexicon::Term::amountDue, *cell.text) ||
                                   Lexicon::contains(Lexicon::Term::minimumPayment, *cell.text)));
    if (!named)
        return false;
    // Blank description cells and cells beyond the known roles do not count against the box; with
    // no body rows the header alone decides.
    for (int r = table.headerRowCount; r < table.rowCount(); ++r) {
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < std::min(row.size(), roles.size()); ++c)
            if (roles[c] == ColumnRole::description && row[c].text &&
                !text::trimWhitespace(*row[c].text).empty())
                return false;
    }
    return true;
}

bool isInstalmentPlanTable(const ExtractedTable& table) {
    if (table.headerRowCount < 1 ||
        !RuleSwitch::isRuleEnabledForTable(Rule::instalmentPlanTables, table))
        return false;
    bool plan = false;
    bool remaining = false;
    for (int r = 0; r < std::min(table.headerRowCount, table.rowCount()); ++r)
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)]) {
            if (!cell.text)
                continue;
            const std::string folded = Lexicon::foldedWithoutAccents(*cell.text);
            // Whole words are compared, and the two may stand in different header cells or rows.
            for (const auto word : text::wordRuns(folded, text::isLetter)) {
                plan = plan || Lexicon::isWord(Lexicon::Term::instalmentWord, word);
                remaining = remaining || Lexicon::isWord(Lexicon::Term::remainingWord, word);
            }
        }
    return plan && remaining;
}

std::optional<ColumnRole> sectionHeadingSign(std::string_view line) {
    if (!RuleSwitch::isRuleEnabled(Rule::inTableSectionSigns))
        return std::nullopt;
    return SectionTableSigns::headingSign(line);
}

bool sectionsMaySign(const ExtractedTable& table, const std::vector<ColumnRole>& roles) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::inTableSectionSigns, table))
        return false;
    std::optional<int> amountColumn;
    for (std::size_t c = 0; c < roles.size(); ++c) {
        // A debit or credit column already gives the direction, and with two amount columns a
        // heading could not say which it signs.
        if (roles[c] == ColumnRole::debit || roles[c] == ColumnRole::credit)
            return false;
        if (roles[c] == ColumnRole::amount) {
            if (amountColumn)
                return false;
            amountColumn = static_cast<int>(c);
        }
    }
    return amountColumn && !SectionTableSigns::amountColumnIsSigned(table, *amountColumn);
}

} // namespace vx::StatementExtractor
