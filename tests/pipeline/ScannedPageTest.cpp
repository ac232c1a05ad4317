/*
 * Feeds hand-made recognition results through readScannedPage and checks the page, the report, the
 * traces and the tables handed to other readings. Words go in as fragments and come out as tables;
 * where there is an image, empty cells are read again through a ScriptedReader, whose log shows
 * whether and how often that happened. Readings of the same scan are modelled by pipelines holding
 * one SharedWork, in which the default reading publishes tables that alternative readings wait
 * for, so the order of the reads matters there. Tests that need the PP-OCR models are skipped
 * where these are not installed.
 */
#include "pipeline/ScannedPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/RuleCatalogue.h"
#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "ocr/PPOCRv6Reader.h"
#include "ocr/PageRenderer.h"
#include "pipeline/ConcurrencySupport.h"
#include "pipeline/PageCellRecovery.h"
#include "pipeline/RecoverySupport.h"
#include "pipeline/ScoredCandidates.h"
#include "pipeline/SharedWork.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::cellText;
using testing::figureBox;
using testing::hiddenFigures;
using testing::pageWithInk;
using testing::recoveryPipeline;
using testing::recoveryTable;
using testing::ScriptedReader;

// Places a recognised word on page 0, the index that `read` passes on. The role is left unset
// unless a test needs one, such as a watermark.
TextFragment word(const std::string& text, const BoundingBox& box,
                  std::optional<TextRole> role = std::nullopt) {
    return {text, Provenance(0, box, TextSource::ocr, 0.95), role, {}, {}};
}

// The recognised words of the recovery table's page: every cell that holds a
// text, row by row. The hidden figures are ink on the image only.
std::vector<TextFragment> tableWords() {
    // Cells without a text are passed over, so the 30 cells of the table give 22 words. The eight
    // gaps are what the rereading tests work on, and three of them have ink.
    std::vector<TextFragment> words;
    const ExtractedTable table = recoveryTable();
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].size(); ++c)
            if (const auto& text = table.rows[r][c].text)
                words.push_back(word(*text, figureBox(static_cast<int>(r), static_cast<int>(c))));
    return words;
}

// The 1.0 is the page's width over its height, right for the square ink page; the small printed
// table passes 700 / 260 instead. Without a skew the reading has to find one itself.
OCRPageResult recognition(std::vector<TextFragment> words,
                          std::optional<double> skew = std::nullopt) {
    return OCRPageResult(std::move(words), {}, 1.0, skew);
}

// Fixes what the tests do not vary: page 0, the route, the verdict on the text layer and the image
// coverage, which must all come back unchanged in the report. The reader made from `script` shares
// its log, so calls can be counted on `script` afterwards. The default stop token never asks to
// stop.
std::pair<Page, PageReport> read(const ExtractionPipeline& pipeline, const OCRPageResult& ocr,
                                 const std::optional<Image>& image, const ScriptedReader& script,
                                 std::stop_token stop = {}) {
    return readScannedPage(pipeline, ocr, image, 0, "ocr [rotated 90°]", "n/a (image)", 1.0,
                           std::move(stop), script.reader());
}

TEST(ScannedPage, ReadsTheRecognisedWordsIntoTablesAndReportsHow) {
    const ScriptedReader script(hiddenFigures());
    const auto [page, report] = read(recoveryPipeline(defaultPipelineOptions()),
                                     recognition(tableWords(), 0.01), std::nullopt, script);

    EXPECT_EQ(page.index, 0);
    EXPECT_EQ(page.textSource, TextSource::ocr);
    EXPECT_EQ(page.role, PageRole::unknown);
    EXPECT_EQ(page.fragments, tableWords());
    ASSERT_EQ(page.tables.size(), 1u);
    const ExtractedTable& table = page.tables.front();
    EXPECT_EQ(table.rowCount(), 6);
    EXPECT_EQ(table.columnCount(), 5);
    EXPECT_EQ(table.headerRowCount, 1);
    EXPECT_EQ(cellText(table, 3, 2), "800");

    EXPECT_EQ(report.page, 0);
    EXPECT_EQ(report.route, "ocr [rotated 90°]");
    EXPECT_EQ(report.textLayerVerdict, "n/a (image)");
    EXPECT_EQ(report.imageCoverage, 1.0);
    EXPECT_FALSE(report.agreementWithOCR);
    EXPECT_EQ(report.visionTables, 0);
    EXPECT_EQ(report.gridBuilderTables, 1);
    EXPECT_EQ(report.milliseconds, 0);
    EXPECT_EQ(report.chosen, "grid");
    // The skew goes in as radians and is reported in degrees: 0.01 becomes about 0.573. The
    // assertion comes first because the value is dereferenced next.
    ASSERT_TRUE(report.skewDegrees);
    EXPECT_NEAR(*report.skewDegrees, 0.01 * 180 / std::numbers::pi, 1e-12);
    EXPECT_EQ(report.recoveredCells, 0);
    EXPECT_EQ(report.filteredInvisibleTokens, 0);
    // Without an image there is nothing to read the empty cells from, so the script is never
    // asked, although recovery is not switched off.
    EXPECT_EQ(script.calls(), 0);
}

