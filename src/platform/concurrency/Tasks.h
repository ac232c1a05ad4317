#pragma once

// The only helpers that start work. Each carries the caller's task-local
// bindings and stop token into the work it starts.

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "platform/concurrency/TaskLocal.h"

namespace vx {

// A group of tasks run on the shared thread pool. wait() returns when all have
// finished and rethrows the first exception a task threw.
class TaskGroup {
public:
    TaskGroup();
    ~TaskGroup(); // waits for tasks still running
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void run(std::function<void()> work);
    void wait();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// How many tasks the shared thread pool runs at once.
int poolConcurrency();

// For a thread about to do work that touches megabytes of fresh memory (a
// page's reading): the first huge page of its heap is made one page at once,
// instead of faulting a small page at a time. Once for each thread; not for
// the process's main thread, whose heap grows otherwise. Only advice: where
// memory is laid out otherwise (another allocator, a heap shared between
// threads) or the kernel has no huge page to give, only the time changes.
void startHeapInHugePage();

// Calls body(i) for every i in [begin, end) on the shared thread pool and
// returns when all calls have finished; rethrows the exception of the lowest i
// that threw, whichever failed first in time, so a loop fails as it would one
// call after another. Write results into slots by index.
void parallelFor(int begin, int end, const std::function<void(int)>& body);
// The same for calls that may hold what other work waits for (a lock, a share
// of memory): a thread waiting for the loop takes up only calls of this loop,
// and a thread waiting inside a call for work the call started takes up only
// that work, never another call or the pool's other work, which could wait
// for what the call holds.
void parallelForIsolated(int begin, int end, const std::function<void(int)>& body);

// Starts a thread that runs work(stopToken). Its stop token is set when the
// returned thread is asked to stop or when the caller's stop token is set; it
// is also the child's current stop token. vx::Cancelled thrown by the work ends
// the thread quietly; any other exception must be caught by the work itself.
std::jthread spawnThread(std::function<void(std::stop_token)> work);

} // namespace vx
