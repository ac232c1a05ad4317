#pragma once

// Task-local values: a scoped binding on the current thread that the
// work-starting helpers (TaskGroup, parallelFor, spawnThread) capture and
// re-install in every child, so a child sees its parent's bindings and the
// innermost binding wins.

#include <memory>
#include <stop_token>
#include <utility>

namespace vx {

namespace detail {

// One binding in an immutable chain; lookups walk from the innermost binding out.
struct Binding {
    const void* key = nullptr;
    std::shared_ptr<const void> value;
    std::shared_ptr<const Binding> outer;
};

} // namespace detail

// The bindings and stop token in force on this thread; what child work inherits.
class TaskContext {
public:
    static TaskContext current();
    static std::stop_token currentStopToken();

    std::stop_token stopToken() const { return stopToken_; }

    // Installs this context on the current thread until the returned guard ends.
    class Scope {
    public:
        explicit Scope(const TaskContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const detail::Binding> savedBindings_;
        std::stop_token savedStopToken_;
    };

    // A copy of this context whose stop token is `token`.
    TaskContext withStopToken(std::stop_token token) const;

private:
    friend class StopTokenScope;
    template <typename T> friend class TaskLocal;

    std::shared_ptr<const detail::Binding> bindings_;
    std::stop_token stopToken_;
};

// Makes `token` the current stop token of this thread for the guard's lifetime.
class StopTokenScope {
public:
    explicit StopTokenScope(std::stop_token token);
    ~StopTokenScope();
    StopTokenScope(const StopTokenScope&) = delete;
    StopTokenScope& operator=(const StopTokenScope&) = delete;

private:
    std::stop_token saved_;
};

// Throws vx::Cancelled when the token (by default the current one) is set.
void throwIfCancelled(const std::stop_token& token);
void throwIfCancelled();

namespace detail {
const std::shared_ptr<const Binding>& currentBindings();
void setCurrentBindings(std::shared_ptr<const Binding> bindings);
} // namespace detail

// A value with a default that work can bind for a scope. Declare one as a
// function-local or namespace-scope static; its address is its identity.
template <typename T> class TaskLocal {
public:
    explicit TaskLocal(T defaultValue = T{})
        : default_(std::move(defaultValue)) {}
    TaskLocal(const TaskLocal&) = delete;
    TaskLocal& operator=(const TaskLocal&) = delete;

    // The innermost bound value on this thread, or the default.
    const T& get() const {
        for (const detail::Binding* binding = detail::currentBindings().get(); binding;
             binding = binding->outer.get()) {
            if (binding->key == this)
                return *static_cast<const T*>(binding->value.get());
        }
        return default_;
    }

    class [[nodiscard]] Binding {
    public:
        Binding(const TaskLocal& local, T value)
            : saved_(detail::currentBindings()) {
            auto node = std::make_shared<detail::Binding>();
            node->key = &local;
            node->value = std::make_shared<const T>(std::move(value));
            node->outer = saved_;
            detail::setCurrentBindings(std::move(node));
        }
        ~Binding() { detail::setCurrentBindings(std::move(saved_)); }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::shared_ptr<const detail::Binding> saved_;
    };

    // Binds `value` until the guard ends (also when the scope is left by a throw).
    Binding bind(T value) const { return Binding(*this, std::move(value)); }

    // Runs `work` with `value` bound and returns what it returns.
    template <typename Work> decltype(auto) withValue(T value, Work&& work) const {
        Binding binding(*this, std::move(value));
        return std::forward<Work>(work)();
    }

private:
    T default_;
};

} // namespace vx
