/*
 * Checks how concurrent readings of a document cooperate through one SharedWork: they share keyed
 * computations, hand over default tables, take turns on a page and reuse inspected crops. Keyed
 * results live until every registered reading has completed or left their page, and then the page
 * is evicted. Many tests start a Reading, wait on a Signal until its request is known to be
 * waiting, and then open a Gate, cancel, publish or evict. That order matters, since it fixes
 * which request starts the run and who is waiting when the event comes.
 */
#include "pipeline/SharedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "pipeline/ConcurrencySupport.h"
#include "pipeline/TableSupport.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using testing::Gate;
using testing::Reading;
using testing::Signal;
using testing::watchedShare;

using testing::tableOf;

// Keyed work whose runs the test counts and holds at a gate.
struct GatedWork {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    // The returned work holds its own shares of the gate and the counter, so it stays valid even
    // if it runs on after this struct is gone. The run is counted before the gate, which makes a
    // held run visible too.
    std::function<int(std::stop_token)> returning(int value) const {
        return [gate = gate, runs = runs, value](std::stop_token) {
            ++*runs;
            gate->pass();
            return value;
        };
    }
};

// Key and work are copied into the reading, but the SharedWork is captured by reference. Declare
// it before the Reading, so that it is destroyed after it.
Reading<int> ask(SharedWork& shared, const std::string& key,
                 std::function<int(std::stop_token)> work) {
    return Reading<int>(
        [&shared, key, work](std::stop_token stop) { return shared.value<int>(key, work, stop); });
}

TEST(SharedWorkValue, ConcurrentRequestsShareOneRunAndLaterOnesReuseIt) {
    SharedWork shared;
    Signal waits;
    shared.onWaiting([&] { waits.notify(); });
    GatedWork work;
    Reading<int> first = ask(shared, "route 3", work.returning(42));
    // Makes sure the first request owns the run before the second one asks. Otherwise the work
    // returning 7 could be the one that runs.
    ASSERT_TRUE(waits.reached(1));
    Reading<int> second = ask(shared, "route 3", work.returning(7));
    ASSERT_TRUE(waits.reached(2));
    work.gate->open();

    EXPECT_EQ(first.get(), 42);
    EXPECT_EQ(second.get(), 42);
    EXPECT_EQ(*work.runs, 1);
    // The finished value is kept: the work returning 9 is not run, and the answer is still 42.
    EXPECT_EQ(shared.value<int>("route 3", work.returning(9), {}), 42);
    EXPECT_EQ(*work.runs, 1);
    // Three requests were made for one key. The first started the run and is the miss; the waiter
    // and the late caller are the two hits.
    EXPECT_EQ(shared.currentCounts(), (SharedWork::Counts{2, 1}));
}

// A failure is passed to those waiting for it but is not stored, so the same key can succeed on
// the next request.
TEST(SharedWorkValue, FailureReachesEveryWaiterAndTheNextRequestRunsAgain) {
    SharedWork shared;
    Signal waits;
    shared.onWaiting([&] { waits.notify(); });
    auto gate = std::make_shared<Gate>();
    // The return type has to be spelled out: a body that just throws would be deduced as void,
    // which does not fit a function returning int.
    auto failing = [gate](std::stop_token) -> int {
        gate->pass();
        throw Error("recogniser failed");
    };
    Reading<int> first = ask(shared, "ppocr 0 a", failing);
    ASSERT_TRUE(waits.reached(1));
    Reading<int> second = ask(shared, "ppocr 0 a", failing);
    ASSERT_TRUE(waits.reached(2));
    gate->open();

    EXPECT_THROW(first.get(), Error);
    EXPECT_THROW(second.get(), Error);
    EXPECT_EQ(shared.value<int>("ppocr 0 a", [](std::stop_token) { return 5; }, {}), 5);
    // One miss for the failed run and one for the run that returned 5; joining the failing run was
    // no miss.
    EXPECT_EQ(shared.currentCounts().misses, 2);
}

