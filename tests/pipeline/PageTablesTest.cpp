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
    ExtractionPipeline::DeferredGrid grid;
    grid.upright = statementWords();
    const auto tables = regionAndGridTables(pipeline, grid, 0, std::nullopt);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rowCount(), 5);
    EXPECT_EQ(tables[0].columnCount(), 3);
    EXPECT_EQ(tables[0].textGrid()[2][2], "2,400.00");
}

TEST(RegionAndGridTables, WatermarksAndNonBodyWordsNeverReachTheBuilder) {
    const auto pipeline = pipelineWith(defaultPipelineOptions());
    ExtractionPipeline::DeferredGrid plain;
    plain.upright = statementWords();
    const auto expected = regionAndGridTables(pipeline, plain, 0, std::nullopt);

    ExtractionPipeline::DeferredGrid marked = plain;
    auto watermark = word("COPY", 0.5, 0.33, 0.2);
    watermark.role = TextRole::watermark;
    marked.upright.push_back(watermark);
    marked.upright.push_back(word("Footer", 0.5, 0.9, 0.1));
    std::set<int> body;
    for (int k = 0; k < static_cast<int>(plain.upright.size()) + 1; ++k)
        body.insert(k);
    body.insert(999);
    const auto tables = regionAndGridTables(pipeline, marked, 0, body);
    ASSERT_EQ(tables.size(), expected.size());
    EXPECT_EQ(tables[0].textGrid(), expected[0].textGrid());
}

TEST(RegionAndGridTables, TurnedGridsComeBackInPageOrientationAndAreTraced) {
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const auto pipeline = pipelineWith(options);
    ExtractionPipeline::DeferredGrid grid;
    grid.upright = statementWords();
    const auto upright = regionAndGridTables(pipeline, grid, 4, std::nullopt);
    grid.turns = 1;
    const auto turned = regionAndGridTables(pipeline, grid, 4, std::nullopt);
    ASSERT_EQ(upright.size(), 1u);
    ASSERT_EQ(turned.size(), 1u);
    const Page expected = TurnedPage::unrotatePage(
        makePage(4, TextSource::textLayer, {}, upright, PageRole::unknown, {}, {}), 1);
    EXPECT_EQ(turned[0].bbox, expected.tables[0].bbox);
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
