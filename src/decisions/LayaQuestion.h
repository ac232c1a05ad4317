#pragma once

// Questions for the question-answering model and its answers. The model answers
// three types of question: pick one of 2 to 32 labelled options (choice), rate on an
// ordered scale of 2 to 32 levels (score), or judge whether the instructions, read
// as a statement, hold (noul: the options "false" and "true").

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Json.h"

namespace vx {

// The most options or levels a question may offer the model.
inline constexpr int maximumLayaOptions = 32;

enum class LayaQuestionType { choice, score, noul };

template <> struct EnumTraits<LayaQuestionType> {
    static constexpr std::array<EnumEntry<LayaQuestionType>, 3> entries{{
        {LayaQuestionType::choice, "choice"},
        {LayaQuestionType::score, "score"},
        {LayaQuestionType::noul, "noul"},
    }};
};

// One option of a choice question: the label an answer's position stands for, and
// words that explain it.
struct LayaChoice {
    std::string label;
    std::optional<std::string> description;

    friend bool operator==(const LayaChoice&, const LayaChoice&) = default;
};

struct LayaQuestion {
    using Choice = LayaChoice;
    struct ChoiceKind {
        std::vector<Choice> choices;
        friend bool operator==(const ChoiceKind&, const ChoiceKind&) = default;
    };
    // The scale, lowest level first.
    struct ScoreKind {
        std::vector<std::string> levels;
        friend bool operator==(const ScoreKind&, const ScoreKind&) = default;
    };
    // Absent or empty descriptions read as the default wording.
    struct NoulKind {
        std::optional<std::string> falseDescription;
        std::optional<std::string> trueDescription;
        friend bool operator==(const NoulKind&, const NoulKind&) = default;
    };
    // The position of a case is the question-type index the model receives.
    using Kind = std::variant<ChoiceKind, ScoreKind, NoulKind>;

    std::string instructions; // for noul, the statement to judge
    Kind kind;

    // Nothing is checked on construction; `validate` checks before use.
    static LayaQuestion fromLabels(std::string instructions,
                                   const std::vector<std::string>& labels);
    static LayaQuestion fromChoices(std::string instructions, std::vector<Choice> choices);
    static LayaQuestion fromLevels(std::string instructions, std::vector<std::string> levels);
    static LayaQuestion noul(std::string instructions, std::optional<std::string> falseDescription,
                             std::optional<std::string> trueDescription);
    // Each raw option is its label, then optionally its description; later strings are
    // ignored and an empty option has an empty label. "score" keeps only the labels;
    // "noul" keeps the descriptions of the first "false" and "true" options. Throws
    // LayaError::UnknownQuestionType for any other name (compared exactly). The
    // result is not validated.
    static LayaQuestion fromTypeName(std::string_view typeName, std::string instructions,
                                     const std::vector<std::vector<std::string>>& rawOptions);

    LayaQuestionType type() const;
    // Throws the first LayaError found: empty instructions, then an option count
    // outside 2...32, then an empty label, then (choices only) a repeated label.
    void validate() const;
    // The label of each position of an answer.
    std::vector<std::string> answerLabels() const;

    friend bool operator==(const LayaQuestion&, const LayaQuestion&) = default;
};

LayaQuestionType questionType(const LayaQuestion::Kind& kind);
// The label, then ": " and the description when one is given (even an empty one).
std::string layaOptionText(std::string_view label, std::optional<std::string_view> description);

// The text the model reads for each option, in order.
std::vector<std::string> promptOptionTexts(const LayaQuestion::Kind& kind);
// Choice labels; score positions "0", "1", ...; noul "false", "true".
std::vector<std::string> answerLabels(const LayaQuestion::Kind& kind);

// The model's answer to one question.
struct LayaAnswer {
    LayaQuestion question;
    std::vector<float> probabilities;    // calibrated, one per answer label, sum 1
    std::vector<float> rawProbabilities; // the model's own, uncalibrated
    std::vector<float> logits;
    float confidence = 0; // 0...1
    float actionProbability = 0;
    int tokenCount = 0;   // pad tokens not counted
    int bucketLength = 0; // sequence length of the bucket that answered
    bool stateWasTruncated = false;

    // The first of the highest probabilities; 0 with fewer than two.
    int bestIndex() const;
    // The answer label at `bestIndex`; empty if the answer has no label there.
    std::string bestLabel() const;
    // Score questions: the sum of position times probability. Nothing otherwise.
    std::optional<float> expectedLevel() const;
    // Noul questions with two probabilities: the second. Nothing otherwise.
    std::optional<float> trueProbability() const;

    friend bool operator==(const LayaAnswer&, const LayaAnswer&) = default;
};

} // namespace vx
