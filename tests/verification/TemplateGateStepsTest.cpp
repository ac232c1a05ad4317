// The gate's judgement of a prepared template reading: the verdict cap, the
// closing balance against unused transaction lines, the date-order flags at
// section starts, and which generic tables are completed before the generic
// analysis.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RuleSwitch.h"
#include "templates/TemplateExtractor.h"
#include "templates/TemplateFixtures.h"
#include "verification/TemplateGate.h"

namespace vx {
namespace {

// Cells are kept as the text printed on the page, so a case can reword a date or blank a balance
// and the extractor has to read the result.
struct GateStepRow {
    std::string date;
    std::string description;
    std::string amount;
    std::string balance;
};

// A statement page with a signed amount column and a running balance, read
// by a template placed in code; the generic reading is a copy of the
// template's tables unless a case changes it.
struct GateStepStatement {
    StatementTemplate statementTemplate;
    GateStepRow header{"Date", "Description", "Amount", "Balance"};
    // The balances form a chain from the opening 5.00 that document() prints: 5.00 - 1.00 = 4.00,
    // + 2.00 = 6.00, - 5.00 = 1.00, - 0.50 = 0.50. The final 0.50 is repeated as a literal in
    // closingOffBy, and row index 2 (Rent) is used by rentDatedFirst and sectionStartsAtRent, so
    // changing these rows means changing those helpers too.
    std::vector<GateStepRow> rows{{"02/03/2026", "Coffee", "-1.00", "4.00"},
                                  {"03/03/2026", "Salary", "2.00", "6.00"},
                                  {"04/03/2026", "Rent", "-5.00", "1.00"},
                                  {"05/03/2026", "Refund", "-0.50", "0.50"}};
    // A line below the read band that looks like a transaction.
    bool strayLine = false;

    GateStepStatement() {
        statementTemplate = fixtures::minimalTemplate();
        statementTemplate.matching.headerSignature = {"Date", "Description", "Amount", "Balance"};
        // The x ranges must contain the positions document() prints at: 0.06, 0.21, 0.68 and 0.86
        // fall in the date, description, amount and balance columns in that order.
        // unfamiliarHeader renames the columns by index, so their order matters as well.
        statementTemplate.columns = {
            {ColumnRole::date, "Date", {0.05, 0.2}, std::nullopt},
            {ColumnRole::description, "Description", {0.2, 0.6}, std::nullopt},
            {ColumnRole::amount, "Amount", {0.6, 0.75}, std::nullopt},
            {ColumnRole::balance, "Balance", {0.75, 0.95}, std::nullopt}};
        // The read band runs from 0.2 to 0.6. The header at 0.22 and the four rows at 0.28 to 0.37
        // lie inside it, while the stray line at 0.7 lies outside. With rows 0.03 apart, an
        // eleventh would sit at 0.58 and a twelfth at 0.61, past the band.
        statementTemplate.furniture.headerTop = 0.2;
        statementTemplate.furniture.footerBottom = 0.6;
    }

