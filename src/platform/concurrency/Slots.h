#pragma once

// One result slot per iteration of a parallel loop: iteration i stores into
// slot i and nothing else, and the slots are read only after the loop has
// returned, so no lock is needed. Reading a slot that was never filled is a
// programming error, which throws
// std::bad_optional_access.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

template <typename T> class Slots {
public:
    explicit Slots(int count)
        : values_(static_cast<std::size_t>(count)) {}

    int count() const { return static_cast<int>(values_.size()); }

    void store(T value, int index) {
        values_.at(static_cast<std::size_t>(index)) = std::move(value);
    }

    const T& value(int index) const { return values_.at(static_cast<std::size_t>(index)).value(); }

    T take(int index) { return std::move(values_.at(static_cast<std::size_t>(index)).value()); }

private:
    std::vector<std::optional<T>> values_;
};

} // namespace vx
