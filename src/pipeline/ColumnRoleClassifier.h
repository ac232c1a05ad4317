#pragma once
// Puts the columns of one table to the on-device question-answering model, one
// column at a time, and turns the answers into label probabilities, one label
// per column and column-role guesses. Built only when a model is loaded; the
// keyword runtime can stand in for it.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "columns/ColumnRoleQuestion.h"
#include "columns/RoleCascade.h"
#include "core/Json.h"
#include "core/Table.h"
#include "decisions/LayaRuntime.h"

namespace vx {

struct ColumnRoleClassifier {
    // How the column-role stage combines rule roles, the model and the balance judge.
    // `union_` is spelled with an underscore because `union` is a C++ keyword; its
    // raw value is "union".
    enum class Mode { rules, laya, cascade, judge, union_ };

    struct Output {
        std::vector<ColumnRoleQuestion::Label> labels; // one per column
        std::vector<std::vector<double>> probs;        // one row of scores per column
        int questions = 0;                             // columns asked about
        double ms = 0;                                 // time taken
        friend bool operator==(const Output&, const Output&) = default;
    };

    // The general question's answers by column: the runtime's scores, unchanged.
    using ProbabilityMap = std::map<int, std::vector<double>>;

    std::shared_ptr<LayaRuntime> runtime; // never null: no model, no classifier
    double lockConfidence = 0;            // kept for the column-role stage; nothing here reads it
    ColumnRoleQuestion::Style style = ColumnRoleQuestion::Style::sentence;
    ColumnRoleQuestion::OptionStyle optionStyle = ColumnRoleQuestion::OptionStyle::labelDesc;
    double gate = 0.5;
    bool layaWithoutJudge = false;

    ColumnRoleClassifier(std::shared_ptr<LayaRuntime> runtime, double lockConfidence,
                         ColumnRoleQuestion::Style style,
                         ColumnRoleQuestion::OptionStyle optionStyle);

    // Asks the general question about each listed column (every column without a
    // list), one after the other. The first runtime error, cancellation included,
    // ends the call with that error and nothing is returned.
    ProbabilityMap askColumnQuestions(const ExtractedTable& table, int headerRowCount,
                                      const std::optional<std::string>& documentKind,
                                      const std::optional<std::vector<int>>& columns,
                                      std::stop_token stop = {}) const;

    // Every column asked, then one plausible label per column chosen jointly from
    // the answers and the labels each column's content allows.
    Output classifyColumns(const ExtractedTable& table, int headerRowCount,
                           const std::optional<std::string>& documentKind,
                           std::stop_token stop = {}) const;

    // Asks each listed column the question of its content kind, offering only
    // that kind's labels; the row holds each offered label's score at its place
    // in label order and 0 elsewhere.
    RoleCascade::ModelAnswers askKindQuestions(const ExtractedTable& table, int headerRowCount,
                                               const std::optional<std::string>& documentKind,
                                               const std::vector<int>& columns,
                                               std::stop_token stop = {}) const;

    // The cascade's labels as guesses; a rule guess that names the same label stays as it was.
    static std::vector<ColumnRoleGuess>
    roleGuessesFromCascade(const RoleCascade::Result& result,
                           const std::vector<ColumnRoleGuess>& ruleGuesses);

    // The output's labels as guesses whose confidence is the label's probability.
    static std::vector<ColumnRoleGuess> roleGuessesFromOutput(const Output& output);

    friend bool operator==(const ColumnRoleClassifier&, const ColumnRoleClassifier&) = default;
};

template <> struct EnumTraits<ColumnRoleClassifier::Mode> {
    using Mode = ColumnRoleClassifier::Mode;
    static constexpr std::array<EnumEntry<Mode>, 5> entries{{
        {Mode::rules, "rules"},
        {Mode::laya, "laya"},
        {Mode::cascade, "cascade"},
        {Mode::judge, "judge"},
        {Mode::union_, "union"},
    }};
};

} // namespace vx
