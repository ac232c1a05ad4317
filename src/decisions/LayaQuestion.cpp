/*
 * Builds the three kinds of model question, checks them, words their options for the prompt and
 * reads answers back. The factories only store what they get, so validate has to run before a
 * question is used. Prompt texts, answer labels and probabilities are matched purely by position,
 * which means the functions producing them must keep the same order for each kind.
 */
#include "decisions/LayaQuestion.h"

#include <map>
#include <unordered_set>

#include "decisions/LayaError.h"

namespace vx {

namespace {

// Merges several lambdas into one visitor with an overload per case. The visitors here have no
// catch-all, so a new question kind fails to compile until each of them handles it.
template <class... Cases> struct Overloaded : Cases... { using Cases::operator()...; };
// Lets the braces at the call deduce the lambda types, which cannot be written out.
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

void checkOptionCount(std::size_t count) {
    if (count < 2 || count > static_cast<std::size_t>(maximumLayaOptions))
        throw LayaError(LayaError::InvalidOptionCount{static_cast<int>(count)});
}

// The description unless it is absent or empty.
std::optional<std::string_view> nonEmpty(const std::optional<std::string>& description) {
    // Absent and empty are treated alike, so the prompt never shows a label followed by a bare
    // colon. The returned view points into the argument and must not outlive it.
    if (!description || description->empty())
        return std::nullopt;
    return *description;
}

} // namespace

LayaQuestion LayaQuestion::fromLabels(std::string instructions,
                                      const std::vector<std::string>& labels) {
    std::vector<Choice> choices;
    choices.reserve(labels.size());
    for (const auto& label : labels)
        choices.push_back({label, std::nullopt});
    return fromChoices(std::move(instructions), std::move(choices));
}

LayaQuestion LayaQuestion::fromChoices(std::string instructions, std::vector<Choice> choices) {
    return {std::move(instructions), ChoiceKind{std::move(choices)}};
}

LayaQuestion LayaQuestion::fromLevels(std::string instructions, std::vector<std::string> levels) {
    return {std::move(instructions), ScoreKind{std::move(levels)}};
}

LayaQuestion LayaQuestion::noul(std::string instructions,
                                std::optional<std::string> falseDescription,
                                std::optional<std::string> trueDescription) {
    return {std::move(instructions),
            NoulKind{std::move(falseDescription), std::move(trueDescription)}};
}

LayaQuestion LayaQuestion::fromTypeName(std::string_view typeName, std::string instructions,
                                        const std::vector<std::vector<std::string>>& rawOptions) {
    std::vector<Choice> pairs;
    pairs.reserve(rawOptions.size());
    for (const auto& raw : rawOptions) {
        Choice pair;
        // An empty raw option still adds a pair, so positions keep matching rawOptions and
        // validate can report the right one for choices and levels.
        if (!raw.empty())
            pair.label = raw[0];
        if (raw.size() >= 2)
            pair.description = raw[1];
        pairs.push_back(std::move(pair));
    }
    const auto type = fromRaw<LayaQuestionType>(typeName);
    if (!type)
        throw LayaError(LayaError::UnknownQuestionType{std::string(typeName)});
    // The levels are identified by their order alone, so the descriptions are dropped here.
    if (*type == LayaQuestionType::score) {
        std::vector<std::string> levels;
        levels.reserve(pairs.size());
        for (auto& pair : pairs)
            levels.push_back(std::move(pair.label));
        return fromLevels(std::move(instructions), std::move(levels));
    }
    if (*type == LayaQuestionType::noul) {
        std::map<std::string, std::optional<std::string>> firstByLabel;
        // try_emplace leaves an existing entry alone, so the first option with a label wins:
        // "true" given with "yes" and later with "no" keeps "yes". Labels other than "false" and
        // "true" are collected but never looked up.
        for (const auto& pair : pairs)
            firstByLabel.try_emplace(pair.label, pair.description);
        const auto descriptionOf = [&](const std::string& label) -> std::optional<std::string> {
            const auto found = firstByLabel.find(label);
            return found == firstByLabel.end() ? std::nullopt : found->second;
        };
        return noul(std::move(instructions), descriptionOf("false"), descriptionOf("true"));
    }
    return fromChoices(std::move(instructions), std::move(pairs));
}

LayaQuestionType questionType(const LayaQuestion::Kind& kind) {
    return std::visit(Overloaded{
                          [](const LayaQuestion::ChoiceKind&) { return LayaQuestionType::choice; },
                          [](const LayaQuestion::ScoreKind&) { return LayaQuestionType::score; },
                          [](const LayaQuestion::NoulKind&) { return LayaQuestionType::noul; },
                      },
                      kind);
}

LayaQuestionType LayaQuestion::type() const {
    return questionType(kind);
}

// A noul question has only its instructions checked, as its two options are fixed and missing
// descriptions have default wording.
void LayaQuestion::validate() const {
    if (instructions.empty())
        throw LayaError(LayaError::EmptyInstructions{});
    if (const auto* choice = std::get_if<ChoiceKind>(&kind)) {
        checkOptionCount(choice->choices.size());
        // The views point at the labels inside this question, which stays unchanged during the
        // loop.
        std::unordered_set<std::string_view> seen;
        // Both label checks run option by option, so the earliest offending position decides the
        // error: "a", "", "a" reports the empty option at 1, while "a", "a", "" reports the
        // duplicate.
        for (std::size_t i = 0; i < choice->choices.size(); ++i) {
            const std::string& label = choice->choices[i].label;
            if (label.empty())
                throw LayaError(LayaError::EmptyOption{static_cast<int>(i)});
            if (!seen.insert(label).second)
                throw LayaError(LayaError::DuplicateOption{label});
        }
    } else if (const auto* score = std::get_if<ScoreKind>(&kind)) {
        checkOptionCount(score->levels.size());
        // Levels may repeat, because an answer names a level by its position and not by its text.
        for (std::size_t i = 0; i < score->levels.size(); ++i) {
            if (score->levels[i].empty())
                throw LayaError(LayaError::EmptyOption{static_cast<int>(i)});
        }
    }
}

std::vector<std::string> LayaQuestion::answerLabels() const {
    // The qualifier is needed because the member's own name hides the free function.
    return vx::answerLabels(kind);
}

std::string layaOptionText(std::string_view label, std::optional<std::string_view> description) {
    std::string text(label);
    if (description) {
        text += ": ";
        text += *description;
    }
    return text;
}

std::vector<std::string> promptOptionTexts(const LayaQuestion::Kind& kind) {
    return std::visit(
        Overloaded{
            [](const LayaQuestion::ChoiceKind& choice) {
                std::vector<std::string> texts;
                for (const auto& option : choice.choices)
                    texts.push_back(layaOptionText(option.label, nonEmpty(option.description)));
                return texts;
            },
            [](const LayaQuestion::ScoreKind& score) {
                std::vector<std::string> texts;
                // Levels are numbered from 0 to agree with answerLabels: "poor" and "good" read
                // "level 0: poor" and "level 1: good", and their answers are labelled "0" and "1".
                for (std::size_t i = 0; i < score.levels.size(); ++i)
                    texts.push_back("level " + std::to_string(i) + ": " + score.levels[i]);
                return texts;
            },
            [](const LayaQuestion::NoulKind& noul) {
                // False comes first and true second, the order that answerLabels repeats and
                // trueProbability relies on when it takes position 1.
                return std::vector<std::string>{
                    "false: " + std::string(nonEmpty(noul.falseDescription)
                                                .value_or("no, the statement does not hold")),
                    "true: " +
                        std::string(
                            nonEmpty(noul.trueDescription).value_or("yes, the statement holds")),
                };
            },
        },
        kind);
}

std::vector<std::string> answerLabels(const LayaQuestion::Kind& kind) {
    return std::visit(Overloaded{
                          [](const LayaQuestion::ChoiceKind& choice) {
                              std::vector<std::string> labels;
                              for (const auto& option : choice.choices)
                                  labels.push_back(option.label);
                              return labels;
                          },
                          [](const LayaQuestion::ScoreKind& score) {
                              std::vector<std::string> labels;
                              for (std::size_t i = 0; i < score.levels.size(); ++i)
                                  labels.push_back(std::to_string(i));
                              return labels;
                          },
                          [](const LayaQuestion::NoulKind&) {
                              return std::vector<std::string>{"false", "true"};
                          },
                      },
                      kind);
}

int LayaAnswer::bestIndex() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < probabilities.size(); ++i) {
        // The strict comparison keeps the earlier position on a tie: 0.2, 0.4, 0.4 gives 1.
        if (probabilities[i] > probabilities[best])
            best = i;
    }
    return static_cast<int>(best);
}

std::string LayaAnswer::bestLabel() const {
    const auto labels = question.answerLabels();
    const auto index = static_cast<std::size_t>(bestIndex());
    // bestIndex returns 0 even without probabilities, and a question may have no labels, so the
    // index is checked before use.
    return index < labels.size() ? labels[index] : std::string();
}

std::optional<float> LayaAnswer::expectedLevel() const {
    if (question.type() != LayaQuestionType::score)
        return std::nullopt;
    // Weights each position by its probability, which can fall between levels: 0.1, 0.3, 0.6 gives
    // 0 + 0.3 + 1.2 = 1.5. A score question without probabilities yields 0, not an absent value.
    float level = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i)
        level += static_cast<float>(i) * probabilities[i];
    return level;
}

std::optional<float> LayaAnswer::trueProbability() const {
    // The size check also protects the read of position 1 below.
    if (question.type() != LayaQuestionType::noul || probabilities.size() != 2)
        return std::nullopt;
    return probabilities[1];
}

} // namespace vx
