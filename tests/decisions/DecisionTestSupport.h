#pragma once

// Printers and stand-in deciders and runtimes shared by the decision tests.

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Json.h"
#include "decisions/DecisionAnswer.h"
#include "decisions/DecisionCascade.h"
#include "decisions/DecisionQuestion.h"
#include "decisions/LayaRuntime.h"

namespace vx {

// A NaN to feed where a number is expected.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Failures print values as JSON; a non-finite probability prints as null.
inline std::string describeForTest(const Json& json) {
    return json.dump();
}
inline void PrintTo(const DecisionQuestion& question, std::ostream* out) {
    *out << describeForTest(Json(question));
}
inline void PrintTo(const DecisionAnswer& answer, std::ostream* out) {
    *out << describeForTest(Json(answer));
}
inline void PrintTo(const CascadeOutcome& outcome, std::ostream* out) {
    if (const auto* decided = std::get_if<CascadeOutcome::Decided>(&outcome.value)) {
        *out << "decided " << describeForTest(Json(decided->answer));
        return;
    }
    const auto& needsUser = std::get<CascadeOutcome::NeedsUser>(outcome.value);
    *out << "needsUser " << needsUser.question.id << " suggestions "
         << describeForTest(Json(needsUser.suggestions));
}

// A decider that replays a fixed behaviour and counts its calls.
class ScriptedDecider : public Decider {
public:
    using Script = std::function<std::optional<DecisionAnswer>(const DecisionQuestion&)>;

    ScriptedDecider(DeciderKind kind, Script script)
        : kind_(kind)
        , script_(std::move(script)) {}

    DeciderKind kind() const override { return kind_; }
    std::optional<DecisionAnswer> decide(const DecisionQuestion& question,
                                         std::stop_token) const override {
        ++calls;
        return script_(question);
    }

    mutable int calls = 0;

private:
    DeciderKind kind_;
    Script script_;
};

// A runtime that returns fixed scores and remembers what it was asked.
class RecordingRuntime : public LayaRuntime {
public:
    RecordingRuntime(int maximumOptions, std::function<std::vector<double>(std::size_t)> scores)
        : maximumOptions_(maximumOptions)
        , scores_(std::move(scores)) {}

    int maximumOptions() const override { return maximumOptions_; }
    std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                     const std::vector<std::string>& options,
                                     std::stop_token) override {
        ++calls;
        lastState = std::string(state);
        lastInstructions = std::string(instructions);
        lastOptions = options;
        return scores_(options.size());
    }

    int calls = 0;
    std::string lastState;
    std::string lastInstructions;
    std::vector<std::string> lastOptions;

private:
    int maximumOptions_;
    std::function<std::vector<double>(std::size_t)> scores_;
};

} // namespace vx
