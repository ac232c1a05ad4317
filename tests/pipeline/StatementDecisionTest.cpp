/*
 * Checks how column roles turn a document into a bank statement and how missing dates are then
 * filled in from the rows above. The tests build small tables with roles already assigned, hand
 * the pages and a kind to decideStatement, which changes both in place, and compare the outcome
 * with the trace records. The number of body rows matters throughout: three transactions are
 * enough to change the kind, two are not. Further tests carry a date from one page to the next and
 * query the table checks directly. Single rules are switched off around the call to show which
 * outcome depends on them.
 */
#include "pipeline/StatementDecision.h"

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "TableSupport.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::TraceLog;

// Confidence and source are the same for every guess, so the tests differ only in the roles.
ColumnRoleGuess guess(ColumnRole role) {
    return {role, 0.9, "header"};
}

// A statement table with `bodyRows` transactions, its cells placed on the page
// as the text layer gives them; the second transaction's date is not printed, so
// running the statement rules shows as a carried date.
ExtractedTable statementTable(int bodyRows, std::vector<ColumnRole> roles) {
    // The header takes row 0, so transaction i sits in table row i + 1.
    std::vector<std::vector<std::string>> texts{{"Date", "Details", "Paid out", "Balance"}};
    // For i = 0 this gives 01/03/2024, Item 0, 10.00, 100.00; for i = 1 the date is empty,
    // followed by Item 1, 11.00, 99.00. The leading "0" of the day suits at most nine rows, since
    // i = 9 would read 010/03/2024.
    for (int i = 0; i < bodyRows; ++i)
        texts.push_back({i == 1 ? "" : "0" + std::to_string(i + 1) + "/03/2024",
                         "Item " + std::to_string(i), "1" + std::to_string(i) + ".00",
                         std::to_string(100 - i) + ".00"});
    auto table = tableOf(texts);
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            // A cell without text keeps what tableOf gave it and gets no fragment, so the missing
            // date has no place on the page either.
            if (texts[r][c].empty())
                continue;
            TextFragment fragment;
            fragment.text = texts[r][c];
            // Positions are fractions of the page. Column 1 of row 2 starts at x 0.3 and y 0.14; a
            // cell is 0.1 wide and columns start 0.2 apart, which leaves a gap of 0.1 between
            // neighbours.
            fragment.provenance.bbox = {0.1 + 0.2 * static_cast<double>(c),
                                        0.1 + 0.02 * static_cast<double>(r), 0.1, 0.01};
            fragment.provenance.confidence = 1;
            table.rows[r][c] = cellFromFragments({fragment});
        }
    table.headerRowCount = 1;
    std::vector<ColumnRoleGuess> guesses;
    for (const auto role : roles)
        guesses.push_back(guess(role));
    // The guesses stand in column order. An empty role list still leaves a list here, not an
    // absent value.
    table.columnRoles = guesses;
    return table;
}

const std::vector<ColumnRole> statementRoles{ColumnRole::date, ColumnRole::description,
                                             ColumnRole::debit, ColumnRole::balance};
// Differs from the statement roles in the third column alone, so a different outcome comes from
// the missing money role.
const std::vector<ColumnRole> noMoneyRoles{ColumnRole::date, ColumnRole::description,
                                           ColumnRole::other, ColumnRole::balance};

// The first two differ only in length, three transactions against two; noMoney has three again,
// and none leaves the page without a table.
enum class Tables { withBody, shortStatement, noMoney, none };

// The kind before and its uncertainty go in; the kind after, whether dates were carried and
// whether the roles changed the kind are expected to come out. The last two fields default to all
// rules on, so most cases leave them out.
struct DecisionCase {
    std::string_view name;
    std::optional<DocumentType> before;
    bool uncertain;
    Tables tables;
    std::optional<DocumentType> after;
    bool applied;
    bool promoted; // the "docType" record with source "roles"
    RuleSet rulesOff = {};
    bool carryForwardDates = true;
};