TEST(SharedWorkValue, CancelledWaiterLeavesAndTheOthersStillGetTheValue) {
    SharedWork shared;
    Signal waits;
    shared.onWaiting([&] { waits.notify(); });
    GatedWork work;
    Reading<int> staying = ask(shared, "ocr 1", work.returning(11));
    ASSERT_TRUE(waits.reached(1));
    Reading<int> leaving = ask(shared, "ocr 1", work.returning(11));
    ASSERT_TRUE(waits.reached(2));

    leaving.cancel();
    // The gate is still closed here, so a cancelled caller gets its exception at once instead of
    // sitting out the run.
    EXPECT_THROW(leaving.get(), Cancelled);
    // The run must go on for the caller that stayed; a cancelled waiter may not stop work that
    // someone else needs.
    EXPECT_FALSE(staying.finished());
    work.gate->open();
    EXPECT_EQ(staying.get(), 11);
    EXPECT_EQ(*work.runs, 1);
}

TEST(SharedWorkValue, TheOnlyWaiterCancelledAbandonsTheRun) {
    SharedWork shared;
    Signal waits;
    shared.onWaiting([&] { waits.notify(); });
    auto sawStop = std::make_shared<Signal>();
    // Ends only when the run's own token is stopped, so the test can finish only if the last
    // waiter's cancellation is passed on to the run.
    auto untilStopped = [sawStop](std::stop_token token) {
        while (!token.stop_requested())
            std::this_thread::yield();
        sawStop->notify();
        return 1;
    };
    Reading<int> only = ask(shared, "rulings 2 a 0.01", untilStopped);
    ASSERT_TRUE(waits.reached(1));
    EXPECT_TRUE(shared.hasSharedWork(2));

    only.cancel();
    EXPECT_THROW(only.get(), Cancelled);
    EXPECT_TRUE(sawStop->reached(1));
    // The entry goes with its last waiter. The value 1 from the abandoned run must not be stored,
    // or the next request would get 1 instead of 3.
    EXPECT_FALSE(shared.hasSharedWork(2));
    EXPECT_EQ(shared.value<int>("rulings 2 a 0.01", [](std::stop_token) { return 3; }, {}), 3);
    EXPECT_EQ(shared.currentCounts().misses, 2);
}

// The stop is checked before the key is entered: no hit, no miss, and no entry that would keep
// page 0 occupied.
TEST(SharedWorkValue, CallerStoppedBeforeAskingCountsNothing) {
    SharedWork shared;
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(shared.value<int>(
                     "route 0", [](std::stop_token) { return 1; }, stopped.get_token()),
                 Cancelled);
    EXPECT_EQ(shared.currentCounts(), (SharedWork::Counts{0, 0}));
    EXPECT_FALSE(shared.hasSharedWork(0));
}

// The key alone does not identify a result; the requested type must match too. Asking for a string
// where an int is stored counts as a second miss and runs the new work.
TEST(SharedWorkValue, AnEntryOfAnotherTypeIsReplaced) {
    SharedWork shared;
    EXPECT_EQ(shared.value<int>("image 0", [](std::stop_token) { return 1; }, {}), 1);
    EXPECT_EQ(
        shared.value<std::string>("image 0", [](std::stop_token) { return std::string("p"); }, {}),
        "p");
    EXPECT_EQ(shared.currentCounts(), (SharedWork::Counts{0, 2}));
}

TEST(SharedWorkValue, TheRunSeesTheStartingReadingsRuleSwitches) {
    SharedWork shared;
    // The switch is read inside the shared work, not by the caller, so false shows that the
    // caller's switches are in force during the run.
    const bool enabled = RuleSwitch::withRulesOff({Rule::selectiveCellRecovery}, [&] {
        return shared.value<bool>(
            "route 0",
            [](std::stop_token) { return RuleSwitch::isRuleEnabled(Rule::selectiveCellRecovery); },
            {});
    });
    EXPECT_FALSE(enabled);
}

