#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TableSupport.h"
#include "core/RuleSwitch.h"
#include "decisions/DecisionCascade.h"
#include "pipeline/RecoveredCells.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::tableOf;

const GridGeometry grid{{{0, 0.3}, {0.3, 0.6}, {0.6, 0.9}}, {{0.1, 0.2}, {0.2, 0.3}}, 0, 1};

using Texts = std::vector<std::vector<std::string>>;

// `texts` as a table; "" is a cell without text and "\"\"" a cell holding "".
ExtractedTable gridTable(const Texts& texts) {
    ExtractedTable table = tableOf(texts, grid);
    for (std::size_t r = 0; r < texts.size(); ++r)
        for (std::size_t c = 0; c < texts[r].size(); ++c)
            if (texts[r][c] == "\"\"")
                table.rows[r][c] = Cell{std::string(), {}};
    return table;
}

const Texts defaultBefore = {{"01/03", "Rent", ""}, {"02/03", "", "12.00"}};
const Texts defaultAfter = {{"01/03", "Rent", "950.00"}, {"02/03", "Fee", "12.00"}};

// The default reading's table after recovery; the recovered amount carries the
// fragment it was read from.
ExtractedTable recovered() {
    ExtractedTable table = gridTable(defaultAfter);
    TextFragment amount;
    amount.text = "950.00";
    amount.provenance = Provenance(0, BoundingBox{0.62, 0.12, 0.1, 0.02}, TextSource::ocr, 0.8);
    table.rows[0][2] = cellFromFragments({amount});
    return table;
}

struct TakeOverCase {
    const char* name;
    Texts reading;
    Texts expected;
};

class TakeOverCells : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(TakeOverCells, FillsOnlyCellsEmptyInBothReadingsBeforeRecovery) {
    ExtractedTable table = gridTable(GetParam().reading);
    RecoveredCells::takeOverCells(table, gridTable(defaultBefore), recovered());
    EXPECT_EQ(table.textGrid(), gridTable(GetParam().expected).textGrid());
    // What is taken over is the recovered cell itself, fragments and all.
    if (GetParam().expected[0][2] == "950.00" && GetParam().reading[0][2].empty()) {
        EXPECT_EQ(table.rows[0][2], recovered().rows[0][2]);
    }
}

const TakeOverCase kTakeOverCases[] = {
    {"sameAsBefore", defaultBefore, defaultAfter},
    {"ownTextKept",
     {{"01/03", "Rent", "900.00"}, {"02/03", "", "12.00"}},
     {{"01/03", "Rent", "900.00"}, {"02/03", "Fee", "12.00"}}},
    {"emptyStringIsText",
     {{"01/03", "Rent", "\"\""}, {"02/03", "", "12.00"}},
     {{"01/03", "Rent", ""}, {"02/03", "Fee", "12.00"}}},
    {"rowsBeyondTheDefaultTablesStay",
     {{"01/03", "Rent", ""}, {"02/03", "", "12.00"}, {"03/03", "", ""}},
     {{"01/03", "Rent", "950.00"}, {"02/03", "Fee", "12.00"}, {"03/03", "", ""}}},
};
INSTANTIATE_TEST_SUITE_P(Cells, TakeOverCells, ::testing::ValuesIn(kTakeOverCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TakeOverCells, TheEmptyStringCellIsNotReplaced) {
    ExtractedTable table = gridTable({{"01/03", "Rent", "\"\""}, {"02/03", "", "12.00"}});
    RecoveredCells::takeOverCells(table, gridTable(defaultBefore), recovered());
    EXPECT_EQ(table.rows[0][2].text, std::optional<std::string>(""));
}

ExtractionPipeline readingOf(std::shared_ptr<SharedWork> shared, bool alternative) {
    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), DecisionCascade{}, GridBuilder{});
    pipeline.options.isAlternativeReading = alternative;
    pipeline.shared = std::move(shared);
    return pipeline;
}

