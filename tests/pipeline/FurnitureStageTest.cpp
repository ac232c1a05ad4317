/*
 * Runs the stage that finds lines repeated across pages, tags them as headers or footers and cuts
 * them out of the tables. A shared three-page fixture supplies two pages with such lines and one
 * without, and most tests compare the pages and reports before and after the call. Others hand
 * over a deferred grid, which is built into tables once the furniture is known, and check that it
 * reaches the right page and report. Cancellation, the off switch and the debug lines are covered
 * as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "AssemblyFixtures.h"
#include "decisions/DecisionCascade.h"
#include "pipeline/FurnitureStage.h"
#include "pipeline/PipelineOptions.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::laidOutTable;
using testing::statementRows;
using testing::wordAt;

using testing::bankLine;
using testing::runningHeader;

using Grids = std::map<int, ExtractionPipeline::DeferredGrid>;

// Takes the grids by value and passes the stage this local copy, so whatever the stage changes in
// them is lost on return. A test that looks at the grids afterwards has to call the stage
// directly.
std::optional<DocumentMetadata> runStage(const ExtractionPipeline& pipeline,
                                         std::vector<Page>& pages, std::vector<PageReport>& reports,
                                         Grids grids = {}, std::stop_token stop = {}) {
    return FurnitureStage::runFurnitureStage(pipeline, pages, reports, grids, std::move(stop));
}

TextFragment footer(int page, int of) {
    return testing::pageNumberFooter(page, of);
}

// `table` with one more row holding only `word` in its first column.
ExtractedTable withRow(ExtractedTable table, const TextFragment& word) {
    // The new row gets as many cells as the table has columns, which keeps the grid rectangular.
    // The table has to have at least one column, because cell 0 is then replaced.
    std::vector<Cell> row(static_cast<std::size_t>(table.columnCount()), emptyCell());
    row[0] = cellFromFragments({word});
    table.rows.push_back(std::move(row));
    return table;
}

// Pages 0 and 1 carry a running header and a page-number footer that their
// first table swallowed; page 1 also has a two-row table that is mostly
// footer. Page 2 has no furniture of its own.
std::vector<Page> furnishedPages() {
    std::vector<Page> pages;
    for (int p = 0; p < 3; ++p) {
        std::vector<ExtractedTable> tables;
        std::vector<TextFragment> loose;
        // The row offset 4 * p differs from page to page, and the table has four rows before any
        // footer is added: the count the cutting test expects to get back.
        ExtractedTable table = laidOutTable(p, 0.2, statementRows(true, 4 * p, 3), 1);
        if (p < 2) {
            loose = {runningHeader(p), footer(p, 3)};
            table = withRow(std::move(table), footer(p, 3));
        }
        tables.push_back(std::move(table));
        if (p == 1) {
            // One balance row plus the footer row makes a table of two rows. Once the footer is
            // cut too little is left, and the stage is expected to drop the whole table.
            ExtractedTable tail =
                laidOutTable(p, 0.9, {{"Closing balance", "", "", "1,960.00"}}, 0);
            tables.push_back(withRow(std::move(tail), footer(p, 3)));
        }
        Page page = testing::pageWith(p, std::move(tables));
        // The footer word is both loose page text and a table cell; the page
        // holds it once.
        page.fragments.erase(
            std::remove_if(page.fragments.begin(), page.fragments.end(),
                           [](const TextFragment& f) { return f.text.starts_with("Page "); }),
            page.fragments.end());
        page.fragments.insert(page.fragments.end(), loose.begin(), loose.end());
        pages.push_back(std::move(page));
    }
    return pages;
}

// The switch is set on the finished pipeline, so the two values compared by the tests differ in
// nothing else.
ExtractionPipeline pipelineDetecting(bool detect) {
    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), DecisionCascade{}, GridBuilder{});
    pipeline.options.detectPageFurniture = detect;
    return pipeline;
}

// Numbers the reports 0 to count - 1 and leaves the other fields at their defaults, so a fresh
// call also serves as the expected value for reports the stage should not touch.
std::vector<PageReport> reportsFor(int count) {
    std::vector<PageReport> reports(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p)
        reports[static_cast<std::size_t>(p)].page = p;
    return reports;
}

bool anyCellStartsWith(const ExtractedTable& table, const std::string& prefix) {
    for (const auto& row : table.textGrid())
        for (const auto& text : row)
            if (text.starts_with(prefix))
                return true;
    return false;
}

TEST(FurnitureStage, TagsRunningLinesAndCutsThemOutOfTables) {
    std::vector<Page> pages = furnishedPages();
    // A full copy, needed because the stage edits the pages in place.
    const std::vector<Page> before = pages;
    std::vector<PageReport> reports = reportsFor(3);
    const auto metadata = runStage(pipelineDetecting(true), pages, reports);
    for (int p = 0; p < 2; ++p) {
        const Page& page = pages[static_cast<std::size_t>(p)];
        // The last branch matters as much as the others: ordinary text must keep an empty role, so
        // a stage that tagged too much would fail here.
        for (const auto& fragment : page.fragments) {
            if (fragment.text == bankLine)
                EXPECT_EQ(fragment.role, TextRole::pageHeader) << "page " << p;
            else if (fragment.text.starts_with("Page "))
                EXPECT_EQ(fragment.role, TextRole::pageFooter) << "page " << p;
            else
                EXPECT_EQ(fragment.role, std::nullopt) << fragment.text;
        }
        // On page 0 there was one table from the start; on page 1 there were two, and the second
        // has to go. The assertion is fatal because table 0 is read next.
        ASSERT_EQ(page.tables.size(), 1u) << "the footer-only table is dropped on page " << p;
        EXPECT_FALSE(anyCellStartsWith(page.tables[0], "Page "));
        EXPECT_EQ(page.tables[0].rowCount(), 4);
    }
    EXPECT_EQ(pages[2], before[2]);
    // No grid was deferred, so no table count is written and the reports stay equal to fresh ones.
    EXPECT_EQ(reports, reportsFor(3));
    ASSERT_TRUE(metadata.has_value());
    // The header is printed on two pages but appears once in the metadata.
    EXPECT_EQ(metadata->headerLines, std::vector<std::string>{bankLine});
}

TEST(FurnitureStage, SwitchedOffLeavesEveryPageAsItWas) {
    std::vector<Page> pages = furnishedPages();
    const std::vector<Page> before = pages;
    std::vector<PageReport> reports = reportsFor(3);
    const auto metadata = runStage(pipelineDetecting(false), pages, reports);
    EXPECT_EQ(pages, before);
    EXPECT_EQ(metadata, std::nullopt);
}

TEST(FurnitureStage, CancelledBeforeAPage) {
    std::vector<Page> pages = furnishedPages();
    std::vector<PageReport> reports = reportsFor(3);
    std::stop_source source;
    // The stop is requested before the stage starts, so the very first check has to throw
    // Cancelled.
    source.request_stop();
    EXPECT_THROW(runStage(pipelineDetecting(true), pages, reports, {}, source.get_token()),
                 Cancelled);
}

TEST(FurnitureStage, DeferredGridIsBuiltWithoutFurnitureAndCountedInTheReport) {
    std::vector<Page> pages = furnishedPages();
    // Page 0 arrives without tables; its grid waits for the furniture.
    ExtractionPipeline::DeferredGrid grid;
    grid.aspectRatio = 842.0 / 595.0;
    pages[0].tables.clear();
    std::vector<PageReport> reports = reportsFor(3);
    // A short rule along the page's bottom edge, clear of every table.
    const RulingLine rule{RulingLine::Axis::horizontal, 0.999, 0.0, 0.01};
    grid.rulings = {rule};
    // A value the stage cannot arrive at by counting these tables: it shows that the count is
    // replaced, not added to or left alone.
    reports[0].gridBuilderTables = 99;
    Grids grids{{0, grid}};
    // Called directly rather than through runStage, because the grids are examined after the call.
    FurnitureStage::runFurnitureStage(pipelineDetecting(true), pages, reports, grids, {});
    // Header detection reads the built grid's rulings after this stage.
    EXPECT_EQ(grids.at(0).rulings, std::vector<RulingLine>{rule});
    EXPECT_EQ(reports[0].gridBuilderTables, static_cast<int>(pages[0].tables.size()));
    ASSERT_FALSE(pages[0].tables.empty());
    for (const auto& table : pages[0].tables) {
        EXPECT_FALSE(anyCellStartsWith(table, "Page "));
        EXPECT_FALSE(anyCellStartsWith(table, "Northfield"));
    }
    // Page 1 had no deferred grid. Its tables came with the page and are not counted as
    // grid-builder tables.
    EXPECT_EQ(reports[1].gridBuilderTables, 0);
}

// The list holds pages 0 and 2 of a document (page 1 is not in it): the grid
// deferred for page 2 is built on the second page of the list, and page 2's
// report counts its tables.
TEST(FurnitureStage, DeferredGridsFollowThePageNumberWhenTheNumbersSkipOne) {
    std::vector<Page> all = furnishedPages();
    // Page 2 sits at index 1 here, so a lookup by index would search for a grid under key 1 and
    // find none, leaving the page without tables.
    std::vector<Page> pages{all[0], all[2]};
    ExtractionPipeline::DeferredGrid grid;
    grid.aspectRatio = 842.0 / 595.0;
    pages[1].tables.clear();
    std::vector<PageReport> reports(2);
    reports[0].page = 0;
    reports[1].page = 2;
    runStage(pipelineDetecting(true), pages, reports, {{2, grid}});
    ASSERT_FALSE(pages[1].tables.empty());
    for (const auto& table : pages[1].tables)
        EXPECT_EQ(table.pages, std::vector<int>{2});
    EXPECT_EQ(reports[1].gridBuilderTables, static_cast<int>(pages[1].tables.size()));
    EXPECT_EQ(reports[0].gridBuilderTables, 0);
}

TEST(FurnitureStage, DebugLinesListEachFurnitureLineWhileRequested) {
    // The expected line shows the formatting: y 0.5004 is printed with three decimals as 0.500,
    // and chars counts characters, not bytes. The text has 8 characters including the space,
    // although each É takes two bytes in UTF-8.
    PageFurniture::Line watermark;
    watermark.page = 2;
    watermark.text = "COPY ÉTÉ";
    watermark.fragments = {wordAt("COPY", 2, 0.3, 0.5), wordAt("ÉTÉ", 2, 0.5, 0.5)};
    watermark.bbox = BoundingBox{0.3, 0.5004, 0.3, 0.04};
    watermark.role = TextRole::watermark;
    EXPECT_EQ(FurnitureStage::furnitureDebugLine(2, 1, watermark),
              "furniture p2 item=1 watermark y=0.500 chars=8 frags=2\n");

    std::vector<Page> pages = furnishedPages();
    std::vector<PageReport> reports = reportsFor(3);
    ::setenv("VX_DEBUG_MERGE", "", 1);
    ::testing::internal::CaptureStderr();
    runStage(pipelineDetecting(true), pages, reports);
    // Ends the capture before anything is checked, so failure messages reach the real stderr and
    // the text can be added to them.
    const std::string written = ::testing::internal::GetCapturedStderr();
    ::unsetenv("VX_DEBUG_MERGE");
    EXPECT_NE(written.find("furniture p0 item=0 pageHeader y=0.030 chars=41 frags=1\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("furniture p1 item=1 pageFooter y=0.950 chars=11 frags=1\n"),
              std::string::npos)
        << written;
    // Page 2 has no running lines, so nothing may be printed for it.
    EXPECT_EQ(written.find("furniture p2"), std::string::npos);
}

} // namespace
} // namespace vx
