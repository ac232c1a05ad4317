/*
 * Keeps each thread's current bindings and stop token in two thread-local variables. A TaskContext
 * is a copy of both, taken on one thread and installed on another by a Scope. Guards save the old
 * values and put them back when they end, so they must end in reverse order on the thread that
 * made them.
 */
#include "platform/concurrency/TaskLocal.h"

#include "platform/base/Error.h"

namespace vx {

namespace {

thread_local std::shared_ptr<const detail::Binding> tlsBindings;
thread_local std::stop_token tlsStopToken;

} // namespace

namespace detail {

const std::shared_ptr<const Binding>& currentBindings() {
    return tlsBindings;
}
void setCurrentBindings(std::shared_ptr<const Binding> bindings) {
    tlsBindings = std::move(bindings);
}

} // namespace detail

TaskContext TaskContext::current() {
    TaskContext context;
    context.bindings_ = tlsBindings;
    context.stopToken_ = tlsStopToken;
    return context;
}

std::stop_token TaskContext::currentStopToken() {
    return tlsStopToken;
}

TaskContext TaskContext::withStopToken(std::stop_token token) const {
    TaskContext copy = *this;
    copy.stopToken_ = std::move(token);
    return copy;
}

TaskContext::Scope::Scope(const TaskContext& context)
    : savedBindings_(tlsBindings)
    , savedStopToken_(tlsStopToken) {
    tlsBindings = context.bindings_;
    tlsStopToken = context.stopToken_;
}

TaskContext::Scope::~Scope() {
    tlsBindings = std::move(savedBindings_);
    tlsStopToken = std::move(savedStopToken_);
}

// Replaces only the token; the bindings stay as they are.
StopTokenScope::StopTokenScope(std::stop_token token)
    : saved_(tlsStopToken) {
    tlsStopToken = std::move(token);
}

StopTokenScope::~StopTokenScope() {
    tlsStopToken = std::move(saved_);
}

void throwIfCancelled(const std::stop_token& token) {
    if (token.stop_requested())
        throw Cancelled();
}

// A thread with no token installed has an empty one, which never reports a stop, so this returns
// normally there.
void throwIfCancelled() {
    throwIfCancelled(tlsStopToken);
}

} // namespace vx