TEST(ScannedPage, EmptyRecognitionGivesAnEmptyPage) {
    const ScriptedReader script(hiddenFigures());
    const auto [page, report] =
        read(recoveryPipeline(defaultPipelineOptions()), OCRPageResult(), std::nullopt, script);
    // With no words there is no grid either, so there is no source left for a skew, and the report
    // leaves it unset instead of giving 0.
    EXPECT_TRUE(page.fragments.empty());
    EXPECT_TRUE(page.tables.empty());
    EXPECT_EQ(report.chosen, "none");
    EXPECT_EQ(report.visionTables, 0);
    EXPECT_EQ(report.gridBuilderTables, 0);
    EXPECT_FALSE(report.skewDegrees);
}

TEST(ScannedPage, SkewComesFromTheGridWhenRecognitionGaveNone) {
    const ScriptedReader script(hiddenFigures());
    const auto [page, report] = read(recoveryPipeline(defaultPipelineOptions()),
                                     recognition(tableWords()), std::nullopt, script);
    // The table and its geometry are asserted in turn, since the expected value is taken from
    // them. The grid's own skew, turned into degrees, has to stand in for the missing one.
    ASSERT_FALSE(page.tables.empty());
    ASSERT_TRUE(page.tables.front().geometry);
    ASSERT_TRUE(report.skewDegrees);
    EXPECT_NEAR(*report.skewDegrees,
                page.tables.front().geometry->skewRadians * 180 / std::numbers::pi, 1e-12);
}

TEST(ScannedPage, ForeignScriptIsDroppedAndWatermarksStayOutOfTables) {
    auto words = tableWords();
    // The table's last row ends at 0.14 + 5 × 0.06 = 0.44 of the page height, so both added words
    // stand below it. The watermark is told by its role, the foreign word by its script not
    // fitting the one language set.
    words.push_back(word("CONFIDENTIAL", {0.3, 0.6, 0.3, 0.05}, TextRole::watermark));
    words.push_back(word("東京都", {0.3, 0.8, 0.1, 0.02}));
    PipelineOptions options = defaultPipelineOptions();
    options.languages = {"en-GB"};
    const ScriptedReader script(hiddenFigures());

    const auto [page, report] =
        read(recoveryPipeline(options), recognition(words), std::nullopt, script);

    std::vector<std::string> texts;
    for (const auto& fragment : page.fragments)
        texts.push_back(fragment.text);
    // The two words are treated differently: the watermark stays among the page's fragments and is
    // kept out of the cells only, while the foreign word is gone from the page altogether.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "CONFIDENTIAL"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "東京都"), texts.end());
    for (const auto& table : page.tables)
        for (const auto& row : table.textGrid())
            for (const auto& text : row)
                EXPECT_EQ(text.find("CONFIDENTIAL"), std::string::npos);
}

// Recognition's own reading of the table region, with a box for every cell.
OCRPageResult recognitionWithRegion() {
    OCRPageResult ocr = recognition(tableWords());
    ExtractedTable region = recoveryTable();
    // The grid and the header count are taken away, so the region brings only its cells and the
    // boxes added below.
    region.geometry.reset();
    region.headerRowCount = 0;
    const GridGeometry grid = testing::recoveryGeometry();
    std::vector<VisionCell> cells;
    for (int r = 0; r < region.rowCount(); ++r)
        for (int c = 0; c < region.columnCount(); ++c) {
            const auto& across = grid.columns[static_cast<std::size_t>(c)];
            const auto& down = grid.rows[static_cast<std::size_t>(r)];
            // A box is a corner and a size, while the geometry holds lower and upper bounds. For
            // row 0 and column 1 the ranges 0.1 to 0.14 and 0.2 to 0.4 give x 0.2, y 0.1, width
            // 0.2 and height 0.04.
            cells.push_back(
                {r,
                 c,
                 {across.lower, down.lower, across.upper - across.lower, down.upper - down.lower}});
        }
    // The two lists run in parallel: the boxes at an index belong to the table at the same index,
    // so both need the same length.
    ocr.tables = {region};
    ocr.cellBoxes = {cells};
    return ocr;
}

