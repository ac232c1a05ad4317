#include "pipeline/DefaultTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ConcurrencySupport.h"
#include "pipeline/TableSupport.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::Gate;
using testing::Reading;
using testing::Signal;

using testing::tableOf;

// The flag decides which side of the exchange the pipeline takes: publishing its tables, or
// waiting for those of the default reading.
ExtractionPipeline reading(std::shared_ptr<SharedWork> shared, bool alternative, std::string name) {
    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    pipeline.options.isAlternativeReading = alternative;
    pipeline.shared = std::move(shared);
    pipeline.readingID = std::move(name);
    return pipeline;
}

// Re-reading that fills every empty cell with "0.00" and counts the tables it read.
struct FillingRecovery {
    // Held by pointer so that the function handed out by recovery() and the test see one count;
    // atomic because the re-reading runs on another thread.
    std::shared_ptr<std::atomic<int>> reread = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<Gate> gate;

    // Two functions: the first tells whether a table needs re-reading, which here means a cell
    // without text, and the second returns a filled copy, leaving the table it was given
    // unchanged.
    DefaultTables::Recovery recovery() const {
        return {[](const ExtractedTable& table) {
                    for (const auto& row : table.rows)
                        for (const Cell& cell : row)
                            if (!cell.text)
                                return true;
                    return false;
                },
                [count = reread, gate = gate](const ExtractedTable& table, std::stop_token) {
                    // Counted on entry, so a table adds one however many of its cells are filled.
                    ++*count;
                    if (gate)
                        gate->pass();
                    ExtractedTable filled = table;
                    for (auto& row : filled.rows)
                        for (Cell& cell : row)
                            if (!cell.text)
                                cell = Cell{"0.00", {}};
                    return filled;
                }};
    }
};

class DefaultTablesProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before a test starts any thread, so that no wait goes uncounted.
        shared->onWaiting([this] { waits.notify(); });
    }

    // Declared ahead of the two pipelines, whose initialisers take a share of it; members are
    // initialised in the order of declaration.
    std::shared_ptr<SharedWork> shared = std::make_shared<SharedWork>();
    // The readings that have reached a wait of the shared work.
    Signal waits;
    ExtractionPipeline base = reading(shared, false, "base");
    ExtractionPipeline variant = reading(shared, true, "variant-0");
    // The default reading's tables of page 0; the variant reads the first the
    // same and the second differently.
    ExtractedTable common = tableOf({{"12 Mar", ""}, {"13 Mar", "4.00"}});
    // Its words differ from those of variantOnly, so neither table passes for the other. All three
    // tables have an empty cell and would be re-read if nothing were shared.
    ExtractedTable baseOnly = tableOf({{"Fee", ""}});
    ExtractedTable variantOnly = tableOf({{"Fee 2", ""}});
};

TEST_F(DefaultTablesProtocol, TheDefaultReadingsTablesReachAWaitingReading) {
    FillingRecovery baseRecovery;
    FillingRecovery variantRecovery;
    // The variant reading reaches the page first and waits for the default tables.
    Reading<std::vector<ExtractedTable>> alternative([&](std::stop_token stop) {
        DefaultTables::PageExit exit(variant, 0);
        return DefaultTables::recoverPageTables(variant, 0, {common, variantOnly},
                                                variantRecovery.recovery(), stop);
    });
    // The default reading starts only once the variant is known to wait, which makes the order
    // certain.
    ASSERT_TRUE(waits.reached(1));
    EXPECT_FALSE(alternative.finished());

    Reading<std::vector<ExtractedTable>> defaultReading([&](std::stop_token stop) {
        DefaultTables::PageExit exit(base, 0);
        return DefaultTables::recoverPageTables(base, 0, {common, baseOnly},
                                                baseRecovery.recovery(), stop);
    });
    const auto baseTables = defaultReading.get();
    const auto variantTables = alternative.get();

    // Both of the default reading's tables, common and baseOnly, have an empty cell.
    EXPECT_EQ(*baseRecovery.reread, 2);
    // The variant left the table the default reading has and re-read only its own.
    EXPECT_EQ(*variantRecovery.reread, 1);
    // Still with its empty cell: the variant hands the shared table back as it was, and the filled
    // one is found through the pair below.
    EXPECT_EQ(variantTables[0], common);
    EXPECT_EQ(variantTables[1].rows[0][1].text, "0.00");

    // Returns without blocking, as the default reading has ended and published both sets.
    const auto pair = shared->awaitDefaultTables(0, {});
    EXPECT_EQ(pair.pre, (std::vector<ExtractedTable>{common, baseOnly}));
    EXPECT_EQ(pair.post, baseTables);
    // Looks up the default table matching the variant's: first is the table before recovery,
    // second the same table after it, now with "0.00".
    const auto adopted = pair.pair(variantTables[0]);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->second.rows[0][1].text, "0.00");
}

TEST_F(DefaultTablesProtocol, AReadingCancelledWhileWaitingResumesEmpty) {
    Reading<std::vector<ExtractedTable>> waiting(
        [&](std::stop_token stop) { return shared->awaitDefaultPreTables(0, stop); });
    Reading<SharedWork::DefaultTablesInfo> waitingForPair(
        [&](std::stop_token stop) { return shared->awaitDefaultTables(0, stop); });
    // Waits for two reports, one from each reading, so that both cancellations meet a reading that
    // is already waiting.
    ASSERT_TRUE(waits.reached(2));
    waiting.cancel();
    waitingForPair.cancel();
    // Cancelling these waits gives an empty result rather than an exception, unlike the wait for a
    // page's turn.
    EXPECT_TRUE(waiting.get().empty());
    EXPECT_EQ(waitingForPair.get(), SharedWork::DefaultTablesInfo{});
}

