#pragma once

// A caller suspended until another party hands it a value. It is resumed exactly
// once; the waiting side can also wake early when its stop token is set and then
// decide, under its owner's lock, whether it was still waiting.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace vx {

template <typename T> class Waiter {
public:
    // Hands the value over; false (and the value dropped) when resumed before.
    bool resume(T value) {
        {
            std::scoped_lock lock(mutex_);
            if (value_)
                return false;
            value_.emplace(std::move(value));
        }
        resumed_.notify_all();
        return true;
    }

    // The value, or nothing when `stop` was set before the value came.
    std::optional<T> waitUnlessStopped(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, stop, [this] { return value_.has_value(); });
        if (!value_)
            return std::nullopt;
        return std::move(*value_);
    }

    // The value; only for a waiter that someone is certain to resume.
    T wait() {
        std::unique_lock lock(mutex_);
        resumed_.wait(lock, [this] { return value_.has_value(); });
        return std::move(*value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any resumed_;
    std::optional<T> value_;
};

} // namespace vx
