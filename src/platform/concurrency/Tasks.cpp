#include "platform/concurrency/Tasks.h"
#include "platform/concurrency/ThreadRun.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/base/Error.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace vx {

namespace {

// Each thread allocates from a heap of its own, which the C library starts
// small and grows a page at a time; every page faults the first time it is
// touched. The threads that read pages touch a few megabytes each, thousands
// of faults in all, and under a hypervisor, where a fault is dear, they cost a
// tenth of a reading's CPU. So every thread's heap starts at least a huge page
// large (the library's top pad, which also keeps its threshold for mapping
// large blocks at its first value), and a thread about to read pages has the
// first huge page of its heap made one page at once (startHeapInHugePage).
constexpr std::size_t hugePage = std::size_t{2} << 20;

#ifdef MADV_COLLAPSE
constexpr int collapseAdvice = MADV_COLLAPSE;
#else
// Linux 6.1's advice to collapse a range into huge pages at once, which this C
// library's header does not name yet.
constexpr int collapseAdvice = 25;
#endif

// Before a thread of ours or of the pool starts.
void padThreadHeaps() {
    static const bool padded = [] {
        mallopt(M_TOP_PAD, static_cast<int>(hugePage));
        return true;
    }();
    static_cast<void>(padded);
}

} // namespace

struct TaskGroup::State {
    tbb::task_group group;
    std::mutex mutex;
    std::exception_ptr firstError;
};

TaskGroup::TaskGroup()
    : state_(std::make_unique<State>()) {
    padThreadHeaps();
}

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

void startHeapInHugePage() {
    thread_local bool started = false;
    if (started || gettid() == getpid())
        return;
    started = true;
    void* probe = std::malloc(1);
    if (!probe)
        return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    void* start = reinterpret_cast<void*>(address & ~(std::uintptr_t{hugePage} - 1));
    if (madvise(start, hugePage, MADV_HUGEPAGE) == 0)
        madvise(start, hugePage, collapseAdvice);
}

int poolConcurrency() {
    return tbb::this_task_arena::max_concurrency();
}

namespace {

void runParallelFor(int begin, int end, const std::function<void(int)>& body) {
    if (begin >= end)
        return;
    padThreadHeaps();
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

namespace {

// Runs the work under the caller's bindings with a stop token set by `own` or
// by the caller's token. vx::Cancelled ends it quietly.
void runStartedWork(const TaskContext& context, const std::function<void(std::stop_token)>& work,
                    const std::stop_token& own) {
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
}

} // namespace

std::jthread spawnThread(std::function<void(std::stop_token)> work) {
    padThreadHeaps();
    return std::jthread([context = TaskContext::current(), work = std::move(work)](
                            std::stop_token own) { runStartedWork(context, work, own); });
}

struct ThreadRun::State {
    std::stop_source stop;
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread::id runner;
};

namespace {

// One run handed to a kept thread.
struct KeptThreadJob {
    TaskContext context;
    std::function<void(std::stop_token)> work;
    std::shared_ptr<ThreadRun::State> state;
};

// The threads kept between runs. Never destroyed: idle threads may still wait
// on it while the process exits.
class KeptThreads {
public:
    static KeptThreads& shared() {
        static KeptThreads* const threads = new KeptThreads;
        return *threads;
    }

    void start(KeptThreadJob job) {
        {
            const std::scoped_lock lock(mutex_);
            if (!idle_.empty()) {
                Slot* slot = idle_.back();
                idle_.pop_back();
                slot->job = std::move(job);
                slot->wake.notify_one();
                return;
            }
        }
        std::thread([this, first = std::move(job)]() mutable { serve(std::move(first)); }).detach();
    }

private:
    struct Slot {
        std::condition_variable wake;
        std::optional<KeptThreadJob> job;
    };

    static constexpr auto idleWait = std::chrono::seconds(5);

    // Runs the job and lets go of what its work captured, as a thread does
    // before its join returns; hands back the run's state, still unfinished.
    static std::shared_ptr<ThreadRun::State> run(KeptThreadJob job) {
        {
            const std::scoped_lock lock(job.state->mutex);
            job.state->runner = std::this_thread::get_id();
        }
        runStartedWork(job.context, job.work, job.state->stop.get_token());
        auto state = std::move(job.state);
        job = {};
        return state;
    }

    static void finish(const std::shared_ptr<ThreadRun::State>& state) {
        {
            const std::scoped_lock lock(state->mutex);
            state->finished = true;
            state->runner = {};
        }
        state->ended.notify_all();
    }

    // The thread is idle again before its run counts as finished, so that
    // work started after a join finds it.
    void serve(KeptThreadJob job) {
        Slot slot;
        for (;;) {
            const auto state = run(std::move(job));
            {
                const std::scoped_lock lock(mutex_);
                idle_.push_back(&slot);
            }
            finish(state);
            std::unique_lock lock(mutex_);
            if (!slot.wake.wait_for(lock, idleWait, [&slot] { return slot.job.has_value(); })) {
                std::erase(idle_, &slot);
                return;
            }
            job = std::move(*slot.job);
            slot.job.reset();
        }
    }

    std::mutex mutex_;
    std::vector<Slot*> idle_;
};

} // namespace

ThreadRun startThreadRun(std::function<void(std::stop_token)> work) {
    padThreadHeaps();
    ThreadRun run;
    run.state_ = std::make_shared<ThreadRun::State>();
    KeptThreads::shared().start({TaskContext::current(), std::move(work), run.state_});
    return run;
}

void ThreadRun::requestStop() {
    if (state_)
        state_->stop.request_stop();
}

void ThreadRun::join() {
    if (!state_)
        return;
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->finished; });
}

bool ThreadRun::finished() const {
    if (!state_)
        return true;
    const std::scoped_lock lock(state_->mutex);
    return state_->finished;
}

bool ThreadRun::runsOnThisThread() const {
    if (!state_)
        return false;
    const std::scoped_lock lock(state_->mutex);
    return state_->runner == std::this_thread::get_id();
}

} // namespace vx