// Carrying dates and changing the kind are separate outcomes. An undecided document with a short
// table has the statement rules applied but stays undecided, while switching off the date carry
// still lets the kind change. A kind that is already settled, such as an invoice, holds against a
// full statement table; a letter gives way to one, but not to a table of two transactions.
const DecisionCase decisionCases[] = {
    {"UndecidedWithBodyIsPromoted", std::nullopt, true, Tables::withBody,
     DocumentType::bankStatement, true, true},
    {"UndecidedShortTableCountsAsStatement", std::nullopt, true, Tables::shortStatement,
     std::nullopt, true, false},
    {"UndecidedWithoutMoneyRoleIsNoStatement", std::nullopt, true, Tables::noMoney, std::nullopt,
     false, false},
    {"UndecidedWithoutTables", std::nullopt, true, Tables::none, std::nullopt, false, false},
    {"LetterIsPromoted", DocumentType::letter, false, Tables::withBody, DocumentType::bankStatement,
     true, true},
    {"LetterWithShortTableStaysALetter", DocumentType::letter, false, Tables::shortStatement,
     DocumentType::letter, false, false},
    {"SettledInvoiceStands", DocumentType::invoice, false, Tables::withBody, DocumentType::invoice,
     false, false},
    {"UncertainInvoiceIsPromoted", DocumentType::invoice, true, Tables::withBody,
     DocumentType::bankStatement, true, true},
    {"UncertainStatementIsNotRedecided", DocumentType::bankStatement, true, Tables::none,
     DocumentType::bankStatement, true, false},
    {"OverrideOffKeepsUndecided",
     std::nullopt,
     true,
     Tables::withBody,
     std::nullopt,
     true,
     false,
     {Rule::statementByRolesOverride}},
    {"BothRulesOff",
     std::nullopt,
     true,
     Tables::withBody,
     std::nullopt,
     false,
     false,
     {Rule::statementByRolesOverride, Rule::statementByRoles}},
    {"NoDateCarryStillPromotes",
     std::nullopt,
     true,
     Tables::withBody,
     DocumentType::bankStatement,
     false,
     true,
     {},
     false},
};

class StatementByRoles : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(StatementByRoles, DecidesTheKindAndRunsTheRules) {
    const auto& param = GetParam();
    std::vector<ExtractedTable> tables;
    if (param.tables == Tables::withBody)
        tables.push_back(statementTable(3, statementRoles));
    else if (param.tables == Tables::shortStatement)
        tables.push_back(statementTable(2, statementRoles));
    else if (param.tables == Tables::noMoney)
        tables.push_back(statementTable(3, noMoneyRoles));
    // The page exists even when the table list is empty, so the case without tables still runs
    // over one page.
    std::vector<Page> pages{testing::pageWithTables(0, tables)};
    auto options = defaultPipelineOptions();
    options.carryForwardDates = param.carryForwardDates;
    TraceLog log;
    log.attach(options);
    // Passed by reference into the decision below, which overwrites the type when the roles settle
    // it.
    AssemblyQuestions::DocumentKind kind{param.before, param.uncertain};

    RuleSwitch::withRulesOff(param.rulesOff,
                             [&] { StatementDecision::decideStatement(pages, kind, options); });