Page ocrPage(int index, std::vector<ExtractedTable> tables) {
    return makePage(index, TextSource::ocr, {}, std::move(tables), PageRole::unknown, {}, {});
}

TEST(TakeOverRecoveredCells, AlternativeReadingTakesTheDefaultReadingsRecoveredCells) {
    auto shared = std::make_shared<SharedWork>();
    shared->publishDefaultTables(0, {gridTable(defaultBefore)}, {recovered()});
    shared->publishDefaultTables(1, {gridTable(defaultBefore)}, {recovered()});
    ExtractedTable wider = gridTable({{"01/03", "Rent", "", "x"}, {"02/03", "", "12.00", "y"}});
    ExtractedTable gridless = gridTable(defaultBefore);
    gridless.geometry.reset();
    ExtractedTable unmatched = gridTable({{"09/03", "Other", ""}, {"10/03", "", "1.00"}});
    std::vector<Page> pages = {ocrPage(0, {gridTable(defaultBefore), wider, gridless, unmatched}),
                               ocrPage(1, {gridTable(defaultAfter)})};
    const std::vector<Page> before = pages;

    RecoveredCells::takeOverRecoveredCells(readingOf(shared, true), pages, {});

    EXPECT_EQ(pages[0].tables[0].textGrid(), gridTable(defaultAfter).textGrid());
    // Other widths, tables without a grid and tables matching nothing stay.
    EXPECT_EQ(pages[0].tables[1], before[0].tables[1]);
    EXPECT_EQ(pages[0].tables[2], before[0].tables[2]);
    EXPECT_EQ(pages[0].tables[3], before[0].tables[3]);
    EXPECT_EQ(pages[1], before[1]);
}

TEST(TakeOverRecoveredCells, NeverWaitsUnlessAnAlternativeReadingSharesWorkWithTheRuleOn) {
    // Nothing is published for the page: a wait would never end.
    auto shared = std::make_shared<SharedWork>();
    const std::vector<Page> pages = {ocrPage(0, {gridTable(defaultBefore)})};
    const auto unchanged = [&](const ExtractionPipeline& pipeline) {
        std::vector<Page> working = pages;
        RecoveredCells::takeOverRecoveredCells(pipeline, working, {});
        return working == pages;
    };
    EXPECT_TRUE(unchanged(readingOf(shared, false)));
    EXPECT_TRUE(unchanged(readingOf(nullptr, true)));
    EXPECT_TRUE(RuleSwitch::withRulesOff({Rule::selectiveCellRecovery},
                                         [&] { return unchanged(readingOf(shared, true)); }));
    std::vector<Page> textLayer = pages;
    textLayer[0].textSource = TextSource::textLayer;
    RecoveredCells::takeOverRecoveredCells(readingOf(shared, true), textLayer, {});
    EXPECT_EQ(textLayer[0].tables, pages[0].tables);
}

TEST(TakeOverRecoveredCells, AGivenUpPageIsPassedOverAndACancelledWaitThrows) {
    auto shared = std::make_shared<SharedWork>();
    shared->cancelDefaultTables(0);
    std::vector<Page> pages = {ocrPage(0, {gridTable(defaultBefore)}),
                               ocrPage(1, {gridTable(defaultBefore)})};
    const std::vector<Page> before = pages;
    std::stop_source source;
    source.request_stop();
    EXPECT_THROW(
        RecoveredCells::takeOverRecoveredCells(readingOf(shared, true), pages, source.get_token()),
        Cancelled);
    shared->publishDefaultTables(1, {gridTable(defaultBefore)}, {recovered()});
    RecoveredCells::takeOverRecoveredCells(readingOf(shared, true), pages, {});
    EXPECT_EQ(pages[0], before[0]);
    EXPECT_EQ(pages[1].tables[0].textGrid(), gridTable(defaultAfter).textGrid());
}

} // namespace
} // namespace vx
