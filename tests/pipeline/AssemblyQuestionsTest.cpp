/*
 * Checks the questions that table assembly puts to a cascade of deciders: the wording of the
 * context sent, and what an answer or silence does to the caller's data. Scripted deciders stand
 * at the end of the pipeline, so a test picks the answer and can read back what was asked. The ask
 * functions change their arguments in place and share a State, which counts column questions and
 * keeps some of the unanswered ones. The document kind is returned instead, and its outcome is
 * read from the trace as well.
 */
#include "pipeline/AssemblyQuestions.h"

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "TableSupport.h"
#include "decisions/DefaultCascade.h"

namespace vx {
namespace {

using testing::ScriptedDecider;
using testing::tableOf;
using testing::TraceLog;

// Makes one text-layer fragment per word on page 0, without tables. An empty list gives a page
// that exists but holds no text, which the document kind cases rely on.
Page pageOfWords(const std::vector<std::string>& words) {
    std::vector<TextFragment> fragments;
    for (const auto& word : words)
        fragments.push_back(testing::wordFragment(word));
    return makePage(0, TextSource::textLayer, std::move(fragments), {}, PageRole::unknown, {}, {});
}

// Knows the answer to one question id. The kind matters to the outcome: the same document kind is
// certain or uncertain depending on whether rules or a model gave it.
std::shared_ptr<ScriptedDecider> answering(std::string question, std::string option,
                                           DeciderKind kind = DeciderKind::rules) {
    return std::make_shared<ScriptedDecider>(
        kind, std::map<std::string, std::string>{{std::move(question), std::move(option)}});
}

// An empty script leaves any question unanswered, yet the decider still records that it was asked.
std::shared_ptr<ScriptedDecider> silent() {
    return std::make_shared<ScriptedDecider>(DeciderKind::rules,
                                             std::map<std::string, std::string>{});
}

// The model may decide at its own confidence, so that answer probabilities below 1 count.
ConfidencePolicy lenientModelPolicy() {
    // Starts from the default policy and changes the model's entry alone. At 0.5 even the weakest
    // answer below, with probability 0.55, is accepted.
    auto policy = defaultConfidencePolicy();
    policy.thresholds[DeciderKind::laya] = {0.5, 0};
    return policy;
}

TEST(AssemblyContexts, AreWordedAsTheDecidersExpect) {
    // One word more than the limit of eighty, so the expected text must end at w79 and w80 must be
    // missing.
    std::vector<std::string> manyWords;
    for (int i = 0; i < 81; ++i)
        manyWords.push_back("w" + std::to_string(i));
    std::string firstEighty;
    for (int i = 0; i < 80; ++i)
        firstEighty += (i ? " w" : "w") + std::to_string(i);
    // The fourth row is there to be left out: the context shows three rows. The empty amount in
    // the second row keeps its place after the bar.
    const auto fourRows =
        tableOf({{"Date", "Amount"}, {"1 Mar", ""}, {"2 Mar", "5.00"}, {"x", "y"}});
    // Two header rows, a blank row among the data and six filled data rows. With two header rows,
    // column 1 gives "Paid out Ref" and the values 1 to 5: the blank is skipped without using up
    // one of the five places, and 6 is cut. With no header rows, column 0 counts "Date" as its
    // first value.
    const auto statement = tableOf({{"Date", "Paid out"},
                                    {"", "Ref"},
                                    {"1 Mar", "1"},
                                    {"", ""},
                                    {"2 Mar", "2"},
                                    {"3 Mar", "3"},
                                    {"4 Mar", "4"},
                                    {"5 Mar", "5"},
                                    {"6 Mar", "6"}});
    // Empty values are skipped, but empty header cells are still joined by a space, hence the two
    // spaces after "header:" for two empty cells. "(none)" stands for a header row count of zero,
    // not for blank header text. Tables without rows must give a context too, with the row part
    // left empty.
    const struct {
        std::string_view name;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"header rows of a table with one row",
         AssemblyQuestions::headerRowContext(tableOf({{"a", "b"}}), 1),
         "row1: a | b\nheuristic guess: 1 header row(s)"},
        {"header rows of a table without rows", AssemblyQuestions::headerRowContext(tableOf({}), 0),
         "\nheuristic guess: 0 header row(s)"},
        {"header rows show three rows at most", AssemblyQuestions::headerRowContext(fourRows, 2),
         "row1: Date | Amount\nrow2: 1 Mar | \nrow3: 2 Mar | 5.00\nheuristic guess: 2 header "
         "row(s)"},
        {"column values beyond the fifth left out",
         AssemblyQuestions::columnRoleContext(statement, 0, 0),
         "header: (none)\nvalues: Date ; 1 Mar ; 2 Mar ; 3 Mar ; 4 Mar"},
        {"column whose header cells are empty",
         AssemblyQuestions::columnRoleContext(tableOf({{"", "a"}, {"", "b"}, {"1", "c"}}), 0, 2),
         "header:  \nvalues: 1"},
        {"column with no header text at all",
         AssemblyQuestions::columnRoleContext(tableOf({{"1", "a"}, {"2", "b"}}), 0, 0),
         "header: (none)\nvalues: 1 ; 2"},
        {"column without body values",
         AssemblyQuestions::columnRoleContext(tableOf({{"Date"}, {""}}), 0, 1),
         "header: Date\nvalues: "},
        {"column with two header rows and six values",
         AssemblyQuestions::columnRoleContext(statement, 1, 2),
         "header: Paid out Ref\nvalues: 1 ; 2 ; 3 ; 4 ; 5"},
        {"page break",
         AssemblyQuestions::tableContinuationContext(tableOf({{"a", "b", "c"}, {"1", "", "3"}}),
                                                     tableOf({{"x", "y"}})),
         "previous: 3 cols, last row: 1 |  | 3\nnext: 2 cols, first row: x | y"},
        {"page break with empty tables",
         AssemblyQuestions::tableContinuationContext(tableOf({}), tableOf({})),
         "previous: 0 cols, last row: \nnext: 0 cols, first row: "},
        {"document kind reads the first eighty fragments",
         AssemblyQuestions::documentKindText({pageOfWords(manyWords)}), firstEighty},
        {"document kind of no pages", AssemblyQuestions::documentKindText({}), ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.actual, testCase.expected);
    }
}

// The detector's count and confidence go in, the scripted option and its probability answer, and
// the expected fields tell what the detection holds afterwards. rolesKept says whether the
// detector's column guesses survive.
struct HeaderAnswerCase {
    std::string_view name;
    std::vector<std::vector<std::string>> rows;
    std::string option;
    double probability;
    int detectedRows;
    double detectedConfidence;
    int expectedRows;
    double expectedConfidence;
    bool rolesKept;
};

// "row3" on a table of two rows is cut to 2, and "none" means 0. Both differ from the detector's
// count of 1, so the roles are derived afresh. When the answer agrees with the detector, the roles
// stay and the higher confidence wins: 0.7 over 0.4, but the detector's 0.58 over 0.55.
const HeaderAnswerCase headerAnswerCases[] = {
    {"RowThreeOnTwoRows",
     {{"Date", "Amount"}, {"1 Mar", "5.00"}},
     "row3",
     0.9,
     1,
     0.3,
     2,
     0.9,
     false},
    {"NoneMeansNoHeader",
     {{"Date", "Amount"}, {"1 Mar", "5.00"}},
     "none",
     0.9,
     1,
     0.3,
     0,
     0.9,
     false},
    {"DetectorsOwnCountKeepsItsGuesses",
     {{"Date", "Amount"}, {"1 Mar", "5.00"}},
     "row1",
     0.7,
     1,
     0.4,
     1,
     0.7,
     true},
    {"LowerProbabilityKeepsDetectorConfidence",
     {{"Date", "Amount"}, {"1 Mar", "5.00"}},
     "row1",
     0.55,
     1,
     0.58,
     1,
     0.58,
     true},
};

class HeaderRowAnswers : public ::testing::TestWithParam<HeaderAnswerCase> {};

TEST_P(HeaderRowAnswers, SetTheCountConfidenceAndSignal) {
    const auto& param = GetParam();
    // The answers come from a model at the case's probability, which is why the lenient policy is
    // passed here.
    const auto pipeline = testing::readingWith(
        std::make_shared<ScriptedDecider>(
            DeciderKind::laya, std::map<std::string, std::string>{{"header_row", param.option}},
            param.probability),
        defaultPipelineOptions(), lenientModelPolicy());
    auto table = tableOf(param.rows);
    // Guesses the header text could never give, so that a re-derivation shows.
    const std::vector<ColumnRoleGuess> detectorGuesses{{ColumnRole::reference, 0.2, "detector"},
                                                       {ColumnRole::reference, 0.2, "detector"}};
    HeaderDetector::Result detection{
        param.detectedRows, param.detectedConfidence, detectorGuesses, {"weak"}, 0};
    AssemblyQuestions::State state;
    AssemblyQuestions::askHeaderRows(pipeline, table, detection, state);

    EXPECT_EQ(detection.headerRowCount, param.expectedRows);
    EXPECT_DOUBLE_EQ(detection.confidence, param.expectedConfidence);
    // The cascade's signal is added behind the detector's own, even when the answer confirms the
    // count.
    EXPECT_EQ(detection.signals, (std::vector<std::string>{"weak", "cascade"}));
    // New roles must match what the header text gives for the new count, so the expected value
    // comes from the same function with expectedRows.
    if (param.rolesKept)
        EXPECT_EQ(detection.roles, detectorGuesses);
    else
        EXPECT_EQ(detection.roles, HeaderDetector::rolesFromHeaderText(table, param.expectedRows));
    // An accepted answer leaves nothing for a person to check and no question to put again.
    EXPECT_FALSE(table.needsReview);
    EXPECT_TRUE(state.pendingQuestions.empty());
}

// GoogleTest takes letters, digits and underscores in these names, so the cases above are named
// without spaces, unlike those that are just traced.
INSTANTIATE_TEST_SUITE_P(Cascade, HeaderRowAnswers, ::testing::ValuesIn(headerAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Silence must leave the detection as it was, with no "cascade" signal, while the table is marked
// and the question is kept with its full context for later.
TEST(HeaderRowQuestion, NobodyAnsweringMarksTheTableAndKeepsTheQuestion) {
    const auto pipeline = testing::readingWith(silent());
    auto table = tableOf({{"Date", "Amount"}, {"1 Mar", "5.00"}});
    HeaderDetector::Result detection{1, 0.3, {}, {"weak"}, 0};
    // Copied before the call, because askHeaderRows changes the detection in place.
    const auto before = detection;
    AssemblyQuestions::State state;
    AssemblyQuestions::askHeaderRows(pipeline, table, detection, state);

    EXPECT_TRUE(table.needsReview);
    EXPECT_EQ(detection, before);
    // Stops the test here if the list is empty, since the next lines index into it.
    ASSERT_EQ(state.pendingQuestions.size(), 1u);
    EXPECT_EQ(state.pendingQuestions[0].id, "header_row");
    EXPECT_EQ(state.pendingQuestions[0].state,
              "row1: Date | Amount\nrow2: 1 Mar | 5.00\nheuristic guess: 1 header row(s)");
}

TEST(ColumnRoleQuestion, ReplacesTheGuessOnlyForARoleAndAlwaysCounts) {
    // The question is about column 1 with one header row, so the context holds "Bar" and the
    // values 2, 4 and 6.
    const auto table = tableOf({{"Foo", "Bar"}, {"1", "2"}, {"3", "4"}, {"5", "6"}});
    const std::vector<ColumnRoleGuess> weak{{ColumnRole::other, 0.1, "header"},
                                            {ColumnRole::other, 0.1, "header"}};
    // A role replaces the guess of the column asked about and leaves column 0 alone; the new guess
    // names the decider's kind as its source. "none" is an answer, but it keeps the weak guess
    // just as silence does.
    const struct {
        std::string_view name;
        std::shared_ptr<ScriptedDecider> decider;
        std::vector<ColumnRoleGuess> expected;
    } cases[] = {
        {"a role",
         answering("column_role", "balance"),
         {weak[0], {ColumnRole::balance, 1.0, "rules"}}},
        {"none", answering("column_role", "none"), weak},
        {"nobody answers", silent(), weak},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto pipeline = testing::readingWith(testCase.decider);
        // A fresh copy for each case, as askColumnRole writes into the guesses.
        auto guesses = weak;
        AssemblyQuestions::State state;
        // Starting at 2 shows that the count goes up by one, to 3, and is not simply set. It goes
        // up without an answer too.
        state.columnRoleQuestionCount = 2;
        AssemblyQuestions::askColumnRole(pipeline, table, 1, 1, guesses, state);
        EXPECT_EQ(guesses, testCase.expected);
        EXPECT_EQ(state.columnRoleQuestionCount, 3);
        // An unanswered column question is not kept, unlike one about header rows or a page break.
        EXPECT_TRUE(state.pendingQuestions.empty());
        ASSERT_EQ(testCase.decider->asked().size(), 1u);
        EXPECT_EQ(testCase.decider->asked()[0].state, "header: Bar\nvalues: 2 ; 4 ; 6");
    }
}

// The verdict joins the answer with the next table's header rows: "continuation" gives true when a
// header is repeated, so it can be told from data, and false when the table starts with data.
// "not_a_table" ends as a new table.
TEST(ContinuationQuestion, AnswersBecomeVerdicts) {
    const auto previous = tableOf({{"Date", "Amount"}, {"1 Mar", "5.00"}});
    auto withHeader = tableOf({{"Date", "Amount"}, {"2 Mar", "6.00"}});
    withHeader.headerRowCount = 1;
    const auto withoutHeader = tableOf({{"2 Mar", "6.00"}});
    const struct {
        std::string_view name;
        std::shared_ptr<ScriptedDecider> decider;
        // Refers to the tables declared above, which outlive the cases.
        const ExtractedTable& next;
        ContinuationVerdict expected;
        bool kept;
    } cases[] = {
        {"continuation with a repeated header", answering("table_continuation", "continuation"),
         withHeader, ContinuationVerdict::continuation(true), false},
        {"continuation without header rows", answering("table_continuation", "continuation"),
         withoutHeader, ContinuationVerdict::continuation(false), false},
        {"not a table", answering("table_continuation", "not_a_table"), withHeader,
         ContinuationVerdict::newTable(), false},
        {"nobody answers", silent(), withHeader, ContinuationVerdict::undecided(), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AssemblyQuestions::State state;
        EXPECT_EQ(AssemblyQuestions::askTableContinuation(testing::readingWith(testCase.decider),
                                                          previous, testCase.next, state),
                  testCase.expected);
        // Silence alone leaves a question behind. "not_a_table" counts as an answer, so nothing is
        // kept for it.
        EXPECT_EQ(state.pendingQuestions.size(), testCase.kept ? 1u : 0u);
    }
}

TEST(DocumentKind, TheKeywordRulesSettleAStatement) {
    // The log is attached before the pipeline is made from these options.
    auto options = defaultPipelineOptions();
    TraceLog log;
    log.attach(options);
    // The default cascade runs here in place of a scripted decider, so the words themselves must
    // lead to the answer.
    const auto pipeline = makeExtractionPipeline(options, makeDefaultCascade(), GridBuilder{});
    const auto kind = AssemblyQuestions::decideDocumentKind(
        pipeline, {pageOfWords({"Current", "account", "statement", "Opening", "balance"})});
    // Stops before the optional is read if no kind was decided.
    ASSERT_TRUE(kind.documentType.has_value());
    EXPECT_EQ(*kind.documentType, DocumentType::bankStatement);
    EXPECT_FALSE(kind.docKindUncertain);
    ASSERT_EQ(log.stages(), std::vector<std::string>{"docType"});
    EXPECT_EQ(log.records->front().info.at("docType"), "bank_statement");
}

// Without text the decider is not asked, although it has "invoice" ready, and the kind stays open.
// "none" from the rules is a firm "other", while a model's "invoice" is taken but marked
// uncertain. Silence costs one question and gives no kind.
TEST(DocumentKind, OtherOutcomes) {
    const struct {
        std::string_view name;
        std::shared_ptr<ScriptedDecider> decider;
        std::vector<std::string> words;
        std::optional<DocumentType> expected;
        bool uncertain;
        std::string traced;
        std::size_t questions;
    } cases[] = {
        {"no text asks nothing",
         answering("doc_type", "invoice"),
         {},
         std::nullopt,
         true,
         "undecided",
         0},
        {"none is other",
         answering("doc_type", "none"),
         {"Hello"},
         DocumentType::other,
         false,
         "other",
         1},
        {"a model's kind is uncertain",
         answering("doc_type", "invoice", DeciderKind::laya),
         {"Hello"},
         DocumentType::invoice,
         true,
         "invoice",
         1},
        {"nobody answers", silent(), {"Hello"}, std::nullopt, true, "undecided", 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto options = defaultPipelineOptions();
        TraceLog log;
        log.attach(options);
        const auto pipeline = testing::readingWith(testCase.decider, options);
        const auto kind =
            AssemblyQuestions::decideDocumentKind(pipeline, {pageOfWords(testCase.words)});
        EXPECT_EQ(kind.documentType, testCase.expected);
        EXPECT_EQ(kind.docKindUncertain, testCase.uncertain);
        EXPECT_EQ(testCase.decider->asked().size(), testCase.questions);
        // Compares the whole map, so an additional entry in the trace would fail too. A missing
        // kind is traced as "undecided" rather than left out.
        EXPECT_EQ(log.last("docType").info,
                  (std::map<std::string, std::string>{{"docType", testCase.traced}}));
    }
}

} // namespace
} // namespace vx