// Work usually captures its reading's pipeline, and with it the shared object:
// the computation can end up holding the last reference to it.
TEST(SharedWorkValue, AComputationMayOutliveEveryReading) {
    auto gate = std::make_shared<Gate>();
    const auto released = std::make_shared<Signal>();
    {
        auto shared = std::make_shared<SharedWork>();
        Signal waits;
        shared->onWaiting([&] { waits.notify(); });
        // The work's share of the gate reports when its last copy goes.
        Reading<int> reading([shared, held = watchedShare(gate, released)](std::stop_token stop) {
            // The work captures the shared object that stores it, so this reference lasts until
            // the computation lets go of its work.
            return shared->value<int>(
                "ocr 0",
                [shared, held](std::stop_token) {
                    held->pass();
                    return 1;
                },
                stop);
        });
        ASSERT_TRUE(waits.reached(1));
        EXPECT_TRUE(shared->hasSharedWork(0));
        // The callback refers to waits, which dies at the end of this block, while the shared
        // object may live on in the computation. It must be cleared first.
        shared->onWaiting({});
        reading.cancel();
        EXPECT_THROW(reading.get(), Cancelled);
    }
    // Opened after the block, when the local pointer and the reading are gone and the held
    // computation is what may still keep the object alive.
    gate->open();
    // The object goes with the computation's work; nothing is left waiting.
    ASSERT_TRUE(released->reached(1));
    // Just the local pointer is left. The count is read after the released signal, since before it
    // the work could still hold its share.
    EXPECT_EQ(gate.use_count(), 1);
}

// Two readings of one five-page document ask for the same keyed work of every
// page at the same time, in opposite page orders.
TEST(SharedWorkValue, TwoReadingsComputeEveryKeyOnce) {
    auto shared = std::make_shared<SharedWork>();
    // Both names are registered before either reading starts. With one of them missing, a page
    // could be evicted after a single reading and its keys computed again.
    shared->registerReadings({"base", "variant-0"});
    std::mutex runsLock;
    std::map<std::string, int> runs;
    auto readDocument = [&](bool backwards, const std::string& name) {
        return Reading<int>([&, backwards, name](std::stop_token stop) {
            int sum = 0;
            for (int i = 0; i < 5; ++i) {
                const int page = backwards ? 4 - i : i;
                for (const std::string& key :
                     {SharedWorkKeys::route(page), SharedWorkKeys::regions(page),
                      SharedWorkKeys::rulings(page, "img", 0.0125)}) {
                    sum += shared->value<int>(
                        key,
                        [&, key, page](std::stop_token) {
                            // Works for different keys may run at the same time, and all of them
                            // write to this one map.
                            std::scoped_lock guard(runsLock);
                            ++runs[key];
                            return page;
                        },
                        stop);
                }
                // Reported after the page's last request, because from then on this reading no
                // longer keeps the page's results alive.
                shared->completePage(page, name);
            }
            return sum;
        });
    };
    Reading<int> base = readDocument(false, "base");
    Reading<int> variant = readDocument(true, "variant-0");

    // Pages 0 to 4 add up to 10, and each page is asked for under three keys, which makes 30.
    EXPECT_EQ(base.get(), 30);
    EXPECT_EQ(variant.get(), 30);
    EXPECT_EQ(runs.size(), 15u);
    for (const auto& [key, count] : runs)
        EXPECT_EQ(count, 1) << key;
    // Two readings ask for 15 keys each. Of these 30 requests the first for a key is a miss and
    // the second a hit, whichever reading comes first.
    EXPECT_EQ(shared->currentCounts(), (SharedWork::Counts{15, 15}));
    for (int page = 0; page < 5; ++page)
        EXPECT_FALSE(shared->hasSharedWork(page)) << page;
}

struct KeyCase {
    std::string key;
    int page;
    bool belongs;
};

class KeysOfPages : public ::testing::TestWithParam<KeyCase> {};

// The page must match as a whole number after a known leading word, and further parts may follow
// it after a space.
TEST_P(KeysOfPages, BelongToThePageTheirNumberNames) {
    EXPECT_EQ(SharedWork::keyBelongsToPage(GetParam().key, GetParam().page), GetParam().belongs);
}

