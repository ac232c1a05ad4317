#pragma once

// The error a decider raises. The cascade absorbs every one of them: a decider
// that fails only moves the question on to the next decider.

#include <string>
#include <variant>

#include "platform/base/Error.h"

namespace vx {

class DecisionError : public Error {
public:
    // The decider cannot run at all.
    struct Unavailable {
        std::string message;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    // The question has more options than the decider can score.
    struct TooManyOptions {
        int count = 0;
        int limit = 0;
        friend bool operator==(const TooManyOptions&, const TooManyOptions&) = default;
    };
    // A runtime's result does not fit the question.
    struct InvalidAnswer {
        std::string message;
        friend bool operator==(const InvalidAnswer&, const InvalidAnswer&) = default;
    };
    using Reason = std::variant<Unavailable, TooManyOptions, InvalidAnswer>;

    explicit DecisionError(Reason reason);

    const Reason& reason() const { return reason_; }

    // Equal when the same case carries equal payloads; the text takes no part.
    friend bool operator==(const DecisionError& a, const DecisionError& b) {
        return a.reason_ == b.reason_;
    }

private:
    Reason reason_;
};

} // namespace vx