    EXPECT_EQ(kind.documentType, param.after);
    // The trace writes an absent kind as the word "undecided", so the expectation does the same.
    const auto docType = param.after ? std::string(toRaw(*param.after)) : "undecided";
    // The date step leaves its record even when it did nothing, with "applied" set to false; a
    // change of kind is recorded ahead of it.
    std::vector<std::string> expectedStages{"dateCarry"};
    if (param.promoted) {
        expectedStages.insert(expectedStages.begin(), "docType");
        EXPECT_EQ(log.records->front().info,
                  (std::map<std::string, std::string>{{"docType", "bank_statement"},
                                                      {"source", "roles"}}));
    }
    EXPECT_EQ(log.stages(), expectedStages);
    EXPECT_EQ(log.last("dateCarry").info,
              (std::map<std::string, std::string>{{"applied", param.applied ? "true" : "false"},
                                                  {"docType", docType}}));
    // The carry-down leaves tables of two transactions alone, so only a longer one shows it.
    if (param.tables == Tables::withBody) {
        // Row 2 is the second transaction, the one built without a date. Text here can only have
        // come from the row above.
        const auto carried = pages[0].tables[0].rows[2][0].text;
        EXPECT_EQ(carried.has_value(), param.applied) << carried.value_or("(none)");
    }
    // The record has to hold the pages as they are after the dates were filled in.
    EXPECT_EQ(log.last("dateCarry").pages, pages);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, hence the joined words in the table of cases.
INSTANTIATE_TEST_SUITE_P(Roles, StatementByRoles, ::testing::ValuesIn(decisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page that opens in the middle of a day takes the last date of the page
// before for its undated first rows, marked as carried.
TEST(DatesCarriedDown, APagesUndatedFirstRowsTakeTheLastDateOfThePageBefore) {
    for (const bool ruleOn : {true, false}) {
        SCOPED_TRACE(ruleOn ? "rule on" : "rule off");
        // Row 2 has no date as built and row 1 loses its date on the next line, so the page opens
        // with two undated rows before 03/03/2024 in row 3. The page before has four transactions
        // and ends on 04/03/2024.
        auto next = statementTable(5, statementRoles);
        next.rows[1][0] = Cell{};
        std::vector<Page> pages{testing::pageWithTables(0, {statementTable(4, statementRoles)}),
                                testing::pageWithTables(1, {next})};
        AssemblyQuestions::DocumentKind kind{DocumentType::bankStatement, false};
        RuleSet off;
        // With this rule off nothing reaches over the page break, and both rows stay empty
        // although the kind is a statement.
        if (!ruleOn)
            off.insert(Rule::dateAcrossPages);
        RuleSwitch::withRulesOff(off, [&] {
            StatementDecision::decideStatement(pages, kind, defaultPipelineOptions());
        });
        const auto& rows = pages[1].tables[0].rows;
        for (const std::size_t r : {std::size_t{1}, std::size_t{2}}) {
            EXPECT_EQ(rows[r][0].text,
                      ruleOn ? std::optional<std::string>("04/03/2024") : std::nullopt);
            // Only a filled cell has a fragment; calling front() on the empty list of an unfilled
            // one would be undefined.
            if (ruleOn) {
                EXPECT_EQ(rows[r][0].fragments.front().provenance.source, TextSource::filledDown);
            }
        }
    }
}

// A page whose table reads a stray mark as a column of its own without a role
// still hands its last date on to a next page whose columns hold the same
// roles; a next page with other roles does not take it.
TEST(DatesCarriedDown, AColumnWithoutARoleDoesNotPartTwoPagesOfOneTable) {
    // Cells and roles both get their extra entry at index 2, which keeps them aligned: date,
    // description, other, debit, balance.
    auto withStrayColumn = statementTable(4, statementRoles);
    for (auto& row : withStrayColumn.rows)
        row.insert(row.begin() + 2, Cell{});
    withStrayColumn.columnRoles->insert(withStrayColumn.columnRoles->begin() + 2,
                                        guess(ColumnRole::other));
    // The first two cases use the same tables, so the rule alone makes the difference. In the
    // third the next page has credit where this one has debit, and the date is not taken.
    const struct {
        std::vector<ColumnRole> nextRoles;
        RuleSet rulesOff;
        bool carried;
    } cases[] = {
        {statementRoles, {}, true},
        {statementRoles, {Rule::dateAcrossPagesSameRoles}, false},
        {{ColumnRole::date, ColumnRole::description, ColumnRole::credit, ColumnRole::balance},
         {},
         false},
    };
    for (const auto& c : cases) {
        auto next = statementTable(5, c.nextRoles);
        next.rows[1][0] = Cell{};
        std::vector<Page> pages{testing::pageWithTables(0, {withStrayColumn}),
                                testing::pageWithTables(1, {next})};
        AssemblyQuestions::DocumentKind kind{DocumentType::bankStatement, false};
        RuleSwitch::withRulesOff(c.rulesOff, [&] {
            StatementDecision::decideStatement(pages, kind, defaultPipelineOptions());
        });
        EXPECT_EQ(pages[1].tables[0].rows[1][0].text,
                  c.carried ? std::optional<std::string>("04/03/2024") : std::nullopt);
    }
}

TEST(StatementRoleTables, NeedDateBalanceAndMoney) {
    const auto page = [](ExtractedTable table) {
        return std::vector<Page>{testing::pageWithTables(0, {std::move(table)})};
    };
    // statementTable sets a role list in any case, so it is reset to get a table whose columns
    // were never classified.
    auto withoutRoles = statementTable(3, {});
    withoutRoles.columnRoles.reset();
    EXPECT_TRUE(
        StatementDecision::hasStatementRoleTableWithBody(page(statementTable(3, statementRoles))));
    EXPECT_FALSE(
        StatementDecision::hasStatementRoleTableWithBody(page(statementTable(2, statementRoles))));
    EXPECT_TRUE(StatementDecision::hasStatementRoleTable(page(statementTable(2, statementRoles))));
    EXPECT_FALSE(StatementDecision::hasStatementRoleTable(page(statementTable(3, noMoneyRoles))));
    EXPECT_FALSE(StatementDecision::hasStatementRoleTable(page(withoutRoles)));
    // A single amount column counts as money just as debit or credit do, and the column with the
    // role "other" does no harm.
    EXPECT_TRUE(StatementDecision::hasStatementRoleTable(page(statementTable(
        3, {ColumnRole::date, ColumnRole::amount, ColumnRole::other, ColumnRole::balance}))));
}

} // namespace
} // namespace vx
