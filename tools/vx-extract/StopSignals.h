#pragma once

// Interrupt and terminate, taken by a watcher thread instead of ending the
// process: the first one stops the run (the stop source given) at its next
// page, a second one ends the process at once with `cancelledStatus`.

#include <stop_token>
#include <thread>

namespace vx::extractdriver {

class StopSignalWatcher {
public:
    // Blocks both signals for the calling thread and every thread it starts
    // later: make it before any other thread starts.
    explicit StopSignalWatcher(std::stop_source stopping);
    // Wakes the watcher and joins it at once; the signals stay blocked.
    ~StopSignalWatcher();
    StopSignalWatcher(const StopSignalWatcher&) = delete;
    StopSignalWatcher& operator=(const StopSignalWatcher&) = delete;

private:
    int signals_ = -1; // the blocked signals, read as a file
    int wake_ = -1;    // written when the watcher is to end
    std::jthread thread_;
};

} // namespace vx::extractdriver
