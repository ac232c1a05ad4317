/*
 * Checks the last step of a reading, in which pages, reports and open questions become one
 * document. Inputs are put together by hand, so no page is recognised here. One group of tests
 * follows buildDocument through page roles, the template gate and its trace; another hands an
 * accepted template match to acceptTemplateReading, which rewrites the result in place. The rest
 * check the helpers that line up rulings, aspect ratios and tables with pages, where a page's own
 * number counts and not its place in the list.
 */
#include "pipeline/DocumentBuild.h"

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "TableSupport.h"
#include "core/RuleSwitch.h"
#include "templates/TemplateRegistry.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::TraceLog;

// The one word of text decides the role of a page without tables: with it the page is prose,
// without it blank or noise.
Page pageWith(int index, std::vector<ExtractedTable> tables, bool withText) {
    auto page = testing::pageWithTables(index, std::move(tables));
    if (withText)
        page.fragments.push_back(testing::wordFragment("Page " + std::to_string(index + 1)));
    return page;
}

// Alike for every page but for the number, so a report that was rewritten stands out from one left
// alone.
PageReport reportFor(int page) {
    PageReport report;
    report.page = page;
    report.gridBuilderTables = 1;
    report.chosen = "grid";
    return report;
}

// One page for each role: a table with text, text alone, and nothing at all.
DocumentBuild::Inputs threePages() {
    DocumentBuild::Inputs inputs;
    inputs.pages = {pageWith(0, {tableOf({{"Date", "Amount"}, {"1 Mar", "5.00"}})}, true),
                    pageWith(1, {}, true), pageWith(2, {}, false)};
    inputs.reports = {reportFor(0), reportFor(1), reportFor(2)};
    inputs.pendingQuestions = {DecisionQuestion("header_row", "?", {}, "row1: a", "none")};
    inputs.sourceName = "march.pdf";
    inputs.documentType = DocumentType::bankStatement;
    return inputs;
}

TEST(DocumentBuild, GivesPageRolesAndOffersTheDocumentToTheGate) {
    auto options = defaultPipelineOptions();
    TraceLog log;
    // Must come before the build, which reports through the trace set in these options.
    log.attach(options);
    // With no templates to try, the gate still runs and leaves a trace, naming the generic path
    // and the reason for falling back.
    const TemplateRegistry empty;
    const auto inputs = threePages();
    const auto result = DocumentBuild::buildDocument(inputs, options, &empty);

    const auto& document = result.document;
    EXPECT_EQ(document.sourceName, "march.pdf");
    EXPECT_EQ(document.documentType, DocumentType::bankStatement);
    ASSERT_EQ(document.pages.size(), 3u);
    EXPECT_EQ(document.pages[0].role, PageRole::tablePage);
    EXPECT_EQ(document.pages[1].role, PageRole::prose);
    EXPECT_EQ(document.pages[2].role, PageRole::blankOrNoise);
    EXPECT_EQ(document.pages[0].tables, inputs.pages[0].tables);
    // One check for three values: each must be empty, since no template was accepted.
    EXPECT_FALSE(document.templateId || document.extractionPath || document.genericVerdict);
    EXPECT_EQ(result.pages, inputs.reports);
    EXPECT_EQ(result.pendingQuestions, inputs.pendingQuestions);
    // Stops the test if no record came, before front() is read below.
    ASSERT_EQ(log.stages(), std::vector<std::string>{"template"});
    EXPECT_EQ(log.records->front().info,
              (std::map<std::string, std::string>{{"path", "generic"},
                                                  {"fallbackReason", "no_templates_available"}}));
}

TEST(DocumentBuild, WithTheTemplateRuleOffNoGateRuns) {
    auto options = defaultPipelineOptions();
    TraceLog log;
    log.attach(options);
    const TemplateRegistry empty;
    // The rule is off only while the function runs, so the build has to happen inside it.
    const auto result = RuleSwitch::withRulesOff(RuleSet{Rule::templateExtraction}, [&] {
        return DocumentBuild::buildDocument(threePages(), options, &empty);
    });
    // Not even a fallback is traced, which tells a gate that was skipped from one that found no
    // template.
    EXPECT_TRUE(log.records->empty());
    EXPECT_EQ(result.pendingQuestions.size(), 1u);
}

TEST(DocumentBuild, ACancelledTaskGetsNoResult) {
    std::stop_source stop;
    // Requested before the build starts, so the outcome does not depend on timing.
    stop.request_stop();
    const TemplateRegistry empty;
    EXPECT_THROW(DocumentBuild::buildDocument(threePages(), defaultPipelineOptions(), &empty,
                                              stop.get_token()),
                 Cancelled);
}

