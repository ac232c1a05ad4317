#include "pipeline/PageTables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decisions/DefaultCascade.h"
#include "pipeline/TurnedPage.h"

namespace vx {
namespace {

TextFragment word(const std::string& text, double x, double y, double width) {
    return TextFragment{text,
                        Provenance(0, BoundingBox{x, y, width, 0.012}, TextSource::textLayer, 1),
                        std::nullopt, std::nullopt, std::nullopt};
}

// A statement's transaction lines in three columns: date, text, amount.
std::vector<TextFragment> statementWords() {
    const char* dates[] = {"01/03/2026", "02/03/2026", "05/03/2026", "09/03/2026", "12/03/2026"};
    const char* texts[] = {"Groceries", "Rent", "Salary", "Fuel", "Pharmacy"};
    const char* amounts[] = {"12.50", "800.00", "2,400.00", "61.20", "9.99"};
    std::vector<TextFragment> words;
    for (int row = 0; row < 5; ++row) {
        const double y = 0.3 + 0.03 * row;
        words.push_back(word(dates[row], 0.08, y, 0.1));
        words.push_back(word(texts[row], 0.3, y, 0.12));
        words.push_back(word(amounts[row], 0.75, y, 0.08));
    }
    return words;
}

ExtractionPipeline pipelineWith(PipelineOptions options) {
    return makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
}

TEST(RegionAndGridTables, WithoutRegionsTheGridBuilderReadsEveryWord) {
    const auto pipeline = pipelineWith(defaultPipelineOptions());
    const ExtractionPipeline::DeferredGrid grid;
    const auto tables = regionAndGridTables(pipeline, grid, statementWords(), 0);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rowCount(), 5);
    EXPECT_EQ(tables[0].columnCount(), 3);
    EXPECT_EQ(tables[0].textGrid()[2][2], "2,400.00");
}

TEST(RegionAndGridTables, WordsWithARoleNeverReachTheBuilder) {
    const auto pipeline = pipelineWith(defaultPipelineOptions());
    const ExtractionPipeline::DeferredGrid grid;
    const auto expected = regionAndGridTables(pipeline, grid, statementWords(), 0);

    auto marked = statementWords();
    auto watermark = word("COPY", 0.5, 0.33, 0.2);
    watermark.role = TextRole::watermark;
    auto footer = word("Footer", 0.5, 0.9, 0.1);
    footer.role = TextRole::pageFooter;
    marked.insert(marked.begin() + 4, watermark);
    marked.push_back(footer);
    const auto tables = regionAndGridTables(pipeline, grid, marked, 0);
    ASSERT_EQ(tables.size(), expected.size());
    EXPECT_EQ(tables[0].textGrid(), expected[0].textGrid());
}

TEST(RegionAndGridTables, TurnedGridsComeBackInPageOrientationAndAreTraced) {
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const auto pipeline = pipelineWith(options);
    ExtractionPipeline::DeferredGrid grid;
    const auto upright = regionAndGridTables(pipeline, grid, statementWords(), 4);
    // The page's words as printed on a page given a quarter turn.
    grid.turns = 1;
    const auto printed = TurnedPage::unrotateFragments(statementWords(), 3);
    const auto turned = regionAndGridTables(pipeline, grid, printed, 4);
    ASSERT_EQ(upright.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    const Page expected = TurnedPage::unrotatePage(
        makePage(4, TextSource::textLayer, {}, upright, PageRole::unknown, {}, {}), 1);
    // The words went round a turn and back, so the box agrees to rounding.
    ASSERT_TRUE(turned[0].bbox && expected.tables[0].bbox);
    const BoundingBox& box = *turned[0].bbox;
    const BoundingBox& want = *expected.tables[0].bbox;
    EXPECT_NEAR(box.x, want.x, 1e-12);
    EXPECT_NEAR(box.y, want.y, 1e-12);
    EXPECT_NEAR(box.width, want.width, 1e-12);
    EXPECT_NEAR(box.height, want.height, 1e-12);
    EXPECT_FALSE(turned[0].geometry.has_value());

    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[1].stage, "candidates");
    EXPECT_EQ(traces[1].page, 4);
    EXPECT_EQ(traces[1].info.at("words"), "15");
    ASSERT_EQ(traces[1].pages.size(), 1u);
    EXPECT_EQ(traces[1].pages[0].tables, turned);
}

} // namespace
} // namespace vx
