#pragma once

// One decider's answer to a decision question: a probability per option, best first.

#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"

namespace vx {

// Who produced an answer.
enum class DeciderKind { rules, laya, user };

template <> struct EnumTraits<DeciderKind> {
    static constexpr std::array<EnumEntry<DeciderKind>, 3> entries{{
        {DeciderKind::rules, "rules"},
        {DeciderKind::laya, "laya"},
        {DeciderKind::user, "user"},
    }};
};

struct ScoredOption {
    std::string optionID;
    double probability = 0;

    // Probabilities compare as numbers: 0 equals -0, NaN equals nothing.
    friend bool operator==(const ScoredOption&, const ScoredOption&) = default;
};

struct DecisionAnswer {
    std::string questionID;
    std::vector<ScoredOption> scores; // best first when built by the constructor
    DeciderKind decidedBy = DeciderKind::rules;

    DecisionAnswer() = default;
    // Sorts the scores by probability, highest first, keeping the given order among
    // equal probabilities; a NaN probability sorts after every number. Nothing is
    // dropped or rescaled here: foreign options, repeats and sums other than 1 are
    // the cascade's to clean. Decoding keeps the stored order.
    DecisionAnswer(std::string questionID, std::vector<ScoredOption> scores, DeciderKind decidedBy);

    // The first score as stored, or nothing without scores.
    std::optional<ScoredOption> best() const;
    std::optional<std::string> bestOptionID() const;
    // The first probability minus the second (the first alone for a single score,
    // 0 without scores), read as stored.
    double margin() const;

    friend bool operator==(const DecisionAnswer&, const DecisionAnswer&) = default;
};

void to_json(Json& json, const ScoredOption& score);
void from_json(const Json& json, ScoredOption& score);
void to_json(Json& json, const DecisionAnswer& answer);
void from_json(const Json& json, DecisionAnswer& answer);

} // namespace vx

template <> struct std::hash<vx::ScoredOption> {
    std::size_t operator()(const vx::ScoredOption& score) const noexcept {
        return vx::Hasher().add(score.optionID).add(score.probability).value();
    }
};

template <> struct std::hash<vx::DecisionAnswer> {
    std::size_t operator()(const vx::DecisionAnswer& answer) const noexcept {
        return vx::Hasher().add(answer.questionID).add(answer.scores).add(answer.decidedBy).value();
    }
};