// The row is the same in every call; the page list is what the tests vary, and an empty list
// stands for a table that names no page.
ExtractedTable templateTable(std::vector<int> pages) {
    auto table = tableOf({{"01/03", "Coffee", "3.50"}});
    table.pages = std::move(pages);
    return table;
}

TEST(TemplateReading, ReplacesTheGenericTablesPageByPage) {
    // A table spanning pages 2 and 3 sits on page 2 and page 3 stays a template
    // page without tables; a table without pages goes to page 0; one listed on
    // page 9 is dropped. Pages 1 and 4 lose their generic tables.
    ExtractionResult result;
    result.document.pages = {pageWith(0, {tableOf({{"a"}})}, true),
                             pageWith(1, {tableOf({{"b"}})}, true), pageWith(2, {}, true),
                             pageWith(3, {}, false), pageWith(4, {tableOf({{"c"}})}, false)};
    // Page 1 has two reports, the second at the end, to show that just the first is rewritten.
    result.pages = {reportFor(0), reportFor(1), reportFor(2),
                    reportFor(3), reportFor(4), reportFor(1)};
    result.pendingQuestions = {DecisionQuestion("table_continuation", "?", {}, "x", "none")};
    TemplateGate::TemplateGateMatch match;
    match.statementTemplate.id = "first_bank";
    match.tables = {templateTable({2, 3}), templateTable({}), templateTable({9})};
    // Differs from the match's own verdict so that the two can be told apart: this one ends in the
    // document, the other in the trace.
    match.genericVerdict = ImportVerdict::checkRows;
    match.verification.verdict = ImportVerdict::safe;
    match.verdictCapped = true;
    auto options = defaultPipelineOptions();
    TraceLog log;
    log.attach(options);

    // Changes the result in place: tables, roles, reports and questions are all read from it
    // afterwards.
    DocumentBuild::acceptTemplateReading(match, result, options);

    const auto& document = result.document;
    EXPECT_EQ(document.templateId, "first_bank");
    EXPECT_EQ(document.extractionPath, "template:first_bank");
    EXPECT_EQ(document.genericVerdict, "checkRows");
    EXPECT_EQ(document.documentType, DocumentType::bankStatement);
    // The question was raised by the generic reading, whose tables the template's have replaced.
    EXPECT_TRUE(result.pendingQuestions.empty());

    // One entry per page, in order. Page 1 drops from one table to none and is prose because it
    // has text, while page 4, without text, becomes blank. Page 3 has no table either, but the
    // table from page 2 runs over it, so it keeps the template's name.
    const struct {
        std::size_t tables;
        PageRole role;
        std::string chosen;
        int gridBuilderTables;
    } expected[] = {
        {1, PageRole::tablePage, "template(first_bank)", 1},
        {0, PageRole::prose, "none", 0},
        {1, PageRole::tablePage, "template(first_bank)", 1},
        {0, PageRole::tablePage, "template(first_bank)", 0},
        {0, PageRole::blankOrNoise, "none", 0},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_EQ(document.pages[i].tables.size(), expected[i].tables);
        EXPECT_EQ(document.pages[i].role, expected[i].role);
        EXPECT_EQ(result.pages[i].chosen, expected[i].chosen);
        // The count follows the tables now on the page, so page 1 falls from 1 to 0 and page 2
        // stays at 1.
        EXPECT_EQ(result.pages[i].gridBuilderTables, expected[i].gridBuilderTables);
    }
    // The table sits on the first page of its list but keeps the whole list.
    EXPECT_EQ(document.pages[2].tables[0].pages, (std::vector<int>{2, 3}));
    // Only the first report of a page is rewritten.
    EXPECT_EQ(result.pages[5], reportFor(1));
    ASSERT_EQ(log.stages(), std::vector<std::string>{"template"});
    EXPECT_EQ(log.records->front().info,
              (std::map<std::string, std::string>{{"path", "template:first_bank"},
                                                  {"templateId", "first_bank"},
                                                  {"verdict", "safe"},
                                                  {"verdictCapped", "true"}}));
}

