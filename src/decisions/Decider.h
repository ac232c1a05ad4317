#pragma once

#include <optional>
#include <stop_token>

#include "decisions/DecisionAnswer.h"
#include "decisions/DecisionQuestion.h"

namespace vx {

// Something that may answer a decision question: keyword rules, a question-answering
// runtime, the user.
class Decider {
public:
    virtual ~Decider() = default;

    virtual DeciderKind kind() const = 0;
    // An answer, or nothing when the decider has no opinion. May throw (for example
    // a DecisionError, or whatever the runtime behind it raises); the cascade treats
    // a throw like silence. May block; `stop` asks it to give up early.
    virtual std::optional<DecisionAnswer> decide(const DecisionQuestion& question,
                                                 std::stop_token stop = {}) const = 0;
};

} // namespace vx