TEST_F(DefaultTablesProtocol, AFailedDefaultPageReleasesTheWaitingReading) {
    FillingRecovery variantRecovery;
    Reading<std::vector<ExtractedTable>> alternative([&](std::stop_token stop) {
        return DefaultTables::recoverPageTables(variant, 1, {common, variantOnly},
                                                variantRecovery.recovery(), stop);
    });
    // Page 0 was read; the default reading fails while reading page 1.
    shared->publishDefaultPreTables(0, {common});
    shared->publishDefaultTables(0, {common}, {common});
    // The exit object is destroyed while the error unwinds the block, just as when a real page
    // fails halfway.
    EXPECT_THROW(
        {
            DefaultTables::PageExit exit(base, 1);
            throw Error("recognition failed");
        },
        Error);
    // Covers pages 0 to 2. What page 0 has already published must survive, while page 2, never
    // reached, must answer with empty tables instead of blocking.
    DefaultTables::cancelDefaultTablesOfAllPages(base, 3);

    EXPECT_EQ(alternative.get().size(), 2u);
    // With no default tables to compare with, the variant re-reads both of its own.
    EXPECT_EQ(*variantRecovery.reread, 2);
    EXPECT_EQ(shared->awaitDefaultTables(0, {}).pre, std::vector<ExtractedTable>{common});
    EXPECT_EQ(shared->awaitDefaultTables(2, {}), SharedWork::DefaultTablesInfo{});
}

TEST_F(DefaultTablesProtocol, AReadingCancelledWhileWaitingForTheTurnStops) {
    // The test itself takes the turn for page 0, so the reading started below cannot get it.
    ASSERT_TRUE(shared->beginPageRecovery(0, {}));
    // Without this the reading would stop at the earlier wait, for the default tables, and never
    // reach the wait for its turn.
    shared->cancelDefaultPreTables(0);
    FillingRecovery variantRecovery;
    Reading<std::vector<ExtractedTable>> alternative([&](std::stop_token stop) {
        return DefaultTables::recoverPageTables(variant, 0, {variantOnly},
                                                variantRecovery.recovery(), stop);
    });
    ASSERT_TRUE(waits.reached(1));
    alternative.cancel();
    EXPECT_THROW(alternative.get(), Cancelled);
    EXPECT_EQ(*variantRecovery.reread, 0);
    // The turn was never the cancelled reading's: ending ours frees the page.
    shared->endPageRecovery(0);
    EXPECT_TRUE(shared->beginPageRecovery(0, {}));
}

TEST_F(DefaultTablesProtocol, NothingIsSharedWithTheRuleOffOrWithoutSharedWork) {
    FillingRecovery recovery;
    RuleSwitch::withRulesOff({Rule::selectiveCellRecovery}, [&] {
        DefaultTables::recoverPageTables(base, 0, {common}, recovery.recovery(), {});
        DefaultTables::publishTextLayerPage(base, 1);
        // Would wait for ever if the alternative reading took part.
        DefaultTables::recoverPageTables(variant, 2, {common}, recovery.recovery(), {});
        DefaultTables::cancelDefaultTablesOfAllPages(base, 3);
    });
    // No value at all means that nothing was published, which differs from an empty set of tables.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(shared->defaultTables(page), std::nullopt) << page;

    // A copy, so taking away its shared work leaves the fixture's pipeline as it was.
    ExtractionPipeline lone = base;
    lone.shared = nullptr;
    EXPECT_EQ(DefaultTables::recoverPageTables(lone, 0, {common}, recovery.recovery(), {})[0]
                  .rows[0][1]
                  .text,
              "0.00");
    // One re-reading each for base on page 0, variant on page 2 and the lone pipeline; the text
    // layer page adds none.
    EXPECT_EQ(*recovery.reread, 3);
}

TEST_F(DefaultTablesProtocol, ATextLayerPagePublishesEmptyTablesAtOnce) {
    DefaultTables::publishTextLayerPage(base, 4);
    DefaultTables::publishTextLayerPage(variant, 5);
    EXPECT_TRUE(shared->awaitDefaultPreTables(4, {}).empty());
    // Page 4 has an entry that is empty, page 5 has none: an alternative reading publishes nothing
    // for others.
    EXPECT_EQ(shared->defaultTables(4), SharedWork::DefaultTablesInfo{});
    EXPECT_EQ(shared->defaultTables(5), std::nullopt);
}

TEST(DefaultTablesMatch, SameWordsFirstThenSameRows) {
    // The same words cut into cells differently still match, so "12" and "Mar" agree with "12
    // Mar"; another word, such as "Apr", does not.
    const ExtractedTable split = tableOf({{"12", "Mar"}});
    const ExtractedTable joined = tableOf({{"12 Mar", ""}});
    EXPECT_TRUE(DefaultTables::matchesDefaultTable({joined}, split));
    EXPECT_TRUE(DefaultTables::matchesDefaultTable({split}, split));
    EXPECT_FALSE(DefaultTables::matchesDefaultTable({}, split));
    EXPECT_FALSE(DefaultTables::matchesDefaultTable({tableOf({{"12", "Apr"}})}, split));
}

} // namespace
} // namespace vx