// "ocr 12" and "ocr 1x" both begin with "ocr 1", so a plain prefix test would wrongly give them to
// page 1. "thumbnail 1" has the right number but a word that is not tied to pages.
const KeyCase kKeyCases[] = {
    {"ocr 1", 1, true},     {"recover 1 0x10 4 1 [(0,0,1,1)]", 1, true},
    {"ocr 12", 1, false},   {"ocr 2", 1, false},
    {"regions 1", 1, true}, {"thumbnail 1", 1, false},
    {"ocr 1x", 1, false},
};
INSTANTIATE_TEST_SUITE_P(Keys, KeysOfPages, ::testing::ValuesIn(kKeyCases));

TEST(SharedWorkKeysText, SameInputsSameKeysAndTheNumbersReadBack) {
    // Numbers are written in short form: 0.1 stays "0.1", without trailing digits, so equal inputs
    // give equal text.
    EXPECT_EQ(SharedWorkKeys::rulings(3, "a", 0.1), "rulings 3 a 0.1");
    EXPECT_EQ(SharedWorkKeys::recover(0, "a", 4, 1, {{0.5, 0.25, 0.125, 0.1}}),
              "recover 0 a 4 1 [(0.5,0.25,0.125,0.1)]");
    int one = 0;
    int two = 0;
    // Both ints hold 0, so the difference comes from their addresses: identity means the same
    // object, not equal content.
    EXPECT_NE(SharedWorkKeys::imageIdentity(&one), SharedWorkKeys::imageIdentity(&two));
    EXPECT_EQ(SharedWorkKeys::ppocr(1, SharedWorkKeys::imageIdentity(&one)),
              SharedWorkKeys::ppocr(1, SharedWorkKeys::imageIdentity(&one)));
}

TEST(SharedWorkPages, APageIsEvictedOnceEveryReadingIsPastIt) {
    SharedWork shared;
    shared.registerReadings({"base", "variant-0"});
    for (const char* key : {"ocr 0", "ocr 1", "recover 0 a 4 1 []", "other 0"})
        shared.value<int>(key, [](std::stop_token) { return 0; }, {});

    shared.completePage(0, "base");
    EXPECT_TRUE(shared.hasSharedWork(0));
    // An unregistered name must not count towards the two readings, or page 0 would be evicted
    // while variant-0 still needs it.
    shared.completePage(0, "stranger");
    EXPECT_TRUE(shared.hasSharedWork(0));
    shared.completePage(0, "variant-0");
    EXPECT_FALSE(shared.hasSharedWork(0));
    EXPECT_TRUE(shared.hasSharedWork(1));
    // A key of no page stays.
    shared.value<int>("other 0", [](std::stop_token) { return 0; }, {});
    // The four keys above were misses, so this one hit proves that "other 0" outlived the eviction
    // of page 0.
    EXPECT_EQ(shared.currentCounts().hits, 1);

    shared.completePage(1, "base");
    // Leaving counts as being past every page. Base has already completed page 1, so the
    // cancellation itself must trigger the eviction.
    shared.cancelReading("variant-0");
    EXPECT_FALSE(shared.hasSharedWork(1));
}

TEST(SharedWorkPages, ReadingCountNamesReadingsFromTheCurrentCount) {
    SharedWork shared;
    EXPECT_EQ(shared.readingCount(), 1);
    shared.setReadingCount(3);
    EXPECT_EQ(shared.readingCount(), 3);
    shared.completePage(0, "reading-0");
    shared.completePage(0, "reading-1");
    // Added after two of the three readings have passed the page, so the completion by reading-2
    // is what has to remove it.
    shared.value<int>("ocr 0", [](std::stop_token) { return 0; }, {});
    shared.completePage(0, "reading-2");
    EXPECT_FALSE(shared.hasSharedWork(0));
}