    // Builds the page from the current fields, so a case's statement changes must be made before
    // this is called.
    Document document() const {
        std::vector<TextFragment> fragments;
        const auto line = [&](double y, const GateStepRow& row) {
            fragments.push_back(fixtures::fragment(row.date, 0.06, y, 0.09));
            fragments.push_back(fixtures::fragment(row.description, 0.21, y, 0.1));
            fragments.push_back(fixtures::fragment(row.amount, 0.68, y, 0.06));
            fragments.push_back(fixtures::fragment(row.balance, 0.86, y, 0.06));
        };
        line(0.22, header);
        // The opening line has a date and a balance but no amount. It gives the chain its starting
        // 5.00 and is not counted among the four transactions the test expects.
        fragments.push_back(fixtures::fragment("01/03/2026", 0.06, 0.25, 0.09));
        fragments.push_back(fixtures::fragment("Balance brought forward", 0.21, 0.25, 0.2));
        fragments.push_back(fixtures::fragment("5.00", 0.86, 0.25, 0.06));
        for (std::size_t i = 0; i < rows.size(); ++i)
            line(0.28 + 0.03 * static_cast<double>(i), rows[i]);
        // The stray line would carry the chain on, 0.50 - 0.10 = 0.40, so it looks like a
        // transaction the template reading left out.
        if (strayLine)
            line(0.7, {"09/03/2026", "Transfer", "-0.10", "0.40"});
        Document document;
        document.pages = {makePage(0, TextSource::textLayer, std::move(fragments), {},
                                   PageRole::tablePage, {}, {})};
        return document;
    }
};

// The cases fill this by position, so the field order is part of the table: a new field belongs at
// the end with a default, as capped has.
struct GateStepCase {
    std::string_view name;
    // Runs before the page is built and before extraction, so it can alter both the printed text
    // and the template.
    std::function<void(GateStepStatement&)> prepareStatement;
    // Changes the reading, and the document whose generic tables it compares with.
    std::function<void(TemplateExtractor::TemplateExtractionResult&, Document&)> prepareReading;
    // Switched off for the extraction as well as for the judgement; an empty set leaves the rules
    // as they are.
    RuleSet rulesOff;
    // For a reading that is turned down, this is the exact reason the fallback must carry.
    std::string reason; // "accepted" for an accepted reading
    // When left empty, the generic verdict is not checked.
    std::optional<ImportVerdict> genericVerdict;
    bool capped = false;
};

// The test calls prepareStatement unconditionally, and an empty std::function would throw, so
// cases without a change pass this.
void noStatementChange(GateStepStatement&) {}

// The generic reading: the template's tables under new ids, with the given roles.
void genericCopyOfTheReading(TemplateExtractor::TemplateExtractionResult& reading,
                             Document& document,
                             std::optional<std::vector<ColumnRoleGuess>> roles) {
    // Each table is taken by value, so the new id and roles go to the copy and the template
    // reading keeps its own.
    for (auto table : reading.tables) {
        table.id = Uuid::random();
        table.columnRoles = roles;
        document.pages[0].tables.push_back(std::move(table));
    }
}

// The first table's roles are given to every copy, so the reading must hold at least one table.
void genericAsRead(TemplateExtractor::TemplateExtractionResult& reading, Document& document) {
    genericCopyOfTheReading(reading, document, reading.tables.front().columnRoles);
}

void withoutGenericTables(TemplateExtractor::TemplateExtractionResult&, Document& document) {
    document.pages[0].tables.clear();
}

// Only the template's setting changes; the balances are still printed beside the rows, unlike in
// withoutBalances.
void balanceModeNone(GateStepStatement& statement) {
    statement.statementTemplate.balanceConfig.mode = BalanceMode::none;
}

// The closing balance printed this far from the chain's last balance, with a
// transaction-like line outside the reading.
std::function<void(GateStepStatement&)> strayLine() {
    return [](GateStepStatement& statement) { statement.strayLine = true; };
}
// The difference is added to 0.50, the last balance in the chain: 0.004 gives a closing balance of
// 0.504. Without a difference the reading has no closing balance at all.
std::function<void(TemplateExtractor::TemplateExtractionResult&, Document&)>
closingOffBy(std::optional<double> difference) {
    return [difference](TemplateExtractor::TemplateExtractionResult& reading, Document& document) {
        genericAsRead(reading, document);
        // The closing balance is held in both the summary and the printed totals. Both are cleared
        // and then set alike, so that no value from the extraction remains in either.
        reading.summary.closingBalance.reset();
        reading.printedTotals.closing.reset();
        if (difference) {
            reading.summary.closingBalance = 0.5 + *difference;
            reading.printedTotals.closing = reading.summary.closingBalance;
        }
    };
}

// No balance printed beside the rows: no chain to check.
void withoutBalances(GateStepStatement& statement) {
    balanceModeNone(statement);
    for (auto& row : statement.rows)
        row.balance.clear();
}

// The dates then run 02/03, 03/03, 01/03, 05/03, with the one step backwards at index 2.
void rentDatedFirst(GateStepStatement& statement) {
    statement.rows[2].date = "01/03/2026";
}
// The section start is placed on the row that rentDatedFirst moves back, so the backward step
// falls between two sections and not inside one. The two indices must stay equal.
void sectionStartsAtRent(TemplateExtractor::TemplateExtractionResult& reading, Document& document) {
    genericAsRead(reading, document);
    reading.sectionStartIndices = {2};
}

// Column names that name no role by themselves.
void unfamiliarHeader(GateStepStatement& statement) {
    statement.header = {"Day", "Details", "Sum", "Running"};
    auto& columns = statement.statementTemplate.columns;
    for (std::size_t c = 0; c < columns.size(); ++c)
        columns[c].name = std::vector<std::string>{"Day", "Details", "Sum", "Running"}[c];
    statement.statementTemplate.matching.headerSignature = {"Day", "Details", "Sum", "Running"};
}

// A repaired row makes the gate complete generic tables that have no roles.
std::function<void(TemplateExtractor::TemplateExtractionResult&, Document&)>
repairedRowWithGenericRoles(std::optional<std::vector<ColumnRoleGuess>> roles) {
    // Absent roles and an empty role list are different inputs: std::nullopt leaves columnRoles
    // unset, while an empty vector sets it to a list with no entries. The cases expect only the
    // unset one to be completed.
    return [roles](TemplateExtractor::TemplateExtractionResult& reading, Document& document) {
        genericCopyOfTheReading(reading, document, roles);
        for (auto& table : document.pages[0].tables)
            table.headerRowCount = 0;
        // Marks the first row as repaired without changing its text, which is enough to reach the
        // completion step.
        reading.dehyphenatedRowIndices = {0};
    };
}

// Most cases are read against a neighbour that differs in one input. A closing balance off by
// 0.004 is accepted and one off by 0.005 is not; the same backward date passes only with a section
// start on it; and the same statement without balances gives weaker_verdict, or verdict_tie once
// the arbitration rule is off.
const std::vector<GateStepCase> kGateStepCases{
    {"SameReadingWithARunningBalance",
     noStatementChange,
     genericAsRead,
     {},
     "accepted",
     ImportVerdict::safe},
    {"StrongerThanAnEmptyGenericReading",
     noStatementChange,
     withoutGenericTables,
     {},
     "accepted",
     ImportVerdict::review},
    {"CappedWithoutARunningBalance",
     balanceModeNone,
     withoutGenericTables,
     {},
     "accepted",
     ImportVerdict::review,
     true},
    {"ClosingWithinTolerance",
     strayLine(),
     closingOffBy(0.004),
     {},
     "accepted",
     ImportVerdict::review},
    {"ClosingOffByAHalfPenny",
     strayLine(),
     closingOffBy(0.005),
     {},
     "weaker_verdict",
     ImportVerdict::review},
    {"UnusedLinesWithoutAClosingBalance",
     strayLine(),
     closingOffBy(std::nullopt),
     {},
     "weaker_verdict",
     ImportVerdict::review},
    {"DatesBackwardsWithinASection",
     rentDatedFirst,
     genericAsRead,
     {},
     "weaker_verdict",
     std::nullopt},
    {"DatesBackwardsAtASectionStart",
     rentDatedFirst,
     sectionStartsAtRent,
     {},
     "accepted",
     std::nullopt},
    {"NoRunningBalanceWeighedRowByRow",
     withoutBalances,
     genericAsRead,
     {},
     "weaker_verdict",
     std::nullopt},
    {"NoRunningBalanceComparedByCountWithTheRuleOff", withoutBalances, genericAsRead,
     RuleSet{Rule::templateVerdictArbitration}, "verdict_tie", std::nullopt},
    {"SectionStartsIgnoredWithTheRuleOff", rentDatedFirst, sectionStartsAtRent,
     RuleSet{Rule::templateSectionStarts}, "weaker_verdict", std::nullopt},
    {"RolelessGenericTablesCompleted",
     unfamiliarHeader,
     repairedRowWithGenericRoles(std::nullopt),
     {},
     "accepted",
     ImportVerdict::safe},
    {"EmptyRoleListsLeftAlone",
     unfamiliarHeader,
     repairedRowWithGenericRoles(std::vector<ColumnRoleGuess>{}),
     {},
     "accepted",
     ImportVerdict::review},
    {"RolelessTablesLeftWithoutCreditRepair", unfamiliarHeader,
     repairedRowWithGenericRoles(std::nullopt), RuleSet{Rule::templateDehyphenateCredit},
     "accepted", ImportVerdict::review},
};

class GateSteps : public ::testing::TestWithParam<GateStepCase> {};

TEST_P(GateSteps, JudgeAPreparedReading) {
    const auto& step = GetParam();
    GateStepStatement statement;
    step.prepareStatement(statement);
    // The document is built once here; prepareReading later changes its generic tables, after the
    // template extraction has already run on it.
    Document document = statement.document();
    RuleSwitch::withRulesOff(step.rulesOff, [&] {
        auto reading =
            TemplateExtractor::extractDocumentWithTemplate(document, statement.statementTemplate);
        ASSERT_TRUE(reading);
        // Guards the row indices 0 and 2 that the helpers write into the reading, and shows that
        // neither the opening line nor the stray line was read as a transaction. A failed ASSERT
        // leaves only this lambda, which is why all the checks are inside it.
        ASSERT_EQ(reading->summary.transactions.size(), 4u);
        step.prepareReading(*reading, document);
        const TemplateMatch match{statement.statementTemplate, {}, 1.0};
        const auto outcome =
            TemplateGate::judgeTemplateReading(document, match, *reading, std::nullopt);
        if (const auto* accepted = outcome.accepted()) {
            EXPECT_EQ(step.reason, "accepted");
            if (step.genericVerdict) {
                EXPECT_EQ(accepted->genericVerdict, *step.genericVerdict);
            }
            // The flag and the reason text are both compared with the expected value, so an
            // uncapped case also fails if the cap's reason appears.
            EXPECT_EQ(accepted->verdictCapped, step.capped);
            EXPECT_EQ(accepted->verification.reasons.front(), "template: first_bank");
            const auto& reasons = accepted->verification.reasons;
            const bool capReason =
                std::find(reasons.begin(), reasons.end(),
                          "verdict capped at generic result: statement has no running balance") !=
                reasons.end();
            EXPECT_EQ(capReason, step.capped);
            // A capped reading is still accepted, but it takes the generic verdict and must not
            // count as verified.
            if (step.capped) {
                EXPECT_EQ(accepted->verification.verdict, accepted->genericVerdict);
                EXPECT_FALSE(accepted->verification.verified);
            }
        } else if (const auto* fallback = outcome.fallback()) {
            EXPECT_EQ(fallback->reason, step.reason);
            EXPECT_EQ(fallback->matchedTemplateId, "first_bank");
            if (step.genericVerdict) {
                EXPECT_EQ(fallback->genericVerdict, step.genericVerdict);
            }
        } else {
            ADD_FAILURE() << "the gate gave neither a match nor a fallback";
        }
    });
}

// The case name becomes part of the test name, so it must be unique and use only characters
// googletest allows there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(TemplateGate, GateSteps, ::testing::ValuesIn(kGateStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
