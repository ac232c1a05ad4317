#pragma once

// What a workspace takes from the world at construction: the user's settings,
// a steady clock, the GUI thread's deferred calls, the latency harness's hooks
// and the reader of the second OCR pass. Tests pass in-memory settings, a
// stepped clock and a queue of deferred calls they run themselves.

#include <functional>

#include "pipeline/SelectiveCellRecovery.h"

namespace vx {

class Settings;

struct WorkspaceServices {
    // The hooks of the latency harness; each may be empty.
    struct Harness {
        std::function<void()> recordSelectionTime;
        std::function<void()> countReveal;
        std::function<void()> logSelectionLatency;
        // Given the new workspace's one-row-down move, which holds it weakly.
        std::function<void(std::function<void()> moveDown)> schedulePerfScript;
    };

    Settings* settings = nullptr;
    // Seconds on a steady clock.
    std::function<double()> uptime;
    // Runs the work after the delay (seconds) on the GUI thread.
    std::function<void(double seconds, std::function<void()> work)> schedule;
    Harness harness;
    // The reader of the second OCR pass over empty cells.
    RegionReader rereadReader;

    // The steady clock, QTimer::singleShot, the process's latency harness and
    // the platform's region recogniser.
    static WorkspaceServices ofProcess(Settings& settings);
};

// The accessibility switches, read from the settings on every call ("reduceMotion",
// "differentiateWithoutColor"); off when absent.
bool reduceMotion(const Settings& settings);
bool differentiateWithoutColor(const Settings& settings);

} // namespace vx