TEST(SharedWorkDefaultTables, WaitersGetThePublishedPair) {
    SharedWork shared;
    const ExtractedTable table = tableOf({{"12 Mar", "4.00"}});
    Reading<SharedWork::DefaultTablesInfo> early(
        [&](std::stop_token stop) { return shared.awaitDefaultTables(2, stop); });
    Reading<SharedWork::DefaultTablesInfo> alsoEarly(
        [&](std::stop_token stop) { return shared.awaitDefaultTables(2, stop); });
    // It does not matter whether the readings are already waiting: the published pair is kept, so
    // one that asks late gets it as well.
    EXPECT_FALSE(early.finished());
    shared.publishDefaultTables(2, {table}, {table});
    const SharedWork::DefaultTablesInfo expected{{table}, {table}};
    EXPECT_EQ(early.get(), expected);
    EXPECT_EQ(alsoEarly.get(), expected);
    EXPECT_EQ(shared.awaitDefaultTables(2, {}), expected);

    // Published before cancelled: the tables win.
    shared.cancelDefaultTables(2);
    EXPECT_EQ(shared.awaitDefaultTables(2, {}), expected);
    shared.cancelDefaultTables(3);
    EXPECT_EQ(shared.awaitDefaultTables(3, {}), SharedWork::DefaultTablesInfo{});
    // A cancelled page yields an empty pair to those awaiting it, while this lookup still tells
    // that nothing was published.
    EXPECT_EQ(shared.defaultTables(3), std::nullopt);
}

// Unlike keyed work, which throws Cancelled, a wait for default tables ends with an empty result
// when its caller is cancelled or its page is evicted.
TEST(SharedWorkDefaultTables, AWaiterCancelledOrEvictedResumesEmpty) {
    SharedWork shared;
    Signal waits;
    shared.onWaiting([&] { waits.notify(); });
    Reading<std::vector<ExtractedTable>> evicted(
        [&](std::stop_token stop) { return shared.awaitDefaultPreTables(4, stop); });
    // The eviction below is meant to wake a registered waiter, so the test first makes sure there
    // is one.
    ASSERT_TRUE(waits.reached(1));
    Reading<std::vector<ExtractedTable>> cancelled(
        [&](std::stop_token stop) { return shared.awaitDefaultPreTables(1, stop); });
    Reading<SharedWork::DefaultTablesInfo> cancelledPair(
        [&](std::stop_token stop) { return shared.awaitDefaultTables(1, stop); });
    cancelled.cancel();
    cancelledPair.cancel();
    // Both results are collected before publishing, which proves that the waits ended through the
    // cancellation and not through the tables.
    EXPECT_TRUE(cancelled.get().empty());
    EXPECT_EQ(cancelledPair.get(), SharedWork::DefaultTablesInfo{});
    // Publishing afterwards finds no waiter of theirs left to resume.
    shared.publishDefaultPreTables(1, {tableOf({{"a"}})});
    shared.publishDefaultTables(1, {}, {});

    // Evicting resumes the waiter registered before; evicting again is harmless.
    shared.evictPage(4);
    EXPECT_TRUE(evicted.get().empty());
    shared.evictPage(4);
}

// Tables are paired by index. bRecovered is at index 1 of the second list, so its partner is b. c
// is at index 2 of the first list, where the second has no entry, so the lookup gives nothing
// instead of reading past the end.
TEST(SharedWorkDefaultTables, PairLooksOnlyBelowBothListLengths) {
    const ExtractedTable a = tableOf({{"a"}});
    const ExtractedTable b = tableOf({{"b"}});
    const ExtractedTable c = tableOf({{"c"}});
    const ExtractedTable bRecovered = tableOf({{"b", "1.00"}});
    const SharedWork::DefaultTablesInfo info{{a, b, c}, {a, bRecovered}};
    const auto found = info.pair(bRecovered);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, b);
    EXPECT_EQ(found->second, bRecovered);
    EXPECT_EQ(info.pair(c), std::nullopt);
}

