#pragma once

// Work on a thread of its own that is kept for later work once it is done.

#include <functional>
#include <memory>
#include <stop_token>

namespace vx {

// Work started as spawnThread starts it (Tasks.h), on a thread of its own, but
// on one kept from an earlier run when one is idle: starting a thread can cost
// more than the work given to it. A kept thread waits a few seconds for more
// work, then ends.
class ThreadRun {
public:
    ThreadRun() = default;

    void requestStop();
    // Waits until the work has returned and what it captured is gone.
    void join();
    bool finished() const;
    // Whether the calling thread is the one running the work, which must not
    // join itself.
    bool runsOnThisThread() const;

    struct State;

private:
    friend ThreadRun startThreadRun(std::function<void(std::stop_token)> work);
    std::shared_ptr<State> state_;
};

ThreadRun startThreadRun(std::function<void(std::stop_token)> work);

} // namespace vx
