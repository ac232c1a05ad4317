#pragma once

// How sure a decider must be before its answer settles a question.

#include <unordered_map>

#include "decisions/DecisionAnswer.h"

namespace vx {

struct ConfidencePolicy {
    struct Threshold {
        double minProbability = 0; // the best option needs at least this
        double minMargin = 0;      // and at least this lead over the runner-up

        friend bool operator==(const Threshold&, const Threshold&) = default;
    };

    // A kind without an entry is never confident.
    std::unordered_map<DeciderKind, Threshold> thresholds;

    friend bool operator==(const ConfidencePolicy&, const ConfidencePolicy&) = default;
};

// Rules must be certain (0.99, no margin); the model needs 0.8 and a lead of 0.15;
// the user has no entry. Built once, read-only afterwards.
const ConfidencePolicy& defaultConfidencePolicy();

// Judges the answer by its own `decidedBy`, reading the first two scores as stored.
// Limits are inclusive; a NaN probability or lead fails.
bool isConfident(const ConfidencePolicy& policy, const DecisionAnswer& answer);

} // namespace vx
