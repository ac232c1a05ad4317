/*
 * Runs recoverEmptyCells over a prepared table and a page image with ink at chosen cells, while a
 * ScriptedReader supplies the texts, and checks what is written, how often the reader is asked and
 * which crops are recorded. Under consensus a figure is written when a first reading at scale 4
 * gives a number and a second at scale 6 agrees. A column gets both readings before the next
 * column starts, so the tests address a read by its running number, counted from 1. Pipelines
 * built on one SharedWork can serve each other, which leaves the later reader uncalled.
 */
#include "pipeline/SelectiveCellRecovery.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "pipeline/RecoverySupport.h"

namespace vx {
namespace {

using testing::cellText;
using testing::HiddenFigure;
using testing::hiddenFigures;
using testing::pageWithInk;
using testing::recoveryPipeline;
using testing::recoveryTable;
using testing::ScriptedReader;

// The debit figure of the last row, read twice.
struct AgreementCase {
    const char* name;
    const char* first;
    // Text of the second reading. With consensus off it is not asked for, which is why the 99.99
    // case still writes 25.00.
    const char* confirm;
    bool consensus;
    const char* expected; // "" when nothing is written
    // Tells where the process ended: 1 means the first reading settled the cell, 2 means a
    // confirming read was made.
    int expectedReads;
};

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

// Each case hides one figure at row 5, column 2 and limits recovery to column 2, so at most one
// cell can be filled and the read count belongs to that cell alone.
TEST_P(Agreement, WritesOnlyWhatBothReadingsGive) {
    const auto& param = GetParam();
    PipelineOptions options = defaultPipelineOptions();
    options.recoveryConsensus = param.consensus;
    const std::vector<HiddenFigure> figures{{5, 2, param.first, param.confirm}};
    ScriptedReader script(figures);
    ExtractedTable table = recoveryTable();

    const int filled =
        recoverEmptyCells(recoveryPipeline(options), table, pageWithInk(figures), 0,
                          std::vector<int>{2}, std::nullopt, false, {}, script.reader());

    EXPECT_EQ(cellText(table, 5, 2), param.expected);
    EXPECT_EQ(filled, std::string(param.expected).empty() ? 0 : 1);
    // Writing a recovered figure marks the table for review; a run that writes nothing must leave
    // the flag clear.
    EXPECT_EQ(table.needsReview, filled > 0);
    EXPECT_EQ(script.calls(), param.expectedReads);
}

// In DifferentFigures 25.00 is a number, so a second read follows; it gives 26.00 and the cell
// stays empty after two reads. Books is no number, so it is dropped after one.
const AgreementCase agreementCases[] = {
    {"SameTextAfterTrimming", "25.00", "25.00 ", true, "25.00", 2},
    {"DifferentFigures", "25.00", "26.00", true, "", 2},
    {"WordsNeedNoConfirmation", "Books", "Books", true, "", 1},
    {"WithoutConsensusTheFirstReadingCounts", "25.00", "99.99", false, "25.00", 1},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(SelectiveCellRecovery, Agreement, ::testing::ValuesIn(agreementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With nullopt for the columns the function picks them itself. The three hidden figures sit in
// columns 2, 3 and 4, one in each.
TEST(SelectiveCellRecovery, ReadsOnlyInkedCellsOfTheRecoverableColumns) {
    ScriptedReader script(hiddenFigures());
    ExtractedTable table = recoveryTable();

    const int filled = recoverEmptyCells(recoveryPipeline(defaultPipelineOptions()), table,
                                         pageWithInk(hiddenFigures()), 0, std::nullopt,
                                         std::nullopt, false, {}, script.reader());

    EXPECT_EQ(filled, 3);
    EXPECT_EQ(cellText(table, 5, 2), "25.00");
    EXPECT_EQ(cellText(table, 4, 3), "30.00");
    EXPECT_EQ(cellText(table, 3, 4), "2188");
    const auto& recovered = table.rows[5][2].fragments;
    // Asserts rather than expects, because front() on an empty list below would be undefined.
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered.front().provenance.source, TextSource::recovered);
    // Each column has one inked empty cell: one box per reading, first at 4x then at 6x.
    for (const auto& request : script.requests())
        EXPECT_EQ(request.size(), 1u);
    // Three columns with two readings each give six entries. Reading every column at 4 before
    // confirming any would give 4, 4, 4, 6, 6, 6 instead.
    EXPECT_EQ(script.scales(), (std::vector<double>{4, 6, 4, 6, 4, 6}));
    // The empty cells without ink stay empty and were never read.
    EXPECT_EQ(cellText(table, 1, 3), "");
    EXPECT_EQ(cellText(table, 2, 2), "");
}

TEST(SelectiveCellRecovery, LeavesTablesAndColumnsItCannotUseAlone) {
    const Image image = pageWithInk(hiddenFigures());
    const ExtractionPipeline pipeline = recoveryPipeline(defaultPipelineOptions());
    ScriptedReader script(hiddenFigures());

    ExtractedTable withoutGrid = recoveryTable();
    withoutGrid.geometry.reset();
    // A full copy, so that the comparison also catches a change to the review flag or to any other
    // compared field, not just to the cell texts.
    const ExtractedTable before = withoutGrid;
    EXPECT_EQ(recoverEmptyCells(pipeline, withoutGrid, image, 0, std::nullopt, std::nullopt, false,
                                {}, script.reader()),
              0);
    EXPECT_EQ(withoutGrid, before);

    ExtractedTable limited = recoveryTable();
    // With 0 in the argument after the columns nothing is read, although columns 2 and 3 both hold
    // hidden figures; the tests that pass nullopt there do fill them.
    EXPECT_EQ(recoverEmptyCells(pipeline, limited, image, 0, std::vector<int>{2, 3}, 0, false, {},
                                script.reader()),
              0);
    // The script also served the table without geometry above, so zero covers both calls: each
    // gave up before its first read.
    EXPECT_EQ(script.calls(), 0);

    // Columns past the table's end, or before its start, are passed over.
    ExtractedTable outOfRange = recoveryTable();
    // Of the three indexes just 3 exists in the table, so one figure is filled and the bad ones
    // neither throw nor end the loop early.
    EXPECT_EQ(recoverEmptyCells(pipeline, outOfRange, image, 0, std::vector<int>{9, -1, 3},
                                std::nullopt, false, {}, script.reader()),
              1);
    EXPECT_EQ(cellText(outOfRange, 4, 3), "30.00");
}

// The true argument selects boxes cut from the grid edges. They must lead to the same three
// figures, and naming columns 0 and 1 as well adds nothing to the count.
TEST(SelectiveCellRecovery, GridEdgeBoxesReachTheCellsToo) {
    ScriptedReader script(hiddenFigures());
    ExtractedTable table = recoveryTable();
    EXPECT_EQ(recoverEmptyCells(recoveryPipeline(defaultPipelineOptions()), table,
                                pageWithInk(hiddenFigures()), 0, std::vector<int>{0, 1, 2, 3, 4},
                                60, true, {}, script.reader()),
              3);
    // A grid-edge box is the cell between the gap midpoints, grown by 0.002.
    const auto first = script.requests().front().front();
    // The cell runs from 0.425 to 0.575. Grown on both sides it starts at 0.423 and is 0.154 wide,
    // so the width takes the margin twice.
    EXPECT_NEAR(first.x, 0.425 - 0.002, 1e-9);
    EXPECT_NEAR(first.width, 0.15 + 0.004, 1e-9);
}

TEST(SelectiveCellRecovery, StopsBeforeTheColumnInProgressIsWritten) {
    std::stop_source source;
    // Reads 1-2 are the debit column, 3-4 the credit column, 5 the balance's first reading.
    ScriptedReader script(hiddenFigures());
    // The stop arrives with the balance's first reading, when that column has a candidate figure
    // but no confirmation.
    script.stoppingAt(5, source);
    ExtractedTable table = recoveryTable();

    const int filled = recoverEmptyCells(recoveryPipeline(defaultPipelineOptions()), table,
                                         pageWithInk(hiddenFigures()), 0, std::nullopt,
                                         std::nullopt, false, source.get_token(), script.reader());

    // Debit and credit were complete before the stop, so their figures stay and are counted; a
    // stop does not undo earlier columns.
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(cellText(table, 4, 3), "30.00");
    EXPECT_EQ(cellText(table, 3, 4), "");
    // The sixth read, which would have confirmed the balance, is not started.
    EXPECT_EQ(script.calls(), 5);
}

// Checks that the token is looked at before the first read. The tests that pass {} use a token
// without a source, which can never report a stop.
TEST(SelectiveCellRecovery, AlreadyStoppedReadsNothing) {
    std::stop_source source;
    source.request_stop();
    ScriptedReader script(hiddenFigures());
    ExtractedTable table = recoveryTable();
    EXPECT_EQ(recoverEmptyCells(recoveryPipeline(defaultPipelineOptions()), table,
                                pageWithInk(hiddenFigures()), 0, std::nullopt, std::nullopt, false,
                                source.get_token(), script.reader()),
              0);
    EXPECT_EQ(script.calls(), 0);
}

struct FailureCase {
    const char* name;
    // Running number of the read that fails. Number 2 is reached because the default options ask
    // for a confirming reading.
    int failingRead;
};

class FailedReads : public ::testing::TestWithParam<FailureCase> {};

// A failed read does not escape as an exception: the call returns 0. When read 2 fails, the first
// has already given 25.00, yet the unconfirmed figure is not written.
TEST_P(FailedReads, WriteNothingAndRecordNoCrops) {
    auto shared = std::make_shared<SharedWork>();
    const std::vector<HiddenFigure> figures{{5, 2, "25.00", "25.00"}};
    ScriptedReader script(figures);
    script.failingAt(GetParam().failingRead);
    ExtractedTable table = recoveryTable();

    EXPECT_EQ(recoverEmptyCells(recoveryPipeline(defaultPipelineOptions(), shared), table,
                                pageWithInk(figures), 0, std::vector<int>{2}, std::nullopt, false,
                                {}, script.reader()),
              0);
    EXPECT_EQ(cellText(table, 5, 2), "");
    EXPECT_FALSE(table.needsReview);
    // Another reading must read these boxes itself.
    EXPECT_EQ(shared->currentCropCounts(), (SharedWork::Counts{0, 0}));
}

const FailureCase failureCases[] = {{"FirstReading", 1}, {"ConfirmingReading", 2}};

INSTANTIATE_TEST_SUITE_P(SelectiveCellRecovery, FailedReads, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both pipelines hold the same SharedWork. The default reading stores its three inspected crops
// there, and the alternative reading fills its own table from them.
TEST(SelectiveCellRecovery, AlternativeReadingTakesOverTheCropsTheDefaultReadingInspected) {
    auto shared = std::make_shared<SharedWork>();
    const Image image = pageWithInk(hiddenFigures());
    ScriptedReader first(hiddenFigures());
    ExtractedTable defaultTable = recoveryTable();
    EXPECT_EQ(recoverEmptyCells(recoveryPipeline(defaultPipelineOptions(), shared), defaultTable,
                                image, 0, std::nullopt, std::nullopt, false, {}, first.reader()),
              3);
    // Counts lists hits first, then misses. Storing a crop adds a miss, and finding one later adds
    // a hit, so the second run turns {0, 3} into {3, 3}.
    EXPECT_EQ(shared->currentCropCounts(), (SharedWork::Counts{0, 3}));

    PipelineOptions alternative = defaultPipelineOptions();
    alternative.isAlternativeReading = true;
    ScriptedReader second(hiddenFigures());
    ExtractedTable alternativeTable = recoveryTable();
    EXPECT_EQ(recoverEmptyCells(recoveryPipeline(alternative, shared), alternativeTable, image, 0,
                                std::nullopt, std::nullopt, false, {}, second.reader()),
              3);
    EXPECT_EQ(second.calls(), 0);
    EXPECT_EQ(shared->currentCropCounts(), (SharedWork::Counts{3, 3}));
    // Rows are compared whole, so provenance and fragments taken from a crop must equal those of a
    // direct read.
    EXPECT_EQ(alternativeTable.rows, defaultTable.rows);
}

TEST(SelectiveCellRecovery, WithTheRuleOffReadingsKeepTheirCropsToThemselves) {
    auto shared = std::make_shared<SharedWork>();
    const Image image = pageWithInk(hiddenFigures());
    PipelineOptions alternative = defaultPipelineOptions();
    alternative.isAlternativeReading = true;
    ScriptedReader first(hiddenFigures());
    ScriptedReader second(hiddenFigures());

    // The rule is off for both readings, since storing crops and looking them up must both stop.
    // Recovery itself goes on: three cells are still filled.
    RuleSwitch::withRulesOff({Rule::selectiveCellRecovery}, [&] {
        ExtractedTable defaultTable = recoveryTable();
        recoverEmptyCells(recoveryPipeline(defaultPipelineOptions(), shared), defaultTable, image,
                          0, std::nullopt, std::nullopt, false, {}, first.reader());
        ExtractedTable alternativeTable = recoveryTable();
        EXPECT_EQ(recoverEmptyCells(recoveryPipeline(alternative, shared), alternativeTable, image,
                                    0, std::nullopt, std::nullopt, false, {}, second.reader()),
                  3);
    });

    EXPECT_EQ(shared->currentCropCounts(), (SharedWork::Counts{0, 0}));
    // The identical reads of the one image are still made once for both readings.
    EXPECT_EQ(first.calls(), 6);
    // Zero calls together with zero crop counts show that the texts came through the shared keyed
    // reads, a separate path from the crops.
    EXPECT_EQ(second.calls(), 0);
}

TEST(SelectiveCellRecovery, ConsensusWithoutANumberRecordsNoCrop) {
    auto shared = std::make_shared<SharedWork>();
    const std::vector<HiddenFigure> figures{{5, 2, "Books", "Books"}};
    ScriptedReader script(figures);
    ExtractedTable table = recoveryTable();
    recoverEmptyCells(recoveryPipeline(defaultPipelineOptions(), shared), table,
                      pageWithInk(figures), 0, std::vector<int>{2}, std::nullopt, false, {},
                      script.reader());
    // A miss here would mean that the word was stored as an inspected crop, for an alternative
    // reading to take over.
    EXPECT_EQ(shared->currentCropCounts().misses, 0);
}

} // namespace
} // namespace vx
