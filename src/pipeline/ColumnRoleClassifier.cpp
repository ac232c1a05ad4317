/*
 * Asks a model runtime to score label options for table columns and turns the scores into role
 * guesses. One path puts the same option list to every column, then picks the labels for the whole
 * table together within what each column allows. The other offers each column only the labels of
 * its kind and returns the scores by label for a role cascade, whose result is later turned into
 * guesses here. Both rely on a label's numeric value being its place in a score row.
 */
#include "pipeline/ColumnRoleClassifier.h"

#include <algorithm>
#include <chrono>

#include "columns/AllowedLabels.h"
#include "columns/BestLabelling.h"
#include "columns/ColumnContextText.h"

namespace vx {

namespace {

// The values of a column the model is shown, and the confidence of a role
// the balance judge chose, or that the model chose otherwise.
constexpr int contextSamples = 6;
constexpr double judgeConfidence = 0.85;
constexpr double otherConfidence = 0.6;

std::vector<LayaChoice> choicesOf(const std::vector<ColumnRoleQuestion::Option>& options) {
    std::vector<LayaChoice> choices;
    choices.reserve(options.size());
    for (const auto& option : options)
        choices.push_back({option.text, option.description});
    return choices;
}

// The enum value serves as the array index, so reordering the labels changes which score each one
// reads.
std::size_t labelIndex(ColumnRoleQuestion::Label label) {
    return static_cast<std::size_t>(label);
}

// Scores in label order as the ten places the label searches read; a short
// answer leaves the missing places at 0.
RoleCascade::LabelProbabilities labelRow(const std::vector<double>& scores) {
    RoleCascade::LabelProbabilities row{};
    for (std::size_t i = 0; i < row.size() && i < scores.size(); ++i)
        row[i] = scores[i];
    return row;
}

} // namespace

ColumnRoleClassifier::ColumnRoleClassifier(std::shared_ptr<LayaRuntime> runtime_,
                                           double lockConfidence_, ColumnRoleQuestion::Style style_,
                                           ColumnRoleQuestion::OptionStyle optionStyle_)
    : runtime(std::move(runtime_))
    , lockConfidence(lockConfidence_)
    , style(style_)
    , optionStyle(optionStyle_) {}

// Absent `columns` means the whole table, while an empty list means no question at all. A column
// listed twice is asked twice and keeps the later scores.
ColumnRoleClassifier::ProbabilityMap ColumnRoleClassifier::askColumnQuestions(
    const ExtractedTable& table, int headerRowCount, const std::optional<std::string>& documentKind,
    const std::optional<std::vector<int>>& columns, std::stop_token stop) const {
    std::vector<int> asked;
    if (columns) {
        asked = *columns;
    } else {
        for (int c = 0; c < table.columnCount(); ++c)
            asked.push_back(c);
    }
    ProbabilityMap answers;
    if (asked.empty())
        return answers;
    // Built once, since the options depend on the style and not on the column. Their order fixes
    // the order of the returned scores.
    const auto choices = choicesOf(ColumnRoleQuestion::optionTexts(optionStyle));
    for (const int column : asked) {
        const auto state = ColumnRoleQuestion::columnContextText(
            table, column, headerRowCount, documentKind, contextSamples, style);
        answers[column] =
            runtime->scoreChoices(state, ColumnRoleQuestion::columnQuestion, choices, stop);
    }
    return answers;
}

ColumnRoleClassifier::Output
ColumnRoleClassifier::classifyColumns(const ExtractedTable& table, int headerRowCount,
                                      const std::optional<std::string>& documentKind,
                                      std::stop_token stop) const {
    const auto started = std::chrono::steady_clock::now();
    const auto answers =
        askColumnQuestions(table, headerRowCount, documentKind, std::nullopt, std::move(stop));
    Output output;
    BestLabelling::ProbabilityTable rows;
    std::vector<BestLabelling::LabelSet> allowed;
    for (int c = 0; c < table.columnCount(); ++c) {
        // `at` relies on the call above having asked every column of the table; passing it a
        // narrower list would make this throw.
        const auto& scores = answers.at(c);
        // The scores are kept as the model gave them, without padding, for roleGuessesFromOutput
        // to read confidences from. This list, `rows` and `allowed` grow together, one entry per
        // column in table order.
        output.probs.push_back(scores);
        rows.push_back(labelRow(scores));
        allowed.push_back(ColumnRoleQuestion::allowedLabels(table, c, headerRowCount));
    }
    // Takes all columns in one call, so a column's label need not be its own highest score: the
    // allowed labels can rule that one out.
    output.labels = BestLabelling::bestLabelling(rows, allowed, {});
    output.questions = table.columnCount();
    output.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    return output;
}

// Scores come back in the order of the offered labels, not in label order, and are moved to their
// label's place. If the offered labels have values 2 and 5 and score 0.7 and 0.3, the row holds
// 0.7 at 2, 0.3 at 5 and 0 elsewhere.
RoleCascade::ModelAnswers
ColumnRoleClassifier::askKindQuestions(const ExtractedTable& table, int headerRowCount,
                                       const std::optional<std::string>& /*documentKind*/,
                                       const std::vector<int>& columns,
                                       std::stop_token stop) const {
    RoleCascade::ModelAnswers answers;
    for (const int column : columns) {
        const auto kind = ColumnRoleQuestion::columnKind(table, column, headerRowCount);
        const auto& offered = ColumnRoleQuestion::labels(kind);
        std::vector<LayaChoice> choices;
        for (const auto label : offered)
            choices.push_back({ColumnRoleQuestion::displayName(label),
                               std::string(ColumnRoleQuestion::optionDescriptions(label))});
        const auto state =
            ColumnRoleQuestion::describeColumnForQuestion(table, column, headerRowCount);
        const auto scores =
            runtime->scoreChoices(state, ColumnRoleQuestion::questionText(kind), choices, stop);
        RoleCascade::LabelProbabilities row{};
        // Stops at the shorter of the two lists, so a label the model gave no score for stays at
        // 0.
        for (std::size_t i = 0; i < offered.size() && i < scores.size(); ++i)
            row[labelIndex(offered[i])] = scores[i];
        answers[column] = row;
    }
    return answers;
}

std::vector<ColumnRoleGuess>
ColumnRoleClassifier::roleGuessesFromCascade(const RoleCascade::Result& result,
                                             const std::vector<ColumnRoleGuess>& ruleGuesses) {
    std::vector<ColumnRoleGuess> guesses;
    guesses.reserve(result.labels.size());
    for (std::size_t i = 0; i < result.labels.size(); ++i) {
        const auto label = result.labels[i];
        // Where the cascade agrees with the rules, the rule guess is kept whole, with its own
        // role, confidence and source. Roles are compared through their labels, so agreement is on
        // the label, not on the exact role.
        if (i < ruleGuesses.size() && ColumnRoleQuestion::label(ruleGuesses[i].role) == label) {
            guesses.push_back(ruleGuesses[i]);
            continue;
        }
        // A changed label gets a fixed confidence by source: 0.85 from "judge", 0.6 from anything
        // else.
        guesses.push_back({ColumnRoleQuestion::columnRole(label),
                           result.source == "judge" ? judgeConfidence : otherConfidence,
                           result.source});
    }
    return guesses;
}

std::vector<ColumnRoleGuess> ColumnRoleClassifier::roleGuessesFromOutput(const Output& output) {
    std::vector<ColumnRoleGuess> guesses;
    guesses.reserve(output.labels.size());
    for (std::size_t i = 0; i < output.labels.size(); ++i) {
        const auto label = output.labels[i];
        // A column with no score row at all keeps 1.0, whereas a row too short to reach the label
        // gives 0: a label of value 4 against three scores has confidence 0. Otherwise it is the
        // model's own score for the chosen label, even when another label scored higher.
        double confidence = 1.0;
        if (i < output.probs.size()) {
            const auto& row = output.probs[i];
            confidence = labelIndex(label) < row.size() ? row[labelIndex(label)] : 0.0;
        }
        guesses.push_back({ColumnRoleQuestion::columnRole(label), confidence, "laya"});
    }
    return guesses;
}

} // namespace vx
