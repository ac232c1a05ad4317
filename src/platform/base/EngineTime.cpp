/*
 * Keeps process-wide running totals per engine. A Timed object reads the wall clock and its
 * thread's processor clock when made, and its destructor adds the differences, one call and the
 * pixels to that engine's counters, which total reads back.
 */
#include "platform/base/EngineTime.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <ctime>

namespace vx::EngineTime {

namespace {

struct Counters {
    std::atomic<std::int64_t> nanoseconds{0};
    std::atomic<std::int64_t> processorNanoseconds{0};
    std::atomic<std::int64_t> calls{0};
    std::atomic<std::int64_t> pixels{0};
};

Counters& counters(Engine engine) {
    // Indexed by the enumerator's value, so the size must grow with Engine.
    static std::array<Counters, 3> all;
    return all[static_cast<std::size_t>(engine)];
}

std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

Timed::Timed(Engine engine, std::int64_t pixels)
    : engine_(engine)
    , pixels_(pixels)
    , start_(std::chrono::steady_clock::now())
    , processorStart_(threadProcessorTime()) {}

// Must run on the thread that made the object, because the processor clock is per thread.
Timed::~Timed() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start_);
    Counters& counted = counters(engine_);
    counted.nanoseconds.fetch_add(elapsed.count(), std::memory_order_relaxed);
    counted.processorNanoseconds.fetch_add((threadProcessorTime() - processorStart_).count(),
                                           std::memory_order_relaxed);
    counted.calls.fetch_add(1, std::memory_order_relaxed);
    counted.pixels.fetch_add(pixels_, std::memory_order_relaxed);
}

// Each counter is loaded separately, so a total taken while a call is ending may include its time
// but not yet its count.
Total total(Engine engine) {
    const Counters& counted = counters(engine);
    return {std::chrono::nanoseconds(counted.nanoseconds.load(std::memory_order_relaxed)),
            std::chrono::nanoseconds(counted.processorNanoseconds.load(std::memory_order_relaxed)),
            counted.calls.load(std::memory_order_relaxed),
            counted.pixels.load(std::memory_order_relaxed)};
}

} // namespace vx::EngineTime
