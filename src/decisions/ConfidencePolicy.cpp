/*
 * Supplies the stock thresholds and tests an answer against the entry for its decider kind, first
 * on probability, then on lead.
 */
#include "decisions/ConfidencePolicy.h"

namespace vx {

const ConfidencePolicy& defaultConfidencePolicy() {
    static const ConfidencePolicy policy{{
        {DeciderKind::rules, {0.99, 0.0}},
        {DeciderKind::laya, {0.8, 0.15}},
    }};
    return policy;
}

bool isConfident(const ConfidencePolicy& policy, const DecisionAnswer& answer) {
    const auto threshold = policy.thresholds.find(answer.decidedBy);
    if (threshold == policy.thresholds.end() || answer.scores.empty())
        return false;
    const double best = answer.scores[0].probability;
    // The negated comparison also rejects NaN, which a plain `<` would let through.
    if (!(best >= threshold->second.minProbability))
        return false;
    // A lone score leads by its whole probability.
    const double lead = answer.scores.size() >= 2 ? best - answer.scores[1].probability : best;
    return lead >= threshold->second.minMargin;
}

} // namespace vx