TEST(ScannedPage, RecognisedTableRegionsGiveThePagesTables) {
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    // The callback writes into a local vector by reference, so the vector has to outlive the
    // reading.
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const ScriptedReader script(hiddenFigures());

    const auto [page, report] =
        read(recoveryPipeline(options), recognitionWithRegion(), std::nullopt, script);

    EXPECT_EQ(report.visionTables, 1);
    // Only the beginning is compared, because the rest of the text varies with the region; the
    // whole of it is printed on failure.
    EXPECT_EQ(report.chosen.rfind("regions(", 0), 0u) << report.chosen;
    ASSERT_EQ(page.tables.size(), 1u);
    EXPECT_EQ(page.tables.front().rowCount(), 6);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front().regions.size(), 1u);
    EXPECT_EQ(traces.front().candidates.size(), 1u);
}

TEST(ScannedPage, WithoutVisionTablesTheGridTablesStandAndRegionsAreStillTraced) {
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.useVisionTables = false;
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    const ScriptedReader script(hiddenFigures());

    const auto [page, report] =
        read(recoveryPipeline(options), recognitionWithRegion(), std::nullopt, script);

    // The option decides which tables are used, not what is reported: the region is still counted
    // and traced, but no candidate is built from it.
    EXPECT_EQ(report.chosen, "grid");
    EXPECT_EQ(report.visionTables, 1);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(traces.front().regions.size(), 1u);
    EXPECT_TRUE(traces.front().candidates.empty());
}

TEST(ScannedPage, EmptyCellsAreReadAgainFromTheImage) {
    const ScriptedReader script(hiddenFigures());
    const auto [page, report] =
        read(recoveryPipeline(defaultPipelineOptions()), recognition(tableWords()),
             pageWithInk(hiddenFigures()), script);
    ASSERT_EQ(page.tables.size(), 1u);
    const ExtractedTable& table = page.tables.front();
    // The script gives the same text at both magnifications for each figure, so the confirming
    // reading agrees with the first and the text is put into the cell.
    EXPECT_EQ(cellText(table, 5, 2), "25.00");
    EXPECT_EQ(cellText(table, 4, 3), "30.00");
    EXPECT_EQ(cellText(table, 3, 4), "2188");
    // Recovered figures mark the table for a check by a person, even when both readings agreed.
    EXPECT_TRUE(table.needsReview);
    EXPECT_EQ(report.recoveredCells, 3);
    // The page's own words are those recognition gave; recovered text lives in the cells.
    EXPECT_EQ(page.fragments, tableWords());
}

TEST(ScannedPage, TracesTheTablesAndTheRecovery) {
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };
    // With rereading off, the recovery stage still sends its trace, with a count of 0, so whoever
    // listens gets the same two stages either way.
    options.recoverEmptyCells = false;
    const ScriptedReader script(hiddenFigures());

    read(recoveryPipeline(options), recognition(tableWords()), pageWithInk(hiddenFigures()),
         script);

    std::vector<std::string> stages;
    for (const auto& trace : traces)
        stages.push_back(trace.stage);
    EXPECT_EQ(stages, (std::vector<std::string>{"ocr", "recovery"}));
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0].info.at("chosen"), "grid");
    EXPECT_EQ(traces[0].info.at("grid"), "1");
    EXPECT_EQ(traces[0].page, 0);
    // Header rows are set after the "ocr" trace, on the way to recovery.
    EXPECT_EQ(traces[0].pages.at(0).tables.at(0).headerRowCount, 0);
    // The trace's info holds texts, hence "0" and not a number.
    EXPECT_EQ(traces[1].info.at("recovered"), "0");
    EXPECT_EQ(traces[1].pages.at(0).tables.at(0).headerRowCount, 1);
    EXPECT_FALSE(traces[1].image);
}

