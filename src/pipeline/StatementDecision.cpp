#include "pipeline/StatementDecision.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/RuleSwitch.h"
#include "pipeline/AssemblyTrace.h"
#include "statement/AmountLineRecords.h"
#include "statement/DateCarryDown.h"

namespace vx::StatementDecision {

namespace {

// A table counts towards a statement by roles with at least this many body
// rows. Reason for the value not recorded.
constexpr int minimumBodyRows = 3;

bool isStatementRoleTable(const ExtractedTable& table) {
    if (!table.columnRoles)
        return false;
    std::set<ColumnRole> roles;
    for (const auto& guess : *table.columnRoles)
        roles.insert(guess.role);
    return roles.contains(ColumnRole::date) && roles.contains(ColumnRole::balance) &&
           (roles.contains(ColumnRole::debit) || roles.contains(ColumnRole::credit) ||
            roles.contains(ColumnRole::amount));
}

bool anyTable(const std::vector<Page>& pages, const auto& test) {
    return std::any_of(pages.begin(), pages.end(), [&](const Page& page) {
        return std::any_of(page.tables.begin(), page.tables.end(), test);
    });
}

std::string documentTypeText(const std::optional<DocumentType>& type) {
    return type ? std::string(toRaw(*type)) : std::string("undecided");
}

// The roles of the table's columns that have one, left to right; empty
// without roles.
std::vector<ColumnRole> namedColumnRoles(const ExtractedTable& table) {
    std::vector<ColumnRole> roles;
    if (table.columnRoles)
        for (const auto& guess : *table.columnRoles)
            if (guess.role != ColumnRole::other)
                roles.push_back(guess.role);
    return roles;
}

// Carries each table's dates down its rows. A page's first dated table with as
// many columns as the last dated table of the page before starts from that
// table's last date: where a day runs over a page break, the next page prints
// no date on its first rows. So does one whose columns hold the same roles in
// the same order when the two differ only in columns without a role (a stray
// mark read as a column of its own on one page). On a sheet of two pages side
// by side, a table wholly right of the page's last dated table is the next
// printed page and starts from that table's last date alike.
void carryDatesDown(std::vector<Page>& pages) {
    struct LastDate {
        StatementRules::CarriedDate date;
        int columns = 0;
        std::vector<ColumnRole> roles;
        std::optional<BoundingBox> box;
    };
    const bool acrossPages = RuleSwitch::isRuleEnabled(Rule::dateAcrossPages);
    const bool acrossHalves = RuleSwitch::isRuleEnabled(Rule::dateAcrossSideBySidePages);
    std::optional<LastDate> before;
    for (auto& page : pages) {
        std::optional<LastDate> pageLast;
        for (auto& table : page.tables) {
            std::optional<StatementRules::CarriedDate> dateBefore;
            const auto continues = [&](const LastDate& last) {
                return last.columns == table.columnCount() ||
                       (RuleSwitch::isRuleEnabledForTable(Rule::dateAcrossPagesSameRoles, table) &&
                        !last.roles.empty() && last.roles == namedColumnRoles(table));
            };
            if (acrossPages && !pageLast && before && continues(*before))
                dateBefore = before->date;
            else if (acrossHalves && pageLast && pageLast->box && table.bbox &&
                     table.bbox->x >= pageLast->box->maxX() && continues(*pageLast))
                dateBefore = pageLast->date;
            auto result = StatementRules::applyStatementRules(std::move(table), dateBefore);
            table = std::move(result.table);
            if (result.lastDate)
                pageLast = LastDate{std::move(*result.lastDate), table.columnCount(),
                                    namedColumnRoles(table), table.bbox};
        }
        before = std::move(pageLast);
    }
}

} // namespace

bool hasStatementRoleTable(const std::vector<Page>& pages) {
    return anyTable(pages, isStatementRoleTable);
}

bool hasStatementRoleTableWithBody(const std::vector<Page>& pages) {
    return anyTable(pages, [](const ExtractedTable& table) {
        return isStatementRoleTable(table) &&
               table.rowCount() - table.headerRowCount >= minimumBodyRows;
    });
}

void decideStatement(std::vector<Page>& pages, AssemblyQuestions::DocumentKind& kind,
                     const PipelineOptions& options) {
    auto& type = kind.documentType;
    // A kind the rule decider settled stands, unless it only says "a letter" or
    // "something else": statements often open with a covering letter.
    const bool openToRedeciding =
        !type ||
        (*type != DocumentType::bankStatement &&
         (*type == DocumentType::letter || *type == DocumentType::other || kind.docKindUncertain));
    bool statementByRoles = false;
    if (openToRedeciding && RuleSwitch::isRuleEnabled(Rule::statementByRolesOverride) &&
        hasStatementRoleTableWithBody(pages)) {
        type = DocumentType::bankStatement;
        traceDocumentStage(options, "docType", pages,
                           {{"docType", documentTypeText(type)}, {"source", "roles"}});
    } else if (!type && RuleSwitch::isRuleEnabled(Rule::statementByRoles) &&
               hasStatementRoleTable(pages)) {
        statementByRoles = true;
    }
    const bool isStatement = type == DocumentType::bankStatement || statementByRoles;
    // Transactions printed over several lines with their amounts on the last
    // one become one row each before dates are carried down, so that a date
    // printed on a transaction's first line counts as printed on its row. An
    // undecided document is read too: card statements without a balance
    // column are not told by their roles.
    if (isStatement || !type)
        for (auto& page : pages)
            for (auto& table : page.tables)
                table = StatementRules::joinLinesAboveAmounts(std::move(table)).table;
    const bool applied = isStatement && options.carryForwardDates;
    if (applied)
        carryDatesDown(pages);
    traceDocumentStage(
        options, "dateCarry", pages,
        {{"applied", applied ? "true" : "false"}, {"docType", documentTypeText(type)}});
}

} // namespace vx::StatementDecision
