// The stages of this folder one after another, as assembly runs them, with the
// cascade the application builds (keyword rules only, no model).

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "StageTables.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ColumnRoleStage.h"
#include "pipeline/DocumentBuild.h"
#include "pipeline/HeaderRowStage.h"
#include "pipeline/StatementDecision.h"
#include "templates/TemplateRegistry.h"

namespace vx {
namespace {

using testing::TraceLog;

// Appends the words as loose fragments after the tables have been placed, so the reading order of
// the words is the order of the list.
Page pageOf(int index, const std::vector<std::string>& words, std::vector<ExtractedTable> tables) {
    auto page = testing::pageWithTables(index, std::move(tables));
    for (const auto& word : words)
        page.fragments.push_back(testing::wordFragment(word));
    return page;
}

// Keeps the finished result beside the names of the traced stages, so one run can be checked for
// both what came out and which steps ran.
struct Assembled {
    ExtractionResult result;
    std::vector<std::string> stages;
};

// Runs the stages by hand in the order they depend on each other: header rows first, then a kind
// from the pages, then column roles, which take that kind, and last the statement decision, which
// reads the roles and may change the kind. The log is attached before the pipeline is built
// because the pipeline receives its options at that point.
Assembled assemble(std::vector<Page> pages) {
    auto options = defaultPipelineOptions();
    TraceLog log;
    log.attach(options);
    const auto pipeline = makeExtractionPipeline(options, makeDefaultCascade(), GridBuilder{});
    AssemblyQuestions::State questions;
    HeaderRowStage::detectHeaderRows(pages, {}, pipeline, questions);
    auto kind = AssemblyQuestions::decideDocumentKind(pipeline, pages);
    ColumnRoleStage::classifyColumnRoles(pages, kind.documentType, pipeline);
    // May rewrite both the pages and the kind, so the document's inputs are filled from them only
    // after this call.
    StatementDecision::decideStatement(pages, kind, options);
    // One report per page, sized while the pages are still here; they are moved away below.
    std::vector<PageReport> reports(pages.size());
    for (std::size_t i = 0; i < reports.size(); ++i)
        reports[i].page = static_cast<int>(i);
    const TemplateRegistry noTemplates;
    DocumentBuild::Inputs inputs;
    inputs.pages = std::move(pages);
    inputs.reports = std::move(reports);
    inputs.pendingQuestions = std::move(questions.pendingQuestions);
    inputs.sourceName = "sample.pdf";
    inputs.documentType = kind.documentType;
    // A braced list is evaluated from left to right, so the document is built before the stages
    // are read. That is why the "template" record is in the list.
    return {DocumentBuild::buildDocument(std::move(inputs), options, &noTemplates), log.stages()};
}

TEST(StageSequence, AStatementComesOutAsABankStatement) {
    // The second case has words that settle no kind, so "docType" is recorded again after
    // "columnRoles", when the table's roles decide it.
    const struct {
        std::string_view name;
        std::vector<std::string> words;
        std::vector<std::string> stages;
    } cases[] = {
        {"named by its words",
         {"Current", "account", "statement", "March", "2024"},
         {"headers", "docType", "columnRoles", "dateCarry", "template"}},
        {"known by its table",
         {"Your", "transactions"},
         {"headers", "docType", "columnRoles", "docType", "dateCarry", "template"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto assembled =
            assemble({pageOf(0, testCase.words, {testing::tableOf(testing::statementRows())})});
        const auto& document = assembled.result.document;
        EXPECT_EQ(document.documentType, DocumentType::bankStatement);
        ASSERT_EQ(document.pages.size(), 1u);
        EXPECT_EQ(document.pages[0].role, PageRole::tablePage);
        // Access through at() throws if the table got lost, where an index would read past the
        // end.
        const auto& table = document.pages[0].tables.at(0);
        EXPECT_EQ(table.headerRowCount, 1);
        EXPECT_EQ(testing::rolesOf(table), testing::statementRoles());
        EXPECT_TRUE(assembled.result.pendingQuestions.empty());
        EXPECT_EQ(assembled.stages, testCase.stages);
    }
}

// Without a table there are no column roles to decide by, so the kind has to stay empty through
// the statement decision as well.
TEST(StageSequence, APageOfProseKeepsNoKind) {
    const auto assembled =
        assemble({pageOf(0, {"Dear", "customer,", "thank", "you", "for", "your", "letter."}, {})});
    const auto& document = assembled.result.document;
    EXPECT_FALSE(document.documentType.has_value());
    ASSERT_EQ(document.pages.size(), 1u);
    EXPECT_EQ(document.pages[0].role, PageRole::prose);
    EXPECT_TRUE(document.pages[0].tables.empty());
    // The kind question nobody answered is not left for the user.
    EXPECT_TRUE(assembled.result.pendingQuestions.empty());
}

} // namespace
} // namespace vx
