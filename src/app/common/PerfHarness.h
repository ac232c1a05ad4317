#pragma once

// The latency harness: an opt-in measurement of how quickly the document
// workspace answers a click, a scripted key step and a held arrow key, with
// its results written to the log category "app.vellumark.perf.latency" at info
// level. It can drive itself from settings ("VXPerfClicks", "VXPerfKeys",
// "VXPerfHold", "VXPerfHoldInterval") once the first document opens.
//
// It is on only when VX_ENABLE_PERF or VX_TEST_HARNESS is in the environment
// (any value) and the setting "VXPerf" is true; both are read once per process.
// Everything runs on the GUI thread. Time is the steady clock in seconds.
//
// Hooks for the views and the workspace: `beginClickMeasurement` (the shell's
// event filter, on every left press), `recordSelectionTime` (the workspace,
// after it stores a cell selection), `logSelectionLatency` (the page overlay,
// after drawing the selected cell), `recordHoldMove` (the tables pane, before a
// keyboard move), `countCellBody` (a cell view, when its content is built),
// `countReveal` (the workspace's deferred page reveal) and `schedulePerfScript`
// (a new workspace).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings/Settings.h"

namespace vx::Perf {

// What the harness does to the world, so that tests can fake it.
struct Environment {
    // Seconds on a steady clock.
    std::function<double()> uptime;
    // Runs the step after the delay, on the GUI thread.
    std::function<void(double seconds, std::function<void()> step)> schedule;
    // Writes one log line.
    std::function<void(const std::string& line)> log;
    // Posts a left press and release at (x, y) of the front window's content,
    // y from the top.
    std::function<void(double x, double y)> postClick;
    // Posts a down-arrow press to the focused window, marked as an
    // auto-repeat when asked.
    std::function<void(bool autoRepeat)> postDownKey;

    // The steady clock, QTimer scheduling and the log category; no posting
    // until the shell supplies it.
    static Environment ofProcess();
};

// VX_ENABLE_PERF or VX_TEST_HARNESS is present.
bool harnessVariablePresent();

class Harness {
public:
    struct PendingLatency {
        std::string label; // "click" or "key"
        double start = 0;
        double selected = 0;
        bool awaitingSelection = true;
    };
    struct HoldStats {
        double start = 0;
        std::int64_t events = 0;
        std::int64_t moves = 0;
        std::int64_t repeats = 0;
        std::int64_t reveals = 0;
        std::int64_t draws = 0;
        double lastMove = 0;
    };

    // `harnessEnabled` is the environment's switch; "VXPerf" is read now, and
    // the script's settings when it is scheduled.
    Harness(bool harnessEnabled, const Settings& settings, Environment environment);

    bool perfHarnessEnabled() const { return harnessEnabled_; }
    bool perfEnabled() const { return perfEnabled_; }
    Environment& environment() { return environment_; }

    void beginClickMeasurement();
    void recordSelectionTime();
    void logSelectionLatency();
    void recordHoldMove(bool isRepeat);
    void countCellBody();
    void countReveal();
    // `moveDown` moves the new workspace's selection one row down; it holds
    // the workspace weakly and does nothing once it is gone.
    void schedulePerfScript(std::function<void()> moveDown);
    void startKeyHoldMeasurement(double delay);

    const std::optional<PendingLatency>& pending() const { return pending_; }
    const std::optional<HoldStats>& hold() const { return hold_; }
    std::int64_t cellBodyCount() const { return cellBodyCount_; }

private:
    void scriptedKeyStep(const std::function<void()>& moveDown);
    void runKeyHold(std::int64_t count, double interval);
    void sendHoldKey(std::int64_t index);
    void logHoldSummary(double interval);

    const bool harnessEnabled_;
    const Settings& settings_;
    const bool perfEnabled_;
    Environment environment_;
    std::optional<PendingLatency> pending_;
    std::int64_t cellBodyCount_ = 0;
    std::optional<HoldStats> hold_;
    bool scriptScheduled_ = false;
};

// The process's harness. `configure` makes it from the application's settings
// before first use; without it the harness of the process is off.
void configure(const Settings& settings);
Harness& shared();

// The scripted clicks: the points of "x,y;x,y" (pieces that do not parse are
// dropped; a part with other than two numbers is no point) and the number of
// non-empty parts, points or not.
struct ClickScript {
    std::vector<std::pair<double, double>> points;
    int parts = 0;
};
ClickScript parseClicks(std::string_view text);

} // namespace vx::Perf
