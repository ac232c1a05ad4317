#include "platform/concurrency/Tasks.h"

#include <exception>
#include <mutex>
#include <optional>

#include "platform/base/Error.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace vx {

struct TaskGroup::State {
    tbb::task_group group;
    std::mutex mutex;
    std::exception_ptr firstError;
};

TaskGroup::TaskGroup()
    : state_(std::make_unique<State>()) {}

TaskGroup::~TaskGroup() {
    // A destructor must not throw; errors not collected by wait() are dropped.
    state_->group.wait();
}

void TaskGroup::run(std::function<void()> work) {
    State* state = state_.get();
    state->group.run([context = TaskContext::current(), work = std::move(work), state] {
        TaskContext::Scope scope(context);
        try {
            work();
        } catch (...) {
            std::scoped_lock lock(state->mutex);
            if (!state->firstError)
                state->firstError = std::current_exception();
        }
    });
}

void TaskGroup::wait() {
    state_->group.wait();
    std::exception_ptr error;
    {
        std::scoped_lock lock(state_->mutex);
        error = std::exchange(state_->firstError, nullptr);
    }
    if (error)
        std::rethrow_exception(error);
}

int poolConcurrency() {
    return tbb::this_task_arena::max_concurrency();
}

namespace {

void runParallelFor(int begin, int end, const std::function<void(int)>& body) {
    if (begin >= end)
        return;
    const TaskContext context = TaskContext::current();
    std::mutex mutex;
    std::exception_ptr firstError;
    int firstFailed = end;
    tbb::parallel_for(begin, end, [&](int index) {
        TaskContext::Scope scope(context);
        try {
            body(index);
        } catch (...) {
            std::scoped_lock lock(mutex);
            if (index < firstFailed) {
                firstFailed = index;
                firstError = std::current_exception();
            }
        }
    });
    if (firstError)
        std::rethrow_exception(firstError);
}

} // namespace

void parallelFor(int begin, int end, const std::function<void(int)>& body) {
    runParallelFor(begin, end, body);
}

void parallelForIsolated(int begin, int end, const std::function<void(int)>& body) {
    tbb::this_task_arena::isolate([&] {
        runParallelFor(begin, end,
                       [&body](int index) { tbb::this_task_arena::isolate([&] { body(index); }); });
    });
}

std::jthread spawnThread(std::function<void(std::stop_token)> work) {
    return std::jthread(
        [context = TaskContext::current(), work = std::move(work)](std::stop_token own) {
            std::stop_source combined;
            std::optional<std::stop_callback<std::function<void()>>> fromParent;
            const std::stop_token parent = context.stopToken();
            if (parent.stop_possible())
                fromParent.emplace(parent, std::function<void()>([&] { combined.request_stop(); }));
            std::stop_callback fromOwn(own, [&] { combined.request_stop(); });
            TaskContext::Scope scope(context.withStopToken(combined.get_token()));
            try {
                work(combined.get_token());
            } catch (const Cancelled&) {
                // Stopping is not a failure.
            }
        });
}

} // namespace vx
