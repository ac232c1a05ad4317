/*
 * Runs the performance harness against a fake clock, scheduler, log and input, so its timings can
 * be checked without waiting. The harness schedules steps through the environment; the fake world
 * keeps them until a test advances the time, then runs them in order and records the clicks, keys
 * and log lines they cause. The tests cover enabling, the scripted clicks and key steps, the
 * selection latency line and the key hold report.
 */
#include "app/common/PerfHarness.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// A fake clock and scheduler: steps run in time order when the clock advances.
struct FakeWorld {
    struct Step {
        double at;
        std::function<void()> run;
    };
    double now = 100;
    std::vector<Step> steps;
    std::vector<std::string> lines;
    std::vector<std::pair<double, double>> clicks; // (x, time)
    std::vector<bool> keys;

    // The callbacks point back at this object, so it must outlive the harness and stay where it
    // is.
    Perf::Environment environment() {
        Perf::Environment env;
        env.uptime = [this] { return now; };
        env.schedule = [this](double delay, std::function<void()> step) {
            steps.push_back({now + delay, std::move(step)});
        };
        env.log = [this](const std::string& line) { lines.push_back(line); };
        env.postClick = [this](double x, double) { clicks.emplace_back(x, now); };
        env.postDownKey = [this](bool repeat) { keys.push_back(repeat); };
        return env;
    }

    // Runs every step due up to and including the given time, also steps that other steps add on
    // the way. Of steps due at the same time, the one scheduled first runs first, because the
    // comparison is strict.
    void runUntil(double until) {
        for (;;) {
            auto next = steps.end();
            for (auto it = steps.begin(); it != steps.end(); ++it)
                if (it->at <= until && (next == steps.end() || it->at < next->at))
                    next = it;
            if (next == steps.end())
                break;
            now = next->at;
            // The step is taken out of the list before it runs: it may schedule further steps, and
            // growing the vector would invalidate the iterator and the function being run.
            auto run = std::move(next->run);
            steps.erase(next);
            run();
        }
        // The clock reaches the requested time even when no step was due then.
        now = until;
    }
};

InMemorySettings perfSettings(std::map<std::string, InMemorySettings::Value, std::less<>> values) {
    // Adds the switch where the test did not set it; emplace keeps a value already present.
    values.emplace("VXPerf", true);
    return InMemorySettings(std::move(values));
}

TEST(PerfHarnessTest, EnablingNeedsTheVariableAndTheSetting) {
    FakeWorld world;
    InMemorySettings on = perfSettings({});
    InMemorySettings off({{"VXPerf", false}});
    EXPECT_TRUE(Perf::Harness(true, on, world.environment()).perfEnabled());
    EXPECT_FALSE(Perf::Harness(true, off, world.environment()).perfEnabled());
    EXPECT_FALSE(Perf::Harness(false, on, world.environment()).perfEnabled());
    Perf::Harness disabled(false, on, world.environment());
    // A disabled harness must leave the scheduler untouched, not merely skip the work later.
    disabled.schedulePerfScript({});
    EXPECT_TRUE(world.steps.empty());
}

TEST(PerfHarnessTest, ScriptSchedulesClicksThenKeyStepsThenTheHold) {
    FakeWorld world;
    InMemorySettings settings = perfSettings(
        {{"VXPerfClicks", std::string("100,200;;300,400;1, 2")}, {"VXPerfKeys", std::int64_t{2}}});
    Perf::Harness harness(true, settings, world.environment());
    int moves = 0;
    harness.schedulePerfScript([&] { ++moves; });
    harness.schedulePerfScript([&] { ++moves; }); // once per process
    world.runUntil(200);
    // The clock starts at 100, so the clicks fall 3 s in and 1.2 s apart. A second script run
    // would have doubled them, and the moves as well.
    ASSERT_EQ(world.clicks.size(), 2u);
    EXPECT_DOUBLE_EQ(world.clicks[0].second, 103.0);
    EXPECT_DOUBLE_EQ(world.clicks[1].second, 104.2);
    // Three parts count (the spaced one is no point): key steps from 3 + 3.6 s.
    EXPECT_EQ(moves, 2);
    // Nothing logs a drawing here, so the last key step's measurement is still open. With key
    // steps starting at 106.6, the second comes 0.15 s later, at 106.75.
    ASSERT_TRUE(harness.pending());
    EXPECT_EQ(harness.pending()->label, "key");
    EXPECT_NEAR(harness.pending()->start, 106.75, 1e-9);
    const auto script = Perf::parseClicks("100,200;;300,400");
    // The empty piece between the two semicolons is not counted as a part, so it adds no delay to
    // a script.
    EXPECT_EQ(script.parts, 2);
    EXPECT_EQ(script.points.size(), 2u);
}

TEST(PerfHarnessTest, SelectionIsLoggedAtTheFirstDrawing) {
    FakeWorld world;
    InMemorySettings settings = perfSettings({});
    Perf::Harness harness(true, settings, world.environment());
    harness.beginClickMeasurement();
    harness.countCellBody();
    // The selection takes 12.5 ms and the drawing comes 20 ms after it, 32.5 ms from the start;
    // the line shows 12 and 32.
    world.now += 0.0125;
    harness.recordSelectionTime();
    world.now += 0.020;
    harness.logSelectionLatency();
    // The first call closes the measurement, so a further drawing adds no second line.
    harness.logSelectionLatency();
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_EQ(world.lines[0], "click select_ms=12 drawn_ms=32 cell_bodies=1");
}

TEST(PerfHarnessTest, HoldOfTenReportsItsRate) {
    FakeWorld world;
    InMemorySettings settings = perfSettings({{"VXPerfHold", std::int64_t{10}}});
    Perf::Harness harness(true, settings, world.environment());
    harness.startKeyHoldMeasurement(0);
    // Even a step with no delay waits for the clock to advance; the small margin lets the first
    // one run.
    world.runUntil(100.0001);
    ASSERT_TRUE(harness.hold());
    for (int i = 0; i < 4; ++i) {
        world.runUntil(world.now + 0.03);
        // The first move counts as the key press and the three after it as repeats, which gives
        // moves=4 and repeats=3.
        harness.recordHoldMove(i > 0);
    }
    // The two times bracket the report at 1.3 s after the start, well after the last move.
    world.runUntil(101.2999);
    EXPECT_TRUE(world.lines.empty());
    world.runUntil(101.3001);
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_NE(world.lines[0].find("hold events=10 moves=4 repeats=3"), std::string::npos);
    EXPECT_NE(world.lines[0].find("sent_per_s=33"), std::string::npos);
    EXPECT_EQ(world.keys.size(), 10u);
    // The first key event is a fresh press; the last is marked as a repeat.
    EXPECT_FALSE(world.keys.front());
    EXPECT_TRUE(world.keys.back());
}

TEST(PerfHarnessTest, HoldWithoutMovesReportsNone) {
    FakeWorld world;
    InMemorySettings settings = perfSettings({{"VXPerfHold", std::int64_t{3}}});
    Perf::Harness harness(true, settings, world.environment());
    harness.startKeyHoldMeasurement(0);
    world.runUntil(110);
    ASSERT_EQ(world.lines.size(), 1u);
    // A hold that moved nothing still reports, with a rate of zero. The trailing space keeps a
    // longer number from matching.
    EXPECT_NE(world.lines[0].find("moves=0 "), std::string::npos);
    EXPECT_NE(world.lines[0].find("moves_per_s=0 "), std::string::npos);
}

} // namespace
} // namespace vx
