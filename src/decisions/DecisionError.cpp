/*
 * Turns the reason a decider failed into the error's message text and keeps the reason itself for
 * callers that need the details.
 */
#include "decisions/DecisionError.h"

namespace vx {

namespace {

std::string describe(const DecisionError::Reason& reason) {
    if (const auto* tooMany = std::get_if<DecisionError::TooManyOptions>(&reason))
        return "The question has " + std::to_string(tooMany->count) +
               " options; the decider accepts at most " + std::to_string(tooMany->limit) + ".";
    if (const auto* unavailable = std::get_if<DecisionError::Unavailable>(&reason))
        return unavailable->message;
    return std::get<DecisionError::InvalidAnswer>(reason).message;
}

} // namespace

// The base class is initialised before reason_, so describe reads the reason before it is moved
// from.
DecisionError::DecisionError(Reason reason)
    : Error(describe(reason))
    , reason_(std::move(reason)) {}

} // namespace vx
