#pragma once

// A question goes to deciders one after another; the first answer the policy accepts
// settles it, and a question nobody answers confidently goes back for the user.

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

#include "decisions/ConfidencePolicy.h"
#include "decisions/Decider.h"

namespace vx {

struct DecisionCascade {
    std::vector<std::shared_ptr<const Decider>> deciders; // asked in this order
    ConfidencePolicy policy;
};

struct CascadeOutcome {
    // The accepted answer, cleaned.
    struct Decided {
        DecisionAnswer answer;
        friend bool operator==(const Decided&, const Decided&) = default;
    };
    // Nobody was confident: the question as asked, and the cleaned answers of the
    // deciders that did answer, in decider order.
    struct NeedsUser {
        DecisionQuestion question;
        std::vector<DecisionAnswer> suggestions;
        friend bool operator==(const NeedsUser&, const NeedsUser&) = default;
    };

    std::variant<Decided, NeedsUser> value;

    // The decided answer; nothing for a question that needs the user.
    std::optional<DecisionAnswer> answer() const;

    friend bool operator==(const CascadeOutcome&, const CascadeOutcome&) = default;
};

// The answer cleaned against its question: nothing when it answers another question.
// Scores for foreign options, non-finite or negative probabilities and repeats of an
// option already kept are dropped (a dropped score does not block a later one of the
// same option); the rest is rescaled to sum 1 and sorted best first. Nothing when no
// score is left or the kept probabilities sum to zero.
std::optional<DecisionAnswer> normalizedAnswer(const DecisionAnswer& answer,
                                               const DecisionQuestion& question);

// Asks each decider in turn and never fails: a decider that throws, has no opinion
// or gives an unusable answer is skipped without trace. The stop token is handed to
// the deciders; the cascade itself does not test it.
CascadeOutcome runCascade(const DecisionCascade& cascade, const DecisionQuestion& question,
                          std::stop_token stop = {});

} // namespace vx