// A landscape sheet of two statement pages printed side by side at half size,
// as recognition reads it: the left page prints a summary above its table, so
// its header line stands lower than the right page's, and its table runs on
// below the right one's end. On the left header line stands a right-hand
// entry whose words name a column ("Direct debit"). Recognition reports one
// region across the sheet down to the right page's end and one under it over
// the left page's last lines.
struct TwoUpScan {
    using Grid = std::vector<std::vector<std::string>>;
    // Starts with the header line only; the constructor adds the nine body rows, so that the same
    // grid is both printed on the sheet and expected from the reading.
    Grid left{{"Date", "Description", "Amount", "Balance"}};
    Grid right{{"Date", "Description", "Amount", "Balance"},
               {"20 Mar", "Bakery", "-4.00", "1,086.50"},
               {"21 Mar", "Refund", "20.00", "1,106.50"},
               {"22 Mar", "Direct debit", "-50.00", "1,056.50"}};
    OCRPageResult ocr;

    TwoUpScan() {
        // The balance falls by 1.00 a day from the 1,100.50 of the summary: day 1 gives 1099.50
        // and day 9 gives 1091.50.
        for (int day = 1; day <= 9; ++day)
            left.push_back({"0" + std::to_string(day) + " Mar", "Shop " + std::to_string(day),
                            "-1.00", std::to_string(1100 - day) + ".50"});
        testing::FragmentBuilder sheet;
        sheet.at(0.03, 0.2, "Summary of your account");
        sheet.at(0.03, 0.23, "Balance on 1 March 1,100.50");
        // Lines are 0.03 apart. The left header stands at 0.29 and its last row at 0.29 + 9 × 0.03
        // = 0.56. The right header stands at 0.2, so its third body row, "Direct debit", falls at
        // 0.2 + 3 × 0.03 = 0.29, exactly on the left header line.
        sheet.table(0.29, 0.03, {0.03, 0.07, 0.3, 0.39}, left);
        sheet.table(0.2, 0.03, {0.53, 0.57, 0.8, 0.89}, right);
        // Wrapped again by `word`, so the fragments carry the provenance of recognised text on
        // page 0.
        for (const auto& fragment : sheet.fragments())
            ocr.fragments.push_back(word(fragment.text, fragment.bbox()));
        const auto region = [](double x, double y, double width, double height) {
            ExtractedTable table;
            table.bbox = BoundingBox{x, y, width, height};
            return table;
        };
        // The first region covers both pages from 0.195 to 0.405 of the height. The second runs
        // from 0.42 to 0.62 and ends at 0.45 of the width, short of the right page's first column
        // at 0.53.
        ocr.tables = {region(0.02, 0.195, 0.93, 0.21), region(0.02, 0.42, 0.43, 0.2)};
        // Neither region has cell boxes, but each still needs its own, empty entry to keep the
        // lists parallel.
        ocr.cellBoxes = {{}, {}};
    }
};

// The sheet is read as two tables, the left page's every row under its header
// line before the right page's.
TEST(ScannedPage, ATwoUpSheetIsReadPageByPageEveryRow) {
    const TwoUpScan scan;
    // A function rather than a value, because the same reading is repeated below with rules
    // switched off. Each run gets its own script.
    const auto tables = [&] {
        const ScriptedReader script(hiddenFigures());
        return read(recoveryPipeline(defaultPipelineOptions()), scan.ocr, std::nullopt, script)
            .first.tables;
    };
    const auto both = tables();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].textGrid(), scan.left);
    EXPECT_EQ(both[1].textGrid(), scan.right);

    // Each rule switched off loses the reading: the halves not parted at the
    // gutter, or the left page's last lines read without their header line.
    for (const Rule rule : {Rule::sideBySideValueLinesHeadNothing, Rule::sideBySideRegionRunsOn}) {
        // The rules are switched off one at a time, which shows that each is needed by itself and
        // that the other does not cover for it.
        const auto off = RuleSwitch::withRulesOff(RuleSet{rule}, tables);
        // The number of tables is tested first, so `off[0]` is not touched when the list is empty.
        EXPECT_FALSE(off.size() == 2u && off[0].textGrid() == scan.left) << rule;
    }
}

// The hidden figures' ink with the table's column rules drawn around the cells.
Image ruledPage() {
    // Copies of a cv::Mat share their pixels, so the page is cloned before lines are drawn on it.
    cv::Mat pixels = pageWithInk(hiddenFigures()).grey().clone();
    // The four inner rules stand midway between columns, as 0.175 between 0.15 and 0.2; the outer
    // two stand just outside the table. They run from 0.08 to 0.46 of the height, past the rows at
    // 0.1 to 0.44.
    for (const double x : {0.03, 0.175, 0.425, 0.575, 0.725, 0.92})
        cv::line(pixels, cv::Point(static_cast<int>(x * 1000), 80),
                 cv::Point(static_cast<int>(x * 1000), 460), cv::Scalar(0), 2);
    return Image(pixels);
}