TEST(GateInputs, FillMissingPagesAsAssemblyKnowsThem) {
    const std::vector<RulingLine> oneRule{
        makeRulingLine(RulingLine::Axis::horizontal, 0.5, 0.1, 0.9)};
    const std::vector<Page> pages{pageWith(0, {}, false), pageWith(1, {}, false),
                                  pageWith(2, {}, false), pageWith(3, {}, false)};
    // The result has one entry per page given. Page 1 gets its rule, pages 0 and 2 an empty list,
    // and the rule for page 7 is left out because no such page was passed.
    EXPECT_EQ(DocumentBuild::rulingsForPages({pages.begin(), pages.begin() + 3},
                                             {{1, oneRule}, {7, oneRule}}),
              (std::vector<std::vector<RulingLine>>{{}, oneRule, {}}));
    // The second number of each pair is an aspect ratio, used where the map has none.
    const DocumentBuild::TableSkews skews{std::nullopt, std::pair{0.01, 1.3}, std::pair{0.02, 1.5}};
    // Page 0 takes 1.41 from the map and page 1 falls back to 1.3. Page 2 has both, and the map's
    // 1.2 wins over 1.5. Page 3 is in neither, the skews being one entry short, and stays empty.
    EXPECT_EQ(DocumentBuild::aspectRatiosForPages(pages, {{0, 1.41}, {2, 1.2}}, skews),
              (std::vector<std::optional<double>>{1.41, 1.3, 1.2, std::nullopt}));
    const auto tables = std::vector{templateTable({1}), templateTable({}), templateTable({1, 2})};
    // The table on pages 1 and 2 counts for page 1 alone, as only the first page of its list
    // matters.
    EXPECT_EQ(DocumentBuild::tablesStartingOnPage(tables, 1),
              (std::vector<ExtractedTable>{tables[0], tables[2]}));
    // A table that names no page belongs to page 0, the same rule by which an accepted template
    // places it.
    EXPECT_EQ(DocumentBuild::tablesStartingOnPage(tables, 0), std::vector{tables[1]});
}

// A document whose pages are numbered 0, 2 and 3 (page 1 is not in the list):
// every page is known by its own number, never by its place in the list.
TEST(DocumentBuild, PagesAreKnownByTheirNumberWhenTheNumbersSkipOne) {
    const std::vector<RulingLine> oneRule{
        makeRulingLine(RulingLine::Axis::horizontal, 0.5, 0.1, 0.9)};
    const std::vector<Page> pages{pageWith(0, {}, true), pageWith(2, {}, true),
                                  pageWith(3, {}, true)};
    // Page 2 stands second in the list, so its rule lands in the middle. Going by place instead,
    // the key 2 would put a rule in the third entry as well.
    EXPECT_EQ(DocumentBuild::rulingsForPages(pages, {{1, oneRule}, {2, oneRule}}),
              (std::vector<std::vector<RulingLine>>{{}, oneRule, {}}));
    // The key 1 matches no page here, so the second entry stays empty, although it stands at place
    // 1.
    EXPECT_EQ(DocumentBuild::aspectRatiosForPages(pages, {{1, 1.1}, {3, 1.2}}, {}),
              (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 1.2}));

    ExtractionResult result;
    result.document.pages = pages;
    result.pages = {reportFor(0), reportFor(2), reportFor(3)};
    TemplateGate::TemplateGateMatch match;
    match.statementTemplate.id = "first_bank";
    // The template's table is for page 2, which is the second entry of the list, and both the
    // tables and the reports must follow that number.
    match.tables = {templateTable({2})};
    DocumentBuild::acceptTemplateReading(match, result, defaultPipelineOptions());
    const auto& document = result.document;
    EXPECT_TRUE(document.pages[0].tables.empty());
    ASSERT_EQ(document.pages[1].tables.size(), 1u);
    EXPECT_EQ(document.pages[1].role, PageRole::tablePage);
    // Page 3 has text but no table; had the place been taken for the number, the table would have
    // landed here.
    EXPECT_EQ(document.pages[2].role, PageRole::prose);
    EXPECT_EQ(result.pages[0].chosen, "none");
    EXPECT_EQ(result.pages[1].chosen, "template(first_bank)");
    EXPECT_EQ(result.pages[2].chosen, "none");
}

// The document's headings show the words a letter-spaced text layer broke
// joined again; its rows stay as printed.
TEST(DocumentBuild, HeadingsShowTheirBrokenWordsJoined) {
    // "Paid o ut" stands both in the heading and in a body row, so the test shows that only the
    // heading is mended.
    auto table = tableOf({{"Date", "Paid o ut", "Bal ance"}, {"1 Mar", "Paid o ut", "5.00"}});
    // Marks the first row as the heading; the joining depends on this count, not on what the row
    // says.
    table.headerRowCount = 1;
    DocumentBuild::Inputs inputs;
    inputs.pages = {pageWith(0, {table}, true)};
    inputs.reports = {reportFor(0)};
    const TemplateRegistry empty;
    const auto result = DocumentBuild::buildDocument(inputs, defaultPipelineOptions(), &empty);
    ASSERT_EQ(result.document.pages.front().tables.size(), 1u);
    // The heading cells come out as "Paid out" and "Balance", while the row below still reads
    // "Paid o ut".
    EXPECT_EQ(result.document.pages.front().tables.front().textGrid(),
              (std::vector<std::vector<std::string>>{{"Date", "Paid out", "Balance"},
                                                     {"1 Mar", "Paid o ut", "5.00"}}));
}

} // namespace
} // namespace vx
