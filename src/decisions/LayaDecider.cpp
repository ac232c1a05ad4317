/*
 * Adapts a runtime that scores plain texts to the decider interface. The question's options become
 * texts in their own order, the runtime returns one number per text, and the position in that list
 * ties each number back to its option id. Errors leave as exceptions, while a null runtime gives
 * an empty result.
 */
#include "decisions/LayaDecider.h"

#include <algorithm>

#include "decisions/DecisionError.h"

namespace vx {

LayaDecider::LayaDecider(std::shared_ptr<LayaRuntime> runtime)
    : runtime_(std::move(runtime)) {}

std::optional<DecisionAnswer> LayaDecider::decide(const DecisionQuestion& question,
                                                  std::stop_token stop) const {
    if (runtime_ == nullptr)
        return std::nullopt;
    const int limit = std::min(runtime_->maximumOptions(), optionLimit);
    const std::size_t count = question.options.size();
    // A negative limit is raised to 0 before the cast, since it would otherwise turn into a huge
    // unsigned number and let every question through. With a runtime maximum of 32 the limit is
    // 12, so 13 options throw.
    if (count > static_cast<std::size_t>(std::max(limit, 0)))
        throw DecisionError(DecisionError::TooManyOptions{static_cast<int>(count), limit});

    std::vector<std::string> texts;
    texts.reserve(count);
    for (const auto& option : question.options) {
        // An option without words is sent as its bare id, not as "id: ".
        std::optional<std::string_view> description;
        if (!option.description.empty())
            description = option.description;
        texts.push_back(layaOptionText(option.id, description));
    }
    const std::vector<double> probabilities =
        runtime_->scoreOptions(question.state, question.instructions, texts, std::move(stop));
    // The loop below indexes both lists by the same position, so their sizes must agree first.
    if (probabilities.size() != count)
        throw DecisionError(DecisionError::InvalidAnswer{"expected " + std::to_string(count) +
                                                         " scores, got " +
                                                         std::to_string(probabilities.size())});

    std::vector<ScoredOption> scores;
    scores.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        scores.push_back({question.options[i].id, probabilities[i]});
    return DecisionAnswer(question.id, std::move(scores), DeciderKind::laya);
}

} // namespace vx
