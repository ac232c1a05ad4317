/*
 * Puts a question to the deciders in their listed order and stops at the first whose cleaned
 * answer satisfies the policy. Raw answers pass through normalizedAnswer before isConfident sees
 * them, so the thresholds apply to shares of a whole, not to a decider's own scale. Cleaned
 * answers that fall short are gathered in the order asked and returned with the question if none
 * settles it.
 */
#include "decisions/DecisionCascade.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace vx {

std::optional<DecisionAnswer> CascadeOutcome::answer() const {
    if (const auto* decided = std::get_if<Decided>(&value))
        return decided->answer;
    return std::nullopt;
}

std::optional<DecisionAnswer> normalizedAnswer(const DecisionAnswer& answer,
                                               const DecisionQuestion& question) {
    if (answer.questionID != question.id)
        return std::nullopt;
    std::unordered_set<std::string> optionIDs;
    for (const auto& option : question.options)
        optionIDs.insert(option.id);

    std::vector<ScoredOption> kept;
    std::unordered_set<std::string> keptIDs;
    double sum = 0;
    for (const auto& score : answer.scores) {
        if (!optionIDs.contains(score.optionID))
            continue;
        if (!std::isfinite(score.probability) || score.probability < 0)
            continue;
        // Recorded only after the value checks, so a NaN or negative score does not use up its
        // option and a later valid repeat still counts.
        if (!keptIDs.insert(score.optionID).second)
            continue;
        kept.push_back(score);
        sum += score.probability;
    }
    // Scores that are all zero have no proportions, and dividing by their sum would give NaN.
    if (kept.empty() || !(sum > 0))
        return std::nullopt;
    if (!std::isfinite(sum)) {
        // Huge finite probabilities overflow when added; scaling by the largest first
        // keeps their proportions instead of turning every share into 0.
        double largest = 0;
        for (const auto& score : kept)
            largest = std::max(largest, score.probability);
        sum = 0;
        for (auto& score : kept) {
            // Two scores of 1e308 become 1 each, the sum 2 and the shares 0.5.
            score.probability /= largest;
            sum += score.probability;
        }
    }
    // Dropped scores are not in the sum: 0.4 and 0.1 left beside a discarded 0.5 become 0.8 and
    // 0.2.
    for (auto& score : kept)
        score.probability /= sum;
    // The constructor sorts again, which isConfident depends on.
    return DecisionAnswer(answer.questionID, std::move(kept), answer.decidedBy);
}

CascadeOutcome runCascade(const DecisionCascade& cascade, const DecisionQuestion& question,
                          std::stop_token stop) {
    std::vector<DecisionAnswer> suggestions;
    for (const auto& decider : cascade.deciders) {
        if (decider == nullptr)
            continue;
        std::optional<DecisionAnswer> raw;
        try {
            raw = decider->decide(question, stop);
        } catch (...) {
            // Deciding never fails its caller, whatever a decider or its runtime raised.
            continue;
        }
        if (!raw)
            continue;
        auto cleaned = normalizedAnswer(*raw, question);
        if (!cleaned)
            continue;
        if (isConfident(cascade.policy, *cleaned))
            return {CascadeOutcome::Decided{std::move(*cleaned)}};
        suggestions.push_back(std::move(*cleaned));
    }
    return {CascadeOutcome::NeedsUser{question, std::move(suggestions)}};
}

} // namespace vx
