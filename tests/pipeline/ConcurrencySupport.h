#pragma once

// Helpers for tests that run readings on threads of their own and steer them
// through gates, without timing assumptions: a test waits for an observable
// state, never for a fixed time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/concurrency/Tasks.h"

namespace vx::testing {

// What other threads report, counted, for a test to wait on: it wakes at each
// report, and a generous guard fails the test should the count never come.
class Signal {
public:
    void notify() {
        {
            std::scoped_lock guard(lock_);
            ++count_;
        }
        changed_.notify_all();
    }
    // Waits until the reports number at least `count` in all.
    bool reached(int count) {
        std::unique_lock guard(lock_);
        if (changed_.wait_for(guard, std::chrono::seconds(60), [&] { return count_ >= count; }))
            return true;
        ADD_FAILURE() << count_ << " of " << count << " reports came";
        return false;
    }
    // Waits until the condition holds, looking again at each report: for a
    // state that the reporting threads change before they report. A state
    // reached with no report after it fails the test once the guard ends.
    bool holds(const std::function<bool()>& condition) {
        const auto guardEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::unique_lock guard(lock_);
        while (!condition()) {
            if (changed_.wait_until(guard, guardEnd) == std::cv_status::timeout) {
                ADD_FAILURE() << "no report of " << count_ << " found the condition holding";
                return false;
            }
        }
        return true;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

// A share of `object` that reports to `released` when its last copy goes,
// after letting go of the object itself.
template <typename T>
std::shared_ptr<T> watchedShare(std::shared_ptr<T> object, std::shared_ptr<Signal> released) {
    T* const shared = object.get();
    return std::shared_ptr<T>(
        shared, [object = std::move(object), released = std::move(released)](T*) mutable {
            object.reset();
            released->notify();
        });
}

// A gate that work waits at until the test opens it.
class Gate {
public:
    void open() { opened_.set_value(); }
    void pass() const { future_.wait(); }

private:
    std::promise<void> opened_;
    std::shared_future<void> future_ = opened_.get_future().share();
};

// One reading running on its own thread; its result or error is kept for the test.
template <typename T> class Reading {
public:
    explicit Reading(std::function<T(std::stop_token)> work)
        : thread_(spawnThread([this, work = std::move(work)](std::stop_token stop) {
            try {
                result_.set_value(work(stop));
            } catch (...) {
                result_.set_exception(std::current_exception());
            }
        })) {}

    void cancel() { thread_.request_stop(); }
    // The reading's result; rethrows what it threw.
    T get() { return future_.get(); }
    bool finished() const {
        return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

private:
    std::promise<T> result_;
    std::future<T> future_ = result_.get_future();
    std::jthread thread_;
};

} // namespace vx::testing
