#pragma once

// A question-answering runtime: scores the options of a multiple-choice question
// against a context text. The on-device model implements it, and so does the
// keyword runtime, which needs no model.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/LayaQuestion.h"

namespace vx {

class LayaRuntime {
public:
    virtual ~LayaRuntime() = default;

    // The most options the runtime scores in one call.
    virtual int maximumOptions() const = 0;
    // One probability per option text, in option order. May block and may throw.
    virtual std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                             const std::vector<std::string>& options,
                                             std::stop_token stop = {}) = 0;
    // One probability per choice. Unless a runtime knows better, each choice is
    // scored as the option text "label: description" (just the label when it has no
    // description; a present but empty description keeps the ": ").
    virtual std::vector<double> scoreChoices(std::string_view state, std::string_view instructions,
                                             const std::vector<LayaChoice>& choices,
                                             std::stop_token stop = {});
};

} // namespace vx