// A true result means the caller holds the page and must call endPageRecovery; false means it
// holds nothing and must not.
TEST(SharedWorkTurns, ACancelledCallerGetsNoTurnAndTheNextOneDoes) {
    SharedWork shared;
    ASSERT_TRUE(shared.beginPageRecovery(2, {}));
    Reading<bool> waiting([&](std::stop_token stop) { return shared.beginPageRecovery(2, stop); });
    Reading<bool> gone([&](std::stop_token stop) { return shared.beginPageRecovery(2, stop); });
    gone.cancel();
    EXPECT_FALSE(gone.get());
    // The cancelled caller left the queue without passing on the turn, which still belongs to the
    // first holder.
    EXPECT_FALSE(waiting.finished());

    shared.endPageRecovery(2);
    EXPECT_TRUE(waiting.get());
    shared.endPageRecovery(2);
    EXPECT_TRUE(shared.beginPageRecovery(2, {}));

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(shared.beginPageRecovery(5, stopped.get_token()));
    // The refused call must leave page 5 free. Had it taken the turn, this call would wait for
    // good, as its token can never stop.
    EXPECT_TRUE(shared.beginPageRecovery(5, {}));
}

TEST(SharedWorkTurns, ThreeReadingsTakeThePageOneAfterAnother) {
    SharedWork shared;
    std::atomic<int> holders = 0;
    std::atomic<int> most = 0;
    auto reread = [&](std::stop_token stop) {
        if (!shared.beginPageRecovery(2, stop))
            return false;
        // The increment returns how many readings are inside at this moment; anything above 1
        // means that two turns overlapped.
        const int now = ++holders;
        most = std::max(most.load(), now);
        // Keeps the turn long enough for the other readings to arrive and overlap if turns were
        // not exclusive.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Must come before the turn is given up. The next holder could otherwise count itself as
        // the second and fail the test without a real overlap.
        --holders;
        shared.endPageRecovery(2);
        return true;
    };
    Reading<bool> a(reread), b(reread), c(reread);
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
    EXPECT_TRUE(c.get());
    EXPECT_EQ(most, 1);
    // All three turns were handed back, so the page can be taken again without waiting.
    EXPECT_TRUE(shared.beginPageRecovery(2, {}));
}

TEST(SharedWorkCrops, TheBestSameBoxWinsAndTheEarlierOnATie) {
    SharedWork shared;
    const BoundingBox box{0.1, 0.1, 0.2, 0.05};
    shared.addRecoveryCrops(0, {});
    EXPECT_EQ(shared.currentCropCounts(), (SharedWork::Counts{0, 0}));
    // Shifted by 0.005, so it shares 0.195 of a combined width of 0.205 with the box: close enough
    // to compete, but worse than an exact match.
    const SharedWork::InspectedCrop near{{0.105, 0.1, 0.2, 0.05}, {}};
    const SharedWork::InspectedCrop exact{box, {}};
    // Same box as the previous crop but with a fragment, so the result shows which of the two was
    // returned.
    const SharedWork::InspectedCrop exactLater{box, {TextFragment{"x", {}, {}, {}, {}}}};
    const SharedWork::InspectedCrop far{{0.6, 0.6, 0.2, 0.05}, {}};
    // The near crop is listed first, so returning the first acceptable one would fail; the exact
    // match has to win by its fit.
    shared.addRecoveryCrops(0, {near, exact, exactLater, far});
    EXPECT_EQ(shared.currentCropCounts(), (SharedWork::Counts{0, 4}));

    EXPECT_EQ(shared.recoveryCrop(0, box), exact);
    EXPECT_EQ(shared.currentCropCounts().hits, 1);
    EXPECT_EQ(shared.recoveryCrop(0, {0.4, 0.4, 0.1, 0.1}), std::nullopt);
    EXPECT_EQ(shared.recoveryCrop(1, box), std::nullopt);
    // Neither the box that overlaps no crop nor the page without crops adds a hit.
    EXPECT_EQ(shared.currentCropCounts().hits, 1);
}

} // namespace
} // namespace vx
