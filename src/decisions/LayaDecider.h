#pragma once

// Puts a decision question to a question-answering runtime. Without a runtime it
// has no opinion, which is how the application runs when no model is available.

#include <memory>

#include "decisions/Decider.h"
#include "decisions/LayaRuntime.h"

namespace vx {

class LayaDecider : public Decider {
public:
    // The most options put to a runtime in one question, whatever the runtime allows.
    static constexpr int optionLimit = 12;

    explicit LayaDecider(std::shared_ptr<LayaRuntime> runtime = nullptr);

    DeciderKind kind() const override { return DeciderKind::laya; }
    // Sends each option as "id: description" (the id alone for an empty description)
    // and pairs the scores with the ids, best first, neither scaled nor filtered.
    // Throws DecisionError::TooManyOptions before calling the runtime when the
    // question has more options than min(runtime's maximum, 12), and
    // DecisionError::InvalidAnswer when the runtime returns another number of scores;
    // passes on what the runtime throws.
    std::optional<DecisionAnswer> decide(const DecisionQuestion& question,
                                         std::stop_token stop = {}) const override;

    const std::shared_ptr<LayaRuntime>& runtime() const { return runtime_; }

private:
    std::shared_ptr<LayaRuntime> runtime_;
};

} // namespace vx
