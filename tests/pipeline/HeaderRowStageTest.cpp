/*
 * Exercises the stage that settles each table's header rows and column roles. The helper runStage
 * wires a scripted decider and a trace log into a pipeline, runs the stage over the given pages
 * and returns pages, question state and log together. The tests follow a table from the detector's
 * own verdict, through the questions asked where confidence is low, to what is left pending when
 * nobody answers. Two rule-specific suites run the same pages with a rule on and off, so that a
 * difference can be put down to that rule.
 */
#include "pipeline/HeaderRowStage.h"

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "StageTables.h"
#include "columns/HeaderLineAbove.h"
#include "columns/StatementSketch.h"
#include "core/RuleSwitch.h"
#include "decisions/KeywordLayaRuntime.h"
#include "pipeline/ColumnRoleStage.h"

namespace vx {
namespace {

using testing::rolesOf;
using testing::ScriptedDecider;
using testing::tableOf;
using testing::TraceLog;

// The script maps a question's id to the answer to give. With the default empty script no question
// gets an answer, yet the decider still records what it was asked.
std::shared_ptr<ScriptedDecider> decider(std::map<std::string, std::string> script = {}) {
    return std::make_shared<ScriptedDecider>(DeciderKind::rules, std::move(script));
}

struct StageRun {
    std::vector<Page> pages;
    AssemblyQuestions::State state;
    TraceLog log;
};

// The log has to be attached to the options before the pipeline is made from them, otherwise the
// pipeline would run without it. The pages are moved into the result and changed there, so the
// caller's own tables stay as they were.
StageRun runStage(std::vector<Page> pages, const std::shared_ptr<ScriptedDecider>& asked,
                  PipelineOptions options = defaultPipelineOptions(),
                  std::map<int, ExtractionPipeline::DeferredGrid> grids = {}) {
    StageRun run{std::move(pages), {}, {}};
    run.log.attach(options);
    const auto pipeline = testing::readingWith(asked, options);
    HeaderRowStage::detectHeaderRows(run.pages, grids, pipeline, run.state);
    return run;
}

// Counts by id because one run can ask both header and column-role questions, and a total would
// mix them.
std::size_t questionsWithID(const ScriptedDecider& asked, std::string_view id) {
    const auto questions = asked.asked();
    return static_cast<std::size_t>(
        std::count_if(questions.begin(), questions.end(),
                      [&](const auto& question) { return question.id == id; }));
}

TEST(HeaderRowStage, FindsTheHeaderAndRolesOfAStatementTable) {
    // The header is printed again halfway down, as after a page's carry-over line.
    auto rows = testing::statementRows();
    // Puts a copy of the header after the header and two body rows. Inserting an element of the
    // same vector is allowed: the standard requires insert to cope with a reference into the
    // container.
    rows.insert(rows.begin() + 3, rows.front());
    auto table = tableOf(rows);
    // What the page walk guessed is replaced, not merged.
    table.headerConfidence = 0.1;
    // Five guesses, one for each column, with the low confidence 0.1 and a role that is wrong for
    // the statement, so any that survived would show up in the comparison of roles below.
    table.columnRoles = std::vector<ColumnRoleGuess>(5, {ColumnRole::other, 0.1, "walk"});
    const auto asked = decider();
    auto run = runStage({testing::pageWithTables(0, {table})}, asked);

    const auto& settled = run.pages[0].tables[0];
    EXPECT_EQ(settled.headerRowCount, 1);
    EXPECT_EQ(rolesOf(settled), testing::statementRoles());
    ASSERT_TRUE(settled.headerConfidence.has_value());
    EXPECT_GE(*settled.headerConfidence, defaultPipelineOptions().headerConfidenceToAsk);
    // The expected grid is built from the rows without the repeated header, so the stage has to
    // have removed that row and kept the others in order.
    EXPECT_EQ(settled.textGrid(), tableOf(testing::statementRows()).textGrid());
    EXPECT_FALSE(settled.needsReview);
    // The confidence checked above reaches the asking threshold, so the decider hears nothing and
    // no question is left open.
    EXPECT_TRUE(asked->asked().empty());
    EXPECT_TRUE(run.state.pendingQuestions.empty());

    ASSERT_EQ(run.log.stages(), std::vector<std::string>{"headers"});
    const auto& record = run.log.records->front();
    // The trace holds the pages as they are after the stage, and its info has one entry per table,
    // keyed by the table's id.
    EXPECT_EQ(record.pages, run.pages);
    ASSERT_EQ(record.info.size(), 1u);
    EXPECT_EQ(record.info.begin()->first, table.id.text());
    EXPECT_FALSE(record.info.begin()->second.empty());

    // With the whole table in view the column-role stage keeps what the header said.
    auto pipeline = testing::readingWith(asked);
    // The classifier stage runs on the output of this one, and the roles must come through
    // unchanged.
    pipeline.options.columnRoleMode = ColumnRoleClassifier::Mode::judge;
    ColumnRoleStage::classifyColumnRoles(run.pages, DocumentType::bankStatement, pipeline);
    EXPECT_EQ(rolesOf(run.pages[0].tables[0]), testing::statementRoles());
}

TEST(HeaderRowStage, AsksTheCascadeWhereTheDetectorIsUnsure) {
    auto options = defaultPipelineOptions();
    // Above anything the detector reports (0.98 at most), so every table is asked about.
    options.headerConfidenceToAsk = 0.99;
    const auto table = tableOf(testing::statementRows());

    // The scripted answer "row2" overrules the detector: two header rows instead of one, with
    // confidence 1.0 because it was decided and not estimated. The roles are then derived from the
    // text of both rows.
    const auto answered = decider({{"header_row", "row2"}});
    auto decided = runStage({testing::pageWithTables(0, {table})}, answered, options);
    const auto& two = decided.pages[0].tables[0];
    EXPECT_EQ(two.headerRowCount, 2);
    EXPECT_EQ(two.headerConfidence, 1.0);
    EXPECT_EQ(two.columnRoles, HeaderDetector::rolesFromHeaderText(two, 2));
    EXPECT_NE(decided.log.records->front().info.at(table.id.text()).find("cascade"),
              std::string::npos);
    EXPECT_TRUE(decided.state.pendingQuestions.empty());
    ASSERT_EQ(questionsWithID(*answered, "header_row"), 1u);
    // Compares just the first 46 characters, which end inside the word after Credit, so the check
    // covers the row label and separators without fixing the rest of the question.
    EXPECT_EQ(answered->asked()[0].state.substr(0, 46),
              "row1: Date | Description | Debit | Credit | Ba");

    // Without an answer the detector's own result of one header row is kept, the table is flagged
    // for review and the question is put on the pending list.
    const auto nobody = decider();
    auto unanswered =
        runStage({testing::pageWithTables(0, {table}), testing::pageWithTables(1, {table})}, nobody,
                 options);
    for (const auto& page : unanswered.pages) {
        EXPECT_TRUE(page.tables[0].needsReview);
        EXPECT_EQ(page.tables[0].headerRowCount, 1);
    }
    ASSERT_EQ(unanswered.state.pendingQuestions.size(), 2u);
    EXPECT_EQ(unanswered.state.pendingQuestions[0].id, "header_row");
    // The same table on pages 0 and 1 gives two equal questions: the page number is no part of a
    // question, and equal ones are not merged here.
    EXPECT_EQ(unanswered.state.pendingQuestions[0], unanswered.state.pendingQuestions[1]);
}

TEST(HeaderRowStage, AtTheThresholdNothingIsAsked) {
    const auto table = tableOf(testing::statementRows());
    const auto probe = runStage({testing::pageWithTables(0, {table})}, decider());
    auto options = defaultPipelineOptions();
    // The threshold is set to exactly the confidence the detector gave this table in the probe
    // run. Asking nothing at that value shows that only a confidence strictly below the threshold
    // leads to a question.
    options.headerConfidenceToAsk = *probe.pages[0].tables[0].headerConfidence;
    const auto asked = decider();
    runStage({testing::pageWithTables(0, {table})}, asked, options);
    EXPECT_EQ(questionsWithID(*asked, "header_row"), 0u);
}

// Columns the header words do not name, over three body rows of plain words.
ExtractedTable weakColumns(int columns, int bodyRows) {
    // One row more than bodyRows, for the header. The body cells are empty strings, so neither the
    // headings nor the values say anything about a column's role.
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(bodyRows + 1));
    for (int c = 0; c < columns; ++c) {
        rows[0].push_back("Zq" + std::to_string(c));
        for (int r = 1; r <= bodyRows; ++r)
            rows[static_cast<std::size_t>(r)].push_back("");
    }
    return tableOf(rows);
}

TEST(HeaderRowStage, AsksAboutWeakColumnsUpToTheLimit) {
    // Dereferences columnRoles without a check, so it may be used only on pages that have been
    // through the stage, which gives every table its roles.
    const auto weakCount = [](const std::vector<Page>& pages) {
        int weak = 0;
        for (const auto& page : pages)
            for (const auto& table : page.tables)
                for (const auto& guess : *table.columnRoles)
                    weak += guess.confidence < 0.5 ? 1 : 0;
        return weak;
    };
    // The tables have 4, 2 and 4 columns, 10 in total, spread over two pages so that a limit
    // counted per page would behave differently from one for the whole run.
    const std::vector<Page> pages{
        testing::pageWithTables(0, {weakColumns(4, 3)}),
        testing::pageWithTables(1, {weakColumns(2, 2), weakColumns(4, 3)})};
    auto options = defaultPipelineOptions();
    options.maxColumnRoleQuestions = 6;

    const auto asked = decider();
    const auto run = runStage(pages, asked, options);
    // Eight weak columns in tables with three body rows, two more in a table with two.
    ASSERT_EQ(weakCount(run.pages), 10);
    // Page 0 has only four columns, so reaching exactly six takes questions from page 1 too, and
    // the limit then stops the rest. The counter in the state agrees with what the decider heard.
    EXPECT_EQ(questionsWithID(*asked, "column_role"), 6u);
    EXPECT_EQ(run.state.columnRoleQuestionCount, 6);
    const auto questions = asked->asked();
    // The values part is empty because the body cells are.
    EXPECT_EQ(questions.front().state, "header: Zq0\nvalues: ");

    // A reading with a classifier leaves the columns to the column-role stage.
    const auto withClassifier = decider();
    // The options and pages are the same as above; the only difference is the classifier, and it
    // brings the number of column-role questions from six down to zero.
    auto pipeline = testing::readingWith(withClassifier, options);
    pipeline.roleClassifier = std::make_shared<ColumnRoleClassifier>(
        std::make_shared<KeywordLayaRuntime>(16), 0.5, ColumnRoleQuestion::Style::sentence,
        ColumnRoleQuestion::OptionStyle::labelDesc);
    auto classified = pages;
    AssemblyQuestions::State state;
    HeaderRowStage::detectHeaderRows(classified, {}, pipeline, state);
    EXPECT_EQ(questionsWithID(*withClassifier, "column_role"), 0u);
}

TEST(HeaderRowStage, RulingsComeOnlyFromUnturnedDeferredGrids) {
    const auto rule = makeRulingLine(RulingLine::Axis::horizontal, 0.2, 0.1, 0.9);
    std::map<int, ExtractionPipeline::DeferredGrid> grids;
    grids[0].rulings = {rule};
    grids[1].rulings = {rule};
    // Page 1 has the same rule as page 0 but was turned, so its rulings are withheld. Page 2 has
    // no grid at all and likewise gives an empty list instead of an error.
    grids[1].turns = 1;
    EXPECT_EQ(HeaderRowStage::headerRulings(grids, 0), std::vector<RulingLine>{rule});
    EXPECT_TRUE(HeaderRowStage::headerRulings(grids, 1).empty());
    EXPECT_TRUE(HeaderRowStage::headerRulings(grids, 2).empty());
}

// Pages numbered 0 and 2, the second with a rule under its header row: the
// rule is found by the page's number, not by its place in the list.
TEST(HeaderRowStage, RulingsFollowThePageNumberWhenTheNumbersSkipOne) {
    // Row r covers 0.10 + 0.03r to 0.12 + 0.03r, so the header ends at 0.12 and the first body row
    // starts at 0.13.
    const auto measured = [] {
        auto table = tableOf(testing::statementRows());
        GridGeometry geometry;
        for (int r = 0; r < table.rowCount(); ++r)
            geometry.rows.push_back({0.1 + 0.03 * r, 0.12 + 0.03 * r});
        for (int c = 0; c < table.columnCount(); ++c)
            geometry.columns.push_back({0.1 + 0.15 * c, 0.2 + 0.15 * c});
        table.geometry = geometry;
        return table;
    };
    // The lambda is called twice instead of copying one table, because the signals are looked up
    // by table id below and each table needs its own entry.
    const auto first = measured();
    const auto second = measured();
    std::map<int, ExtractionPipeline::DeferredGrid> grids;
    // A decoy: page 2 is at index 1, so a lookup by index would find this rule far down the page
    // and miss the one at 0.125, which lies in the gap between header and first body row.
    grids[1].rulings = {makeRulingLine(RulingLine::Axis::horizontal, 0.9, 0.1, 0.9)};
    grids[2].rulings = {makeRulingLine(RulingLine::Axis::horizontal, 0.125, 0.1, 0.9)};
    const auto run =
        runStage({testing::pageWithTables(0, {first}), testing::pageWithTables(2, {second})},
                 decider(), defaultPipelineOptions(), grids);
    ASSERT_EQ(run.log.stages(), std::vector<std::string>{"headers"});
    const auto& signals = run.log.records->front().info;
    // Page 0 has no grid, so its signals must not mention a rule; without this check a signal
    // given to every table would pass.
    EXPECT_EQ(signals.at(first.id.text()).find("rule under header"), std::string::npos);
    EXPECT_NE(signals.at(second.id.text()).find("rule under header"), std::string::npos);
}

// A scanned table whose region began at its first transaction: the headings
// printed just above it name its debit and credit columns.
struct LineAboveCase {
    std::string name;
    double lineY; // the heading line's top; the table starts at 0.30
    // Each heading's text with the x at which it is printed.
    std::vector<std::pair<std::string, double>> line;
    bool adopted;
    // The balance brought forward printed between the headings and the rows.
    bool broughtForward = false;
};

class HeaderLineAboveCases : public ::testing::TestWithParam<LineAboveCase> {};

TEST_P(HeaderLineAboveCases, HeadingsJustAboveATableWithoutHeaderGiveItsRoles) {
    // The left edges of the four columns. The money headings are printed slightly further left, at
    // 0.69 and 0.80 against 0.70 and 0.82, so matching a heading to its column must not ask for
    // equal positions.
    const std::vector<double> xs{0.05, 0.15, 0.70, 0.82};
    const auto table = testing::gridTable(0, 0.30, xs,
                                          {{"01.05.2025", "Kartenzahlung", "89,34", ""},
                                           {"01.05.2025", "Gutschrift", "", "361,41"},
                                           {"04.05.2025", "Miete", "219,02", ""},
                                           {"05.05.2025", "Lastschrift Strom", "123,26", ""}});
    // A title near the top of the page, far from the table, is there in every case and must never
    // be taken for the headings.
    std::vector<TextFragment> fragments{testing::piece("Kontoauszug", 0.05, 0.05, 0)};
    for (const auto& [text, x] : GetParam().line)
        fragments.push_back(testing::piece(text, x, GetParam().lineY, 0));
    // Printed at 0.285, between the headings at 0.265 and the table at 0.30, so the search upwards
    // has to pass over this line to reach them.
    if (GetParam().broughtForward)
        for (const auto& [text, x] :
             {std::pair{"Alter Kontostand vom 30.04.2025", 0.15}, std::pair{"213,71", 0.82}})
            fragments.push_back(testing::piece(text, x, 0.285, 0));
    const auto run = [&] {
        return runStage(
            {makePage(0, TextSource::ocr, fragments, {table}, PageRole::unknown, {}, {})},
            decider());
    };
    const auto on = run();
    // Runs the same lambda with the one rule switched off. The page is built anew for each run, so
    // the first result cannot affect the second.
    const auto off = RuleSwitch::withRulesOff({Rule::headerLineAbove}, run);

    const auto& read = on.pages[0].tables[0];
    const std::vector<ColumnRole> debitCredit{ColumnRole::date, ColumnRole::description,
                                              ColumnRole::debit, ColumnRole::credit};
    // The run with the rule off must never adopt the headings, whatever the case says; comparing
    // addresses tells the two tables apart. Adoption puts the heading line in as a new first row,
    // so four rows become five and the header count goes from 0 to 1.
    for (const auto* settled : {&read, &off.pages[0].tables[0]}) {
        const bool adopted = settled == &read && GetParam().adopted;
        EXPECT_EQ(settled->headerRowCount, adopted ? 1 : 0);
        EXPECT_EQ(settled->rowCount(), adopted ? 5 : 4);
        // Compares two truth values, so a table that did not adopt the line must also not arrive
        // at the debit and credit roles by another way.
        EXPECT_EQ(rolesOf(*settled) == debitCredit, adopted);
    }
    if (GetParam().adopted) {
        EXPECT_EQ(read.textGrid().front(),
                  (std::vector<std::string>{"Buchungstag", "Verwendungszweck", "Soll (EUR)",
                                            "Haben (EUR)"}));
    }
}

// Soll and Haben are the German headings for debit and credit; the roles expected above follow
// from them.
const std::vector<std::pair<std::string, double>> kSollHaben{
    {"Buchungstag", 0.05}, {"Verwendungszweck", 0.15}, {"Soll (EUR)", 0.69}, {"Haben (EUR)", 0.80}};

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderLineAboveCases,
    ::testing::Values(
        LineAboveCase{"justAbove", 0.28, kSollHaben, true},
        LineAboveCase{"overTheBalanceBroughtForward", 0.265, kSollHaben, true, true},
        LineAboveCase{"tooFarAbove", 0.20, kSollHaben, false},
        // Headings that name no money column say nothing of the signs.
        LineAboveCase{
            "noMoneyHeading", 0.28, {{"Buchungstag", 0.05}, {"Verwendungszweck", 0.15}}, false},
        // A line of figures above is a transaction, not headings.
        LineAboveCase{"dataLine",
                      0.28,
                      {{"30.04.2025", 0.05}, {"Soll (EUR)", 0.69}, {"Haben (EUR)", 0.80}},
                      false}),
    [](const auto& info) { return info.param.name; });