// A page with or without drawn rules and the exact text expected on the error stream, empty when
// nothing may be written.
struct RulingsCase {
    const char* name;
    bool ruled;
    const char* line; // the diagnostic line written
};

class ImageRules : public ::testing::TestWithParam<RulingsCase> {};

TEST_P(ImageRules, RecutTheTablesAndAreReportedWhenAsked) {
    const ScriptedReader script(hiddenFigures());
    PipelineOptions options = defaultPipelineOptions();
    // Rereading is switched off so that the test is about the rules alone and the script is not
    // asked.
    options.recoverEmptyCells = false;
    const Image image = GetParam().ruled ? ruledPage() : pageWithInk(hiddenFigures());

    // Set, even to nothing, the variable asks for the line.
    setenv("VX_DEBUG_REGIONS", "", 1);
    ::testing::internal::CaptureStderr();
    const auto [page, report] =
        read(recoveryPipeline(options), recognition(tableWords(), 0.0), image, script);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The environment belongs to the whole process, so the variable is removed before any
    // expectation, and later tests do not write the line as well.
    unsetenv("VX_DEBUG_REGIONS");

    EXPECT_EQ(errors, GetParam().line);
    // The rules fall between the columns the words already make: same shape, no mark.
    EXPECT_EQ(report.chosen, "grid");
    ASSERT_EQ(page.tables.size(), 1u);
    EXPECT_EQ(page.tables.front().columnCount(), 5);
}

// The six rules drawn by ruledPage come back at their positions as page fractions, each with its
// extent from 80 to 460 of 1000 pixels. The shape, rows by columns, is the same before and after
// the cut. Without rules nothing is written, even though the variable is set.
const RulingsCase rulingsCases[] = {
    {"RuledPage", true,
     "image rules p0: 6 vertical, 0 horizontal · tables [\"6x5\"] → [\"6x5\"] · vertical at "
     "0.030[0.08-0.46] 0.175[0.08-0.46] 0.425[0.08-0.46] 0.575[0.08-0.46] 0.725[0.08-0.46] "
     "0.920[0.08-0.46]\n"},
    {"UnruledPage", false, ""},
};

