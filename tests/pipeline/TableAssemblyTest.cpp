/*
 * Runs the whole table assembly on made-up statement pages and checks both the document and the
 * order of the stage records. A trace callback collects the stage names while assembleTables works
 * through the pages and their reports. One list of expected stages serves all tests; a test that
 * switches rules off removes the matching names from it. The pipeline has an empty cascade, so the
 * outcome rests on the rules of the stages themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AssemblyFixtures.h"
#include "core/RuleSwitch.h"
#include "decisions/DecisionCascade.h"
#include "pipeline/TableAssembly.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::laidOutTable;
using testing::statementRows;

using testing::bankLine;

// Two statement pages: a running header, a page-number footer and a
// transaction table that the second page continues under its header printed again.
std::vector<Page> statementPages() {
    std::vector<Page> pages;
    for (int p = 0; p < 2; ++p) {
        const std::vector<TextFragment> furniture = {testing::runningHeader(p),
                                                     testing::pageNumberFooter(p, 2)};
        // Page 0 gets transactions 0 to 3 and page 1 gets 4 to 7, each under its own header row.
        // The second table starts higher, at 0.1 instead of 0.2, as a continuation would.
        pages.push_back(testing::pageWith(
            p, {laidOutTable(p, p == 0 ? 0.2 : 0.1, statementRows(true, 4 * p, 4), 1)}, furniture));
    }
    return pages;
}

// The values are fixed and only the page number varies, so a test can build the same list again
// and compare it with the reports that come out.
std::vector<PageReport> reportsOf(const std::vector<Page>& pages) {
    std::vector<PageReport> reports;
    for (const auto& page : pages) {
        PageReport report;
        report.page = page.index;
        report.route = "textLayer";
        report.gridBuilderTables = 1;
        report.milliseconds = 3.5;
        reports.push_back(report);
    }
    return reports;
}

// The callback holds a reference to the caller's list, which therefore has to outlive the
// pipeline. It is set on the pipeline's own options, after building.
ExtractionPipeline tracing(std::vector<std::string>& stages) {
    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), DecisionCascade{}, GridBuilder{});
    pipeline.options.trace = [&stages](const PipelineTrace& trace) {
        stages.push_back(trace.stage);
    };
    return pipeline;
}

ExtractionResult assemble(const ExtractionPipeline& pipeline, std::vector<Page> pages,
                          std::stop_token stop = {}) {
    // The reports are made in a statement of their own, before the pages are moved into the call
    // and can no longer be read.
    auto reports = reportsOf(pages);
    return assembleTables(pipeline, std::move(pages), std::move(reports), "march.pdf", {}, {}, {},
                          std::move(stop));
}

// The records every assembly hands out, in order; "docType" comes a second
// time only when the column roles settle the kind.
std::vector<std::string> withoutSecondDocType(std::vector<std::string> stages) {
    // Only a "docType" directly after "columnRoles" is removed; the regular one comes before it
    // and stays. The end is checked before roles[1] is read, so a list that stops at "columnRoles"
    // comes back unchanged.
    const auto roles = std::find(stages.begin(), stages.end(), "columnRoles");
    if (roles != stages.end() && roles + 1 != stages.end() && roles[1] == "docType")
        stages.erase(roles + 1);
    return stages;
}

const std::vector<std::string> allStages = {"furniture",
                                            "headers",
                                            "samePageMerge",
                                            "crossPageMerge",
                                            "regrid",
                                            "orphanLines",
                                            "postRegridSamePageMerge",
                                            "docType",
                                            "columnRoles",
                                            "dateCarry",
                                            "template"};

TEST(TableAssembly, StatementPagesComeOutAsOneTableWithoutFurniture) {
    std::vector<std::string> stages;
    const ExtractionPipeline pipeline = tracing(stages);
    // Kept as a constant and copied into the call, because the reports are derived from it once
    // more below.
    const std::vector<Page> input = statementPages();
    const ExtractionResult result = assemble(pipeline, input);

    EXPECT_EQ(withoutSecondDocType(stages), allStages);
    EXPECT_EQ(result.document.sourceName, "march.pdf");
    EXPECT_EQ(result.pages, reportsOf(input));
    ASSERT_EQ(result.document.pages.size(), 2u);
    EXPECT_TRUE(result.pendingQuestions.empty());

    // Furniture is marked and not deleted: the fragments are still on their pages, with the role
    // of a header or footer.
    for (const auto& page : result.document.pages)
        for (const auto& fragment : page.fragments) {
            if (fragment.text == bankLine) {
                EXPECT_EQ(fragment.role, TextRole::pageHeader);
            }
            if (fragment.text.starts_with("Page ")) {
                EXPECT_EQ(fragment.role, TextRole::pageFooter);
            }
        }
    // The joined table belongs to the page where it starts, and the page it continues on is left
    // without one.
    ASSERT_EQ(result.document.pages[0].tables.size(), 1u);
    EXPECT_TRUE(result.document.pages[1].tables.empty());
    const ExtractedTable& table = result.document.pages[0].tables[0];
    EXPECT_EQ(table.pages, (std::vector<int>{0, 1}));
    const auto grid = table.textGrid();
    // One header and two times four transactions make nine rows.
    ASSERT_EQ(grid.size(), 9u);
    EXPECT_EQ(grid[0], testing::statementHeader);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), testing::statementHeader), 1);
    // Row 5 is the first after the break: the header in row 0, transactions 0 to 3 in rows 1 to 4,
    // then transaction 4. This shows that the repeated header was dropped and no transaction with
    // it.
    EXPECT_EQ(grid[5][0], statementRows(false, 4, 1)[0][0]);
}

// The list is compared unfiltered here: without tables no roles can settle a kind, so a second
// "docType" would be an error.
TEST(TableAssembly, AnEmptyDocumentStillHandsOutTheStageRecords) {
    std::vector<std::string> stages;
    const ExtractionResult result = assemble(tracing(stages), {});
    EXPECT_TRUE(result.document.pages.empty());
    EXPECT_TRUE(result.pages.empty());
    EXPECT_EQ(result.document.documentType, std::nullopt);
    EXPECT_TRUE(result.pendingQuestions.empty());
    EXPECT_EQ(stages, allStages);
}

// A stage whose rule is off leaves no record at all, unlike one that runs and finds nothing to do.
TEST(TableAssembly, SwitchedOffMergeAfterRegridLeavesOutItsRecord) {
    std::vector<std::string> stages;
    RuleSwitch::withRulesOff({Rule::postRegridMerge, Rule::templateExtraction},
                             [&] { assemble(tracing(stages), statementPages()); });
    std::vector<std::string> expected = allStages;
    std::erase(expected, "postRegridSamePageMerge");
    std::erase(expected, "template");
    EXPECT_EQ(withoutSecondDocType(stages), expected);
}

// The stop is requested before the call, so the exception has to come before the first stage has
// left a record.
TEST(TableAssembly, CancelledBeforeItStartsGivesNoResult) {
    std::vector<std::string> stages;
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(assemble(tracing(stages), statementPages(), source.get_token()), Cancelled);
    EXPECT_TRUE(stages.empty());
}

} // namespace
} // namespace vx
