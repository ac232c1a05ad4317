/*
 * Turns choices into option texts, one per choice and in the same order, so the probabilities that
 * scoreOptions returns line up with the choices; exceptions from it pass through.
 */
#include "decisions/LayaRuntime.h"

namespace vx {

std::vector<double> LayaRuntime::scoreChoices(std::string_view state, std::string_view instructions,
                                              const std::vector<LayaChoice>& choices,
                                              std::stop_token stop) {
    std::vector<std::string> options;
    options.reserve(choices.size());
    for (const auto& choice : choices)
        options.push_back(layaOptionText(choice.label, choice.description));
    return scoreOptions(state, instructions, options, std::move(stop));
}

} // namespace vx