// A poor scan garbles the opening balance under the header: its label holds a
// header word and its amount no longer reads as one, so the row scores as a
// second header line. A balance with an amount never is one.
struct BalanceUnderHeaderCase {
    std::string name;
    // Stands directly under the header, where the detector could count it as a second header line.
    std::vector<std::string> balanceRow;
    int headerRows; // with the rule on
};

class BalanceUnderHeaderCases : public ::testing::TestWithParam<BalanceUnderHeaderCase> {};

TEST_P(BalanceUnderHeaderCases, EndsTheHeaderAboveIt) {
    std::vector<std::vector<std::string>> rows{{"Buchungstag", "Verwendungszweck", "Betrag (EUR)"},
                                               GetParam().balanceRow,
                                               {"01.04.2024", "Kartenzahlung", "59,90 S"},
                                               {"02.04.2024", "Miete Wohnung", "712,00 S"},
                                               {"03.04.2024", "Gehalt Firma", "2.310,45 H"},
                                               {"04.04.2024", "Lastschrift Strom", "84,12 S"}};
    const auto run = [&] {
        return runStage({testing::pageWithTables(0, {tableOf(rows)})}, decider());
    };
    const auto on = run();
    // The second run shows what the rule changes: with it off, the garbled balance row is counted
    // and the header becomes two rows.
    const auto off = RuleSwitch::withRulesOff({Rule::balanceRowNotHeader}, run);

    const auto& read = on.pages[0].tables[0];
    EXPECT_EQ(read.headerRowCount, GetParam().headerRows);
    const std::vector<ColumnRole> roles{ColumnRole::date, ColumnRole::description,
                                        ColumnRole::amount};
    // Checks both directions: one header row must give exactly date, description and amount, and
    // two header rows must not.
    EXPECT_EQ(rolesOf(read) == roles, GetParam().headerRows == 1);
    // The case expecting two header rows makes no claim about the run with the rule off.
    if (GetParam().headerRows == 1) {
        EXPECT_EQ(off.pages[0].tables[0].headerRowCount, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BalanceUnderHeaderCases,
    ::testing::Values(
        BalanceUnderHeaderCase{
            "garbledAmount", {"", "Alter Kontostand vom 31.03.2024", "1.93458 H"}, 1},
        BalanceUnderHeaderCase{
            "garbledWords", {"", "Alter Kont ostand vom 31.03.2024", "1.93458 H"}, 1},
        // Without an amount the row may be a header line: it names no figure.
        BalanceUnderHeaderCase{"noAmount", {"", "Alter Kontostand", "Betrag (EUR)"}, 2}),
    [](const auto& info) { return info.param.name; });

// A table without any rows still gets a confidence and a list of roles, so later code can read
// both optionals without testing for an empty table.
TEST(HeaderRowStage, EveryTableLeavesWithConfidenceAndRoles) {
    const auto run = runStage({testing::pageWithTables(0, {tableOf({})})}, decider());
    EXPECT_TRUE(run.pages[0].tables[0].headerConfidence.has_value());
    EXPECT_TRUE(run.pages[0].tables[0].columnRoles.has_value());
}

TEST(HeaderRowStage, ACancelledTaskEndsTheStage) {
    // Calls the stage directly because runStage takes no stop token. The stop is requested
    // beforehand, so the stage has to throw Cancelled even for a single page.
    std::stop_source stop;
    stop.request_stop();
    std::vector<Page> pages{testing::pageWithTables(0, {tableOf(testing::statementRows())})};
    AssemblyQuestions::State state;
    EXPECT_THROW(HeaderRowStage::detectHeaderRows(pages, {}, testing::readingWith(decider()), state,
                                                  stop.get_token()),
                 Cancelled);
}

} // namespace
} // namespace vx
