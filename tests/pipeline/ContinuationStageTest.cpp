/*
 * Feeds small made-up statements to ContinuationStage and checks which tables it joins across page
 * boundaries. Layouts of table shapes become pages, the stage changes those pages in place, and
 * the tests then read the surviving tables together with the verdicts it returned. An undecided
 * boundary is put to a callback, which the tests use to count questions, to supply an answer or to
 * request a stop. The last tests run the whole chain of continuation stages through a pipeline
 * whose trace hook writes down the stage names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "AssemblyFixtures.h"
#include "core/RuleSwitch.h"
#include "decisions/DecisionCascade.h"
#include "pipeline/ContinuationStage.h"
#include "platform/base/Error.h"
#include "statement/SectionSigns.h"

namespace vx {
namespace {

using testing::laidOutTable;
using testing::pageWith;
using testing::statementRows;

// One table of a page: where it starts, its width, header and body rows.
struct TableShape {
    // The shapes further down are filled by position, so the order of these fields matters; a new
    // field belongs at the end with a default, as sectionRoles has.
    double top = 0.15;
    int columns = 4;
    bool header = true;
    int bodyRows = 3;
    // Gives every column a role whose source is a section heading, which marks the table as one
    // that must not be joined to the page before.
    bool sectionRoles = false;
};

// Pages of tables; body rows are numbered through the document so that no two
// rows read alike.
std::vector<Page> pagesOf(const std::vector<std::vector<TableShape>>& layout) {
    std::vector<Page> pages;
    int nextRow = 0;
    for (std::size_t p = 0; p < layout.size(); ++p) {
        std::vector<ExtractedTable> tables;
        for (const auto& shape : layout[p]) {
            auto rows = statementRows(shape.header, nextRow, shape.bodyRows);
            // Moves on by body rows alone, as headers take no number: two pages of three rows each
            // get rows 0 to 2 and 3 to 5.
            nextRow += shape.bodyRows;
            // Cuts the rows to the width asked for: statementRows gives four cells, so a
            // three-column shape loses the last cell of its header and body rows alike.
            for (auto& row : rows)
                row.resize(static_cast<std::size_t>(shape.columns));
            ExtractedTable table =
                laidOutTable(static_cast<int>(p), shape.top, rows, shape.header ? 1 : 0);
            // The stage is to know a section table by the source of its roles, so the source
            // string is taken from SectionTableSigns rather than spelled out here.
            if (shape.sectionRoles)
                table.columnRoles = std::vector<ColumnRoleGuess>(
                    static_cast<std::size_t>(shape.columns),
                    ColumnRoleGuess{ColumnRole::debit, 0.95,
                                    std::string(SectionTableSigns::headingSource)});
            tables.push_back(std::move(table));
        }
        // A layout entry without tables still becomes a page, which keeps page numbers equal to
        // places in the vector.
        pages.push_back(pageWith(static_cast<int>(p), std::move(tables)));
    }
    return pages;
}

// The spelling in which the stage reports a joining verdict; the flag tells whether the next
// table's header rows were left out of the merge.
const std::string dropping = "continuation(dropRepeatedHeader: true)";
const std::string keeping = "continuation(dropRepeatedHeader: false)";

struct CrossPageCase {
    const char* name;
    std::vector<std::vector<TableShape>> layout;
    // What the question answers for an undecided boundary.
    ContinuationVerdict answer;
    // Zero means that the boundary was settled by the stage's own rules, without calling the
    // question.
    int expectedQuestions;
    // Keyed by the number of the page after the boundary, so the step from page 0 to page 1 is
    // "1". A boundary beside a page without tables gets no entry.
    std::map<std::string, std::string> verdicts;
    std::vector<int> tablesPerPage;
    // The pages and row count of the first table of page 0.
    std::vector<int> firstTablePages;
    // Counts the header too: one header and three body rows make 4, a joined second page brings 7,
    // a third 10.
    int firstTableRows;
    // Holds the page where a merged table starts, not the pages it swallowed: a table over pages
    // 0, 1 and 2 leaves just 0 here.
    std::set<int> mergedPages;
};

class CrossPageContinuation : public ::testing::TestWithParam<CrossPageCase> {};

TEST_P(CrossPageContinuation, JoinsOnlyTablesThatContinueOnTheNextPage) {
    const CrossPageCase& c = GetParam();
    std::vector<Page> pages = pagesOf(c.layout);
    int questions = 0;
    // Works on the pages in place, so the checks on table counts and rows below read the same
    // vector after the merge.
    const auto outcome =
        ContinuationStage::continueAcrossPages(pages,
                                               [&](const ExtractedTable&, const ExtractedTable&) {
                                                   // Counted apart from the verdicts, since a needless
                                                   // question could still end in the expected verdict.
                                                   ++questions;
                                                   return c.answer;
                                               },
                                               {});
    EXPECT_EQ(questions, c.expectedQuestions);
    EXPECT_EQ(outcome.verdicts, c.verdicts);
    EXPECT_EQ(outcome.mergedPages, c.mergedPages);
    std::vector<int> counts;
    for (const auto& page : pages)
        counts.push_back(static_cast<int>(page.tables.size()));
    EXPECT_EQ(counts, c.tablesPerPage);
    // Stops the test here if page 0 lost its table, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(pages[0].tables.empty());
    const ExtractedTable& first = pages[0].tables.front();
    EXPECT_EQ(first.pages, c.firstTablePages);
    EXPECT_EQ(first.rowCount(), c.firstTableRows);
    // The header, when the merge dropped its repetition, is printed once.
    int headerRows = 0;
    // The cell text is optional; comparing it with an optional lets an empty cell count as unequal
    // instead of needing a check first.
    for (const auto& row : first.rows)
        headerRows += row.front().text == std::optional<std::string>("Date") ? 1 : 0;
    EXPECT_LE(headerRows, 1);
}

// The second number is the width and the first the top edge. With equal widths, a table at 0.08 is
// joined without a question, while 0.25 and 0.40 lead to one.
const TableShape top{0.15, 4, true, 3};
const TableShape nearTop{0.08, 4, true, 3};
const TableShape nearTopNoHeader{0.08, 4, false, 3};
const TableShape low{0.40, 4, true, 3};
const TableShape atAQuarter{0.25, 4, true, 3};
const TableShape narrowNearTop{0.08, 3, false, 3};
const TableShape sectionNearTop{0.08, 4, true, 3, true};

// Where no question is expected, the answer is the opposite of the expected outcome, so a question
// asked by mistake would also change the result. In repeatedHeaderDropped the answer is newTable,
// yet the tables must join: 4 rows plus 4, less the repeated header, give 7.
const CrossPageCase kCrossPageCases[] = {
    {"repeatedHeaderDropped",
     {{top}, {nearTop}},
     ContinuationVerdict::newTable(),
     0,
     {{"1", dropping}},
     {1, 0},
     {0, 1},
     7,
     {0}},
    {"headerlessNextPageAppended",
     {{top}, {nearTopNoHeader}},
     ContinuationVerdict::newTable(),
     0,
     {{"1", keeping}},
     {1, 0},
     {0, 1},
     7,
     {0}},
    {"startingLowIsAskedAndKeptApart",
     {{top}, {low}},
     ContinuationVerdict::newTable(),
     1,
     {{"1", "newTable"}},
     {1, 1},
     {0},
     4,
     {}},
    {"startingAtAQuarterIsNotNearTheTop",
     {{top}, {atAQuarter}},
     ContinuationVerdict::newTable(),
     1,
     {{"1", "newTable"}},
     {1, 1},
     {0},
     4,
     {}},
    {"unansweredQuestionKeepsTablesApart",
     {{top}, {low}},
     ContinuationVerdict::undecided(),
     1,
     {{"1", "undecided"}},
     {1, 1},
     {0},
     4,
     {}},
    {"otherWidthJoinedWhenTheAnswerSaysSo",
     {{top}, {narrowNearTop}},
     ContinuationVerdict::continuation(false),
     1,
     {{"1", keeping}},
     {1, 0},
     {0, 1},
     7,
     {0}},
    {"sectionTableNeverContinues",
     {{top}, {sectionNearTop}},
     ContinuationVerdict::continuation(true),
     0,
     {{"1", "newTable"}},
     {1, 1},
     {0},
     4,
     {}},
    {"pageWithoutTablesSeparates",
     {{top}, {}, {nearTop}},
     ContinuationVerdict::continuation(true),
     0,
     {},
     {1, 0, 1},
     {0},
     4,
     {}},
    {"threePageTable",
     {{top}, {nearTop}, {nearTop}},
     ContinuationVerdict::newTable(),
     0,
     {{"1", dropping}, {"2", dropping}},
     {1, 0, 0},
     {0, 1, 2},
     10,
     {0}},
    {"onlyTheFirstTableOfAPageContinues",
     {{top}, {nearTop, low}},
     ContinuationVerdict::newTable(),
     0,
     {{"1", dropping}},
     {1, 1},
     {0, 1},
     7,
     {0}},
    {"onePage", {{top}}, ContinuationVerdict::continuation(true), 0, {}, {1}, {0}, 4, {}},
};
// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Boundaries, CrossPageContinuation, ::testing::ValuesIn(kCrossPageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CrossPageContinuation, MergedTableKeepsThePreviousRolesAndHeaderConfidence) {
    std::vector<Page> pages = pagesOf({{top}, {nearTop}});
    const std::vector<ColumnRoleGuess> roles(4, ColumnRoleGuess{ColumnRole::other, 0.4, "header"});
    pages[0].tables[0].headerConfidence = 0.9;
    pages[1].tables[0].columnRoles = roles;
    pages[1].tables[0].headerConfidence = 0.2;
    // Copied before the merge, because the stage rewrites the tables it is compared with.
    const Uuid previousID = pages[0].tables[0].id;
    // No question is supplied: equal widths and a top at 0.08 settle this boundary without one.
    ContinuationStage::continueAcrossPages(pages, {}, {});
    ASSERT_EQ(pages[0].tables.size(), 1u);
    // Without roles of its own the merged table takes the next table's.
    EXPECT_EQ(pages[0].tables[0].columnRoles, roles);
    EXPECT_EQ(pages[0].tables[0].headerConfidence, 0.9);
    EXPECT_EQ(pages[0].tables[0].id, previousID);
}

// Both boundaries would lead to a question, as each next table starts at 0.40. The stop requested
// during the first must therefore be noticed before the second is asked, which leaves the count at
// 1.
TEST(CrossPageContinuation, CancellationEndsAtTheNextPageBoundary) {
    std::vector<Page> pages = pagesOf({{top}, {low}, {low}});
    std::stop_source source;
    int questions = 0;
    EXPECT_THROW(ContinuationStage::continueAcrossPages(
                     pages,
                     [&](const ExtractedTable&, const ExtractedTable&) {
                         ++questions;
                         // Requesting the stop from inside the callback fixes its moment exactly,
                         // with no second thread involved.
                         source.request_stop();
                         return ContinuationVerdict::newTable();
                     },
                     source.get_token()),
                 Cancelled);
    EXPECT_EQ(questions, 1);
}

struct DebugLineCase {
    const char* name;
    ContinuationVerdict verdict;
    std::optional<double> nextTop;
    std::string expected;
};

class MergeDebugLine : public ::testing::TestWithParam<DebugLineCase> {};

TEST_P(MergeDebugLine, NamesTheVerdictTopColumnsAndHeaders) {
    ExtractedTable previous = laidOutTable(0, 0.2, statementRows(true, 0, 2), 1);
    ExtractedTable next = laidOutTable(1, 0.1, statementRows(false, 2, 2), 0);
    // Makes the next table one column narrower, so the two widths in the line, 4/3, cannot be
    // mixed up unnoticed.
    for (auto& row : next.rows)
        row.pop_back();
    next.bbox.reset();
    // Without a top in the case the table keeps no box at all, which the line shows as -1.0.
    if (GetParam().nextTop)
        next.bbox = BoundingBox{0.06, *GetParam().nextTop, 0.5, 0.1};
    // The page number is the argument 3, not one read from the tables, which lie on pages 0 and 1.
    EXPECT_EQ(ContinuationStage::mergeDebugLine(3, GetParam().verdict, previous, next),
              GetParam().expected);
}

// The tops also pin the number format: 0.0 keeps its decimal and 0.3125 is not rounded. Each line
// carries its own newline.
const DebugLineCase kDebugLines[] = {
    {"dropping", ContinuationVerdict::continuation(true), 0.1,
     "merge p3: continuation(dropRepeatedHeader: true) top=0.1 cols 4/3 hdr 1/0\n"},
    {"keeping", ContinuationVerdict::continuation(false), 0.0,
     "merge p3: continuation(dropRepeatedHeader: false) top=0.0 cols 4/3 hdr 1/0\n"},
    {"newTable", ContinuationVerdict::newTable(), 0.3125,
     "merge p3: newTable top=0.3125 cols 4/3 hdr 1/0\n"},
    {"noBox", ContinuationVerdict::undecided(), std::nullopt,
     "merge p3: undecided top=-1.0 cols 4/3 hdr 1/0\n"},
};
INSTANTIATE_TEST_SUITE_P(Verdicts, MergeDebugLine, ::testing::ValuesIn(kDebugLines),
                         [](const auto& info) { return std::string(info.param.name); });

ExtractionPipeline tracingPipeline(std::vector<std::string>& stages) {
    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), DecisionCascade{}, GridBuilder{});
    // The hook keeps a reference to the caller's vector, so that vector must outlive the pipeline;
    // the tests declare it first.
    pipeline.options.trace = [&stages](const PipelineTrace& trace) {
        // These stages work on the document as a whole, so their traces name no page.
        EXPECT_FALSE(trace.page.has_value());
        stages.push_back(trace.stage);
    };
    return pipeline;
}

TEST(ContinuationStages, TraceEveryStepInOrderAndTheSecondMergeOnlyWhileItsRuleIsOn) {
    for (const bool ruleOn : {true, false}) {
        std::vector<std::string> stages;
        const ExtractionPipeline pipeline = tracingPipeline(stages);
        std::vector<Page> pages = pagesOf({{top}});
        const auto run = [&] {
            // The list holds one empty entry for each page, here a single one.
            ContinuationStage::runContinuationStages(pipeline, pages, {std::nullopt}, {}, {});
        };
        if (ruleOn)
            run();
        else
            RuleSwitch::withRulesOff({Rule::postRegridMerge}, run);
        // The first four stages are expected in both rounds; the fifth joins them only while its
        // rule is on.
        std::vector<std::string> expected = {"samePageMerge", "crossPageMerge", "regrid",
                                             "orphanLines"};
        if (ruleOn)
            expected.push_back("postRegridSamePageMerge");
        EXPECT_EQ(stages, expected) << "rule on: " << ruleOn;
    }
}

TEST(ContinuationStages, TwoPageStatementEndsAsOneTableWithItsHeaderOnce) {
    std::vector<std::string> stages;
    const ExtractionPipeline pipeline = tracingPipeline(stages);
    std::vector<Page> pages = pagesOf({{top}, {nearTop}});
    ContinuationStage::runContinuationStages(pipeline, pages, {std::nullopt, std::nullopt}, {}, {});
    ASSERT_EQ(pages[0].tables.size(), 1u);
    EXPECT_TRUE(pages[1].tables.empty());
    const ExtractedTable& table = pages[0].tables[0];
    EXPECT_EQ(table.pages, (std::vector<int>{0, 1}));
    // Ends the test before row 4 is read from a table that may be shorter.
    ASSERT_EQ(table.rowCount(), 7);
    EXPECT_EQ(table.textGrid()[0], testing::statementHeader);
    // Row 0 is the header and rows 1 to 3 come from page 0, so row 4 is the first body row of page
    // 1, numbered 3.
    EXPECT_EQ(table.textGrid()[4], statementRows(false, 3, 1)[0]);
}

TEST(ContinuationStages, HeaderPrintedAgainInsideAContinuationIsRemoved) {
    std::vector<std::string> stages;
    const ExtractionPipeline pipeline = tracingPipeline(stages);
    // The next page opens with a carried line and prints the header below it.
    auto nextRows = statementRows(false, 3, 1);
    // Added as an ordinary row, and the table is laid out with a header count of 0, so the
    // repetition can be told by its text alone.
    nextRows.push_back(testing::statementHeader);
    for (const auto& row : statementRows(false, 4, 2))
        nextRows.push_back(row);
    std::vector<Page> pages = {pageWith(0, {laidOutTable(0, 0.15, statementRows(true, 0, 3), 1)}),
                               pageWith(1, {laidOutTable(1, 0.08, nextRows, 0)})};
    ContinuationStage::runContinuationStages(pipeline, pages, {std::nullopt, std::nullopt}, {}, {});
    ASSERT_EQ(pages[0].tables.size(), 1u);
    const auto grid = pages[0].tables[0].textGrid();
    EXPECT_EQ(std::count(grid.begin(), grid.end(), testing::statementHeader), 1);
    // Four rows from page 0 and four from page 1, less the header printed again, leave seven.
    EXPECT_EQ(grid.size(), 7u);
}

} // namespace
} // namespace vx