INSTANTIATE_TEST_SUITE_P(ScannedPage, ImageRules, ::testing::ValuesIn(rulingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannedPage, ReadingsOfOneImageDetectItsRulesOnce) {
    auto shared = std::make_shared<SharedWork>();
    const Image image = ruledPage();
    const ScriptedReader script(hiddenFigures());
    // The default reading has to come first: both run on this thread, and an alternative reading
    // waits for the default one's tables.
    read(recoveryPipeline(defaultPipelineOptions(), shared), recognition(tableWords()), image,
         script);
    const SharedWork::Counts first = shared->currentCounts();

    PipelineOptions alternative = defaultPipelineOptions();
    alternative.isAlternativeReading = true;
    read(recoveryPipeline(alternative, shared), recognition(tableWords()), image, script);

    // One more hit and no new miss: the second reading took the rules found by the first and had
    // nothing else computed for it.
    EXPECT_EQ(shared->currentCounts(), (SharedWork::Counts{first.hits + 1, first.misses}));
}

std::shared_ptr<const PPOCRv6Reader> ppocrReader() {
    // Loaded on first use and kept for the whole run, because the tests share one set of models. A
    // null result is kept too, so callers must test for it and skip.
    static const std::shared_ptr<const PPOCRv6Reader> reader =
        PPOCRv6Reader::loadPPOCRModels(VX_TEST_MODEL_DIR);
    return reader;
}

TEST(ScannedPage, AFailedPPOCRReadKeepsTheRecognisedWords) {
    PipelineOptions options = defaultPipelineOptions();
    options.ppocr = ppocrReader();
    if (!options.ppocr)
        GTEST_SKIP() << "the PP-OCR models are not installed";
    // The script ignores the image it is handed and goes by the boxes alone, so the three figures
    // can be recovered here although the image has no pixels.
    const ScriptedReader script(hiddenFigures());

    ::testing::internal::CaptureStderr();
    // An image without pixels is one the reader cannot read.
    const auto [page, report] =
        read(recoveryPipeline(options), recognition(tableWords()), Image(), script);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    // The message counts pages from 1, so index 0 is named as page 1.
    EXPECT_EQ(errors,
              "page 1: PP-OCRv6 could not read the page (image); Vision's words are used\n");
    EXPECT_EQ(page.fragments, tableWords());
    EXPECT_EQ(report.chosen, "grid");
    // Recognition's words leave the empty cells worth reading again.
    EXPECT_EQ(report.recoveredCells, 3);
}

// Three printed lines of a small table, and recognition's words for the rows
// before `missingFrom` (all rows by default), placed where the text is printed.
const std::vector<std::vector<std::string>> smallTableLines{
    {"Date", "Details", "Amount"}, {"01/03", "Coffee", "12.50"}, {"02/03", "Books", "25.00"}};

// Columns start at 40, 270 and 500 pixels and the baselines lie at 70, 140 and 210.
// smallTableWords repeats these numbers, so a change here has to be made there too.
Image smallTablePage() {
    testing::PageCanvas canvas(700, 260);
    for (std::size_t r = 0; r < smallTableLines.size(); ++r)
        for (std::size_t c = 0; c < smallTableLines[r].size(); ++c)
            canvas.text(smallTableLines[r][c], 40 + 230 * static_cast<int>(c),
                        70 + 70 * static_cast<int>(r), 28);
    return canvas.image();
}

std::vector<TextFragment> smallTableWords(std::size_t missingFrom) {
    // Nothing is drawn on this canvas; it only measures how wide each text is printed.
    const testing::PageCanvas canvas(700, 260);
    std::vector<TextFragment> words;
    // The smaller of the two counts is used, so a `missingFrom` beyond the table gives all three
    // rows instead of reading past the end.
    for (std::size_t r = 0; r < std::min(missingFrom, smallTableLines.size()); ++r)
        for (std::size_t c = 0; c < smallTableLines[r].size(); ++c) {
            const std::string& text = smallTableLines[r][c];
            const double x = 40 + 230 * static_cast<double>(c);
            const double baseline = 70 + 70 * static_cast<double>(r);
            // Boxes are fractions of the 700 by 260 page. A box begins 22 pixels above the
            // baseline and is 28 high, so it reaches 6 below. "Coffee", in column 1 on baseline
            // 140, starts at 270 / 700 ≈ 0.386 across and 118 / 260 ≈ 0.454 down.
            words.push_back(word(text, {x / 700, (baseline - 22) / 260,
                                        canvas.textWidth(text, 28) / 700.0, 28 / 260.0}));
        }
    return words;
}

TEST(ScannedPage, PPOCRFillsInWhereRecognitionFoundNothing) {
    PipelineOptions options = defaultPipelineOptions();
    options.ppocr = ppocrReader();
    // In this mode PP-OCR's words are added only where recognition has none, instead of taking the
    // place of its words.
    options.ppocrFillOnly = true;
    if (!options.ppocr)
        GTEST_SKIP() << "the PP-OCR models are not installed";
    const ScriptedReader script(hiddenFigures());
    // The header and the "Coffee" row, six words; the "Books" row is printed on the page but
    // missing from recognition.
    const auto recognised = smallTableWords(2);

    const auto [page, report] =
        read(recoveryPipeline(options), OCRPageResult(recognised, {}, 700.0 / 260, std::nullopt),
             smallTablePage(), script);

    // Recognition's words come first and stay; the last row's words are added.
    ASSERT_GT(page.fragments.size(), recognised.size());
    for (std::size_t k = 0; k < recognised.size(); ++k)
        EXPECT_EQ(page.fragments[k].text, recognised[k].text);
    std::vector<std::string> added;
    for (std::size_t k = recognised.size(); k < page.fragments.size(); ++k)
        added.push_back(page.fragments[k].text);
    EXPECT_NE(std::find(added.begin(), added.end(), "Books"), added.end());
    // "Coffee" is printed too, so PP-OCR can read it, but recognition already has a word there and
    // it must not come in twice.
    EXPECT_EQ(std::find(added.begin(), added.end(), "Coffee"), added.end());
    EXPECT_TRUE(report.chosen.ends_with(" · ppocrv6")) << report.chosen;
}

TEST(ScannedPage, PPOCRWordsReplaceTheRecognisedOnes) {
    PipelineOptions options = defaultPipelineOptions();
    options.ppocr = ppocrReader();
    if (!options.ppocr)
        GTEST_SKIP() << "the PP-OCR models are not installed";
    const ScriptedReader script(hiddenFigures());

    // The words and the image differ on purpose: recognition reports the recovery table, while the
    // picture shows the small one.
    const auto [page, report] =
        read(recoveryPipeline(options), recognitionWithRegion(), smallTablePage(), script);

    std::vector<std::string> texts;
    for (const auto& fragment : page.fragments)
        texts.push_back(fragment.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Coffee"), texts.end());
    // Both tables contain "Coffee", but "Salary" stands only in the recognised words, so its
    // absence is what shows that they were replaced.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Salary"), texts.end());
    EXPECT_TRUE(report.chosen.ends_with(" · ppocrv6")) << report.chosen;
    // The recognised region still counts by its shape, though its cells were emptied.
    EXPECT_EQ(report.visionTables, 1);
    // Reading cells again would bring back the words that were replaced.
    EXPECT_EQ(report.recoveredCells, 0);
    EXPECT_EQ(script.calls(), 0);
}

// The conditions for reading cells again, each as a switch. `ppocrWords` says that PP-OCR's words
// are in use, `fillOnly` that they only fill gaps, `grid` that the table knows where its cells
// lie; `expected` is the number of cells filled.
struct RecoveryCase {
    const char* name;
    bool recoverEmptyCells;
    bool ppocrWords;
    bool fillOnly;
    bool image;
    bool grid;
    int expected;
};

class PageRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(PageRecovery, RereadsOnlyWhenItCanAndShould) {
    const auto& param = GetParam();
    PipelineOptions options = defaultPipelineOptions();
    options.recoverEmptyCells = param.recoverEmptyCells;
    options.ppocrFillOnly = param.fillOnly;
    ExtractedTable table = recoveryTable();
    // Without a geometry an empty cell has no place on the page that could be read.
    if (!param.grid)
        table.geometry.reset();
    const ScriptedReader script(hiddenFigures());
    std::optional<Image> image;
    if (param.image)
        image = pageWithInk(hiddenFigures());

    // Called directly instead of through readScannedPage, so that each switch can be set by
    // itself.
    const auto [tables, filled] = recoverPageCells(recoveryPipeline(options), {table}, {}, image, 0,
                                                   param.ppocrWords, {}, script.reader());

    EXPECT_EQ(filled, param.expected);
    ASSERT_EQ(tables.size(), 1u);
    // The rows must stay exactly as they were when nothing is expected, and must differ when
    // something was filled.
    EXPECT_EQ(tables.front().rows == table.rows, param.expected == 0);
}

// The first case meets every condition; switching off the option, the image or the grid is enough
// to prevent rereading. The two PP-OCR cases differ in `fillOnly` only: replaced words stop the
// rereading, added ones do not.
const RecoveryCase recoveryCases[] = {
    {"RecognitionWords", true, false, false, true, true, 3},
    {"OptionOff", false, false, false, true, true, 0},
    {"PPOCRWordsInPlaceOfRecognition", true, true, false, true, true, 0},
    {"PPOCRWordsFillingIn", true, true, true, true, true, 3},
    {"NoImage", true, false, false, false, true, 0},
    {"NoGrid", true, false, false, true, false, 0},
};

INSTANTIATE_TEST_SUITE_P(ScannedPage, PageRecovery, ::testing::ValuesIn(recoveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScannedPage, DefaultReadingPublishesItsTablesBeforeAndAfterTheReread) {
    auto shared = std::make_shared<SharedWork>();
    const ScriptedReader script(hiddenFigures());
    const auto [page, report] =
        read(recoveryPipeline(defaultPipelineOptions(), shared), recognition(tableWords()),
             pageWithInk(hiddenFigures()), script);

    // The reading has returned, so both sets are already there and the call does not wait. `pre`
    // holds the tables before the rereading, `post` those after it.
    const auto published = shared->awaitDefaultTables(0, {});
    ASSERT_EQ(published.pre.size(), 1u);
    ASSERT_EQ(published.post.size(), 1u);
    EXPECT_EQ(cellText(published.pre.front(), 5, 2), "");
    EXPECT_EQ(published.post.front(), page.tables.front());
}

TEST(ScannedPage, AlternativeReadingLeavesTheDefaultReadingsTablesAlone) {
    auto shared = std::make_shared<SharedWork>();
    const Image image = pageWithInk(hiddenFigures());
    PipelineOptions alternativeOptions = defaultPipelineOptions();
    alternativeOptions.isAlternativeReading = true;
    // Each reading has a script of its own, so that the calls of the alternative one can be
    // counted apart.
    const ScriptedReader alternativeScript(hiddenFigures());

    // The alternative reading starts first and waits for the default reading's tables.
    testing::Reading<std::pair<Page, PageReport>> alternative([&](std::stop_token stop) {
        return read(recoveryPipeline(alternativeOptions, shared), recognition(tableWords()), image,
                    alternativeScript, stop);
    });
    const ScriptedReader defaultScript(hiddenFigures());
    const auto [defaultPage, defaultReport] =
        read(recoveryPipeline(defaultPipelineOptions(), shared), recognition(tableWords()), image,
             defaultScript);
    // Asked for only after the default reading has run; waiting for it earlier would block this
    // thread, which still has to produce the tables the alternative reading waits for.
    const auto [page, report] = alternative.get();

    EXPECT_EQ(defaultReport.recoveredCells, 3);
    EXPECT_EQ(report.recoveredCells, 0);
    EXPECT_EQ(alternativeScript.calls(), 0);
    // Its table stays as read; table assembly takes the recovered cells over.
    EXPECT_EQ(cellText(page.tables.at(0), 5, 2), "");
}

TEST(ScannedPage, CancelledBeforeItStartsReleasesTheWaitingReadings) {
    auto shared = std::make_shared<SharedWork>();
    std::stop_source source;
    source.request_stop();
    const ScriptedReader script(hiddenFigures());
    EXPECT_THROW(read(recoveryPipeline(defaultPipelineOptions(), shared), recognition(tableWords()),
                      pageWithInk(hiddenFigures()), script, source.get_token()),
                 Cancelled);
    // The cancelled reading has to release its waiters even though it throws. These calls have no
    // stop of their own, so without that release the test would hang here.
    EXPECT_TRUE(shared->awaitDefaultPreTables(0, {}).empty());
    EXPECT_EQ(shared->awaitDefaultTables(0, {}), SharedWork::DefaultTablesInfo{});
    EXPECT_EQ(script.calls(), 0);
}

TEST(ScannedPage, CancelledDuringTheRereadPublishesNoFinalTables) {
    auto shared = std::make_shared<SharedWork>();
    std::stop_source source;
    ScriptedReader script(hiddenFigures());
    // Copies of a stop source share one state, so the script stops the very token given to `read`.
    // Its first call still returns its texts; the reading has to notice the stop afterwards and
    // discard them.
    script.stoppingAt(1, source);
    std::vector<PipelineTrace> traces;
    PipelineOptions options = defaultPipelineOptions();
    options.trace = [&traces](const PipelineTrace& trace) { traces.push_back(trace); };

    EXPECT_THROW(read(recoveryPipeline(options, shared), recognition(tableWords()),
                      pageWithInk(hiddenFigures()), script, source.get_token()),
                 Cancelled);

    // Alternative readings asking now are not kept waiting, and get nothing half-read.
    EXPECT_EQ(shared->awaitDefaultTables(0, {}), SharedWork::DefaultTablesInfo{});
    // The table stage was traced before the rereading began; the recovery stage is not reached, so
    // no trace of it may follow.
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces.front().stage, "ocr");
}

// A page's preparation is shared by the candidate readings of a scan and
// started by whichever asks first; the reading of the recogniser's words
// alone starts the PP-OCR reading beside it for the others all the same.
TEST(ScannedPage, EveryCandidateReadingStartsThePPOCRReadingBesideItsPages) {
    PipelineOptions base = defaultPipelineOptions();
    base.ppocrShared = true;
    if (PPOCRv6Reader::shared() == nullptr)
        GTEST_SKIP() << "PP-OCR models are not installed under third_party/ocr-models";
    const auto candidates = ScoredCandidates::candidateReadings(base, true);
    // Makes sure that the case in question occurs at all: without a candidate that uses neither
    // form of PP-OCR, the loop below would pass without testing it.
    ASSERT_TRUE(std::any_of(candidates.begin(), candidates.end(), [](const auto& candidate) {
        return !candidate.options.ppocr && !candidate.options.ppocrShared;
    }));
    for (const auto& candidate : candidates) {
        ExtractionPipeline pipeline = recoveryPipeline(candidate.options);
        // A new SharedWork for each candidate, so that none finds work started by the one before
        // and each has to supply it by itself.
        pipeline.shared = std::make_shared<SharedWork>();
        EXPECT_TRUE(ppocrAlongside(pipeline, 0)) << candidate.name;
    }
}

} // namespace
} // namespace vx
