// The column-role classifier over a runtime: the keyword runtime standing in
// for the on-device model, and a scripted runtime that records what it is asked.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "columns/AllowedLabels.h"
#include "columns/StatementSketch.h"
#include "decisions/KeywordLayaRuntime.h"
#include "pipeline/ColumnRoleClassifier.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

using namespace vx::testing;
using Label = ColumnRoleQuestion::Label;
using Mode = ColumnRoleClassifier::Mode;

// Answers every question with the same scores, records it, and fails on call
// `failOnCall` (counted from 1) when set.
class ScriptedRuntime : public LayaRuntime {
public:
    struct Asked {
        std::string state;
        std::string instructions;
        std::vector<std::string> options;
    };

    explicit ScriptedRuntime(std::vector<double> scores, int failOnCall = 0)
        : scores_(std::move(scores))
        , failOnCall_(failOnCall) {}

    int maximumOptions() const override { return 32; }
    std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                     const std::vector<std::string>& options,
                                     std::stop_token) override {
        asked.push_back({std::string(state), std::string(instructions), options});
        if (static_cast<int>(asked.size()) == failOnCall_)
            throw Cancelled();
        return scores_;
    }

    std::vector<Asked> asked;

private:
    std::vector<double> scores_;
    int failOnCall_;
};

ColumnRoleClassifier classifierOver(std::shared_ptr<LayaRuntime> runtime) {
    return ColumnRoleClassifier(std::move(runtime), 0.6, ColumnRoleQuestion::Style::sentence,
                                ColumnRoleQuestion::OptionStyle::labelDesc);
}

// A statement page whose headers name the columns the way the option texts do.
ExtractedTable statementTable() {
    return gridTable(0, 0.1, kStatementXs,
                     {{"Transaction date", "Description", "Debit", "Credit", "Running balance"},
                      {"01/04/2024", "Opening", "", "", "1,000.00"},
                      {"02/04/2024", "Salary", "", "500.00", "1,500.00"},
                      {"03/04/2024", "Rent", "400.00", "", "1,100.00"},
                      {"04/04/2024", "Coffee", "12.50", "", "1,087.50"}},
                     1);
}

TEST(ColumnRoleClassifier, KeywordRuntimeAnswersBecomeProbabilitiesLabelsAndGuesses) {
    const auto table = statementTable();
    const auto classifier = classifierOver(std::make_shared<KeywordLayaRuntime>(32));

    const auto output = classifier.classifyColumns(table, 1, "bank_statement");
    EXPECT_EQ(output.questions, 5);
    ASSERT_EQ(output.probs.size(), 5u);
    for (const auto& row : output.probs) {
        ASSERT_EQ(row.size(), 10u);
        double sum = 0;
        for (const double p : row)
            sum += p;
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
    // Word overlap cannot tell a debit header beside a credit header from the
    // reverse; the joint choice still gives one of each.
    ASSERT_EQ(output.labels.size(), 5u);
    EXPECT_EQ(output.labels[0], Label::date);
    EXPECT_EQ(output.labels[1], Label::description);
    EXPECT_EQ((std::set<Label>{output.labels[2], output.labels[3]}),
              (std::set<Label>{Label::debit, Label::credit}));
    EXPECT_EQ(output.labels[4], Label::balance);

    const auto roles = ColumnRoleClassifier::roleGuessesFromOutput(output);
    ASSERT_EQ(roles.size(), 5u);
    for (std::size_t i = 0; i < roles.size(); ++i) {
        EXPECT_EQ(roles[i].role, ColumnRoleQuestion::columnRole(output.labels[i]));
        EXPECT_EQ(roles[i].source, "laya");
        EXPECT_EQ(roles[i].confidence, output.probs[i][static_cast<std::size_t>(output.labels[i])]);
    }
}

TEST(ColumnRoleClassifier, UnionModeOverTheKeywordRuntime) {
    const auto table = statementTable();
    const auto classifier = classifierOver(std::make_shared<KeywordLayaRuntime>(32));
    // Weak content guesses leave every column open.
    const auto rules = guesses({ColumnRole::date, ColumnRole::description, ColumnRole::other,
                                ColumnRole::other, ColumnRole::other},
                               "content", 0.3);
    const auto open = RoleCascade::openColumns(table, rules, 1, classifier.gate);
    const auto answers = classifier.askKindQuestions(table, 1, "bank_statement", open);
    ASSERT_EQ(answers.size(), open.size());
    const auto result = RoleCascade::decideRolesUnion(table, rules, 1, answers, classifier.gate,
                                                      RoleCascade::defaultUnionGate);
    const auto decided = ColumnRoleClassifier::roleGuessesFromCascade(result, rules);
    ASSERT_EQ(decided.size(), 5u);
    EXPECT_EQ(decided[0], rules[0]) << "an agreeing label keeps the rule guess";
    EXPECT_EQ(decided[1], rules[1]);
    EXPECT_EQ(decided[4].role, ColumnRole::balance);
}

TEST(ColumnRoleClassifier, KindQuestionsOfferOnlyTheKindsLabels) {
    const auto table = statementTable();
    auto runtime = std::make_shared<ScriptedRuntime>(std::vector<double>{0.5, 0.3, 0.2});
    const auto classifier = classifierOver(runtime);
    const auto answers = classifier.askKindQuestions(table, 1, std::nullopt, {0});
    ASSERT_EQ(runtime->asked.size(), 1u);
    EXPECT_EQ(runtime->asked[0].instructions,
              ColumnRoleQuestion::questionText(ColumnRoleQuestion::Kind::date));
    EXPECT_EQ(runtime->asked[0].options,
              (std::vector<std::string>{"date: transaction date",
                                        "value date: value date (second date column)",
                                        "other: something else"}));
    RoleCascade::LabelProbabilities expected{};
    expected[static_cast<std::size_t>(Label::date)] = 0.5;
    expected[static_cast<std::size_t>(Label::valueDate)] = 0.3;
    expected[static_cast<std::size_t>(Label::other)] = 0.2;
    EXPECT_EQ(answers.at(0), expected);

    runtime->asked.clear();
    EXPECT_TRUE(classifier.askKindQuestions(table, 1, std::nullopt, {}).empty());
    EXPECT_TRUE(runtime->asked.empty());
}

TEST(ColumnRoleClassifier, GeneralQuestionsCarryTheContextTextAndTheTenOptions) {
    const auto table = statementTable();
    auto runtime = std::make_shared<ScriptedRuntime>(std::vector<double>(10, 0.1));
    const auto classifier = classifierOver(runtime);
    const auto answers = classifier.askColumnQuestions(table, 1, "bank_statement", {{4, 2}});
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_EQ(runtime->asked.size(), 2u);
    EXPECT_TRUE(runtime->asked[0].state.starts_with(
        "A column in a table from a bank statement. Its header is \"Running balance\"."));
    EXPECT_EQ(runtime->asked[0].instructions, "Which kind of column is this in the table?");
    EXPECT_EQ(runtime->asked[0].options.size(), 10u);
    EXPECT_EQ(runtime->asked[0].options[1], "value date: value date (second date column)");
}

TEST(ColumnRoleClassifier, ARuntimeErrorEndsTheCallWithNothingReturned) {
    const auto table = statementTable();
    auto runtime = std::make_shared<ScriptedRuntime>(std::vector<double>(10, 0.1), 3);
    const auto classifier = classifierOver(runtime);
    EXPECT_THROW(classifier.classifyColumns(table, 1, std::nullopt), Cancelled);
    EXPECT_EQ(runtime->asked.size(), 3u)
        << "questions go one after the other and stop at the error";
    runtime->asked.clear();
    EXPECT_THROW(classifier.askKindQuestions(table, 1, std::nullopt, {0, 1, 2, 3, 4}), Cancelled);
}

TEST(ColumnRoleClassifier, EmptyTableAsksNothing) {
    auto runtime = std::make_shared<ScriptedRuntime>(std::vector<double>(10, 0.1));
    const auto output = classifierOver(runtime).classifyColumns(ExtractedTable{}, 0, std::nullopt);
    EXPECT_TRUE(output.labels.empty());
    EXPECT_TRUE(output.probs.empty());
    EXPECT_EQ(output.questions, 0);
    EXPECT_TRUE(runtime->asked.empty());
}

TEST(ColumnRoleClassifier, GuessesFromCascadeAndOutput) {
    RoleCascade::Result result;
    result.labels = {Label::date, Label::valueDate, Label::balance};
    result.source = "judge";
    const std::vector<ColumnRoleGuess> rules{{ColumnRole::date, 0.95, "header"},
                                             {ColumnRole::date, 0.9, "header"},
                                             {ColumnRole::amount, 0.7, "content"},
                                             {ColumnRole::other, 0.2, "content"}};
    EXPECT_EQ(ColumnRoleClassifier::roleGuessesFromCascade(result, rules),
              (std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.95, "header"},
                                            {ColumnRole::date, 0.85, "judge"},
                                            {ColumnRole::balance, 0.85, "judge"}}));
    result.source = "laya";
    EXPECT_EQ(ColumnRoleClassifier::roleGuessesFromCascade(result, {})[2],
              (ColumnRoleGuess{ColumnRole::balance, 0.6, "laya"}));

    ColumnRoleClassifier::Output output;
    output.labels = {Label::currency, Label::debit};
    output.probs = {std::vector<double>(10, 0.25)};
    EXPECT_EQ(ColumnRoleClassifier::roleGuessesFromOutput(output),
              (std::vector<ColumnRoleGuess>{{ColumnRole::other, 0.25, "laya"},
                                            {ColumnRole::debit, 1.0, "laya"}}));
}

TEST(ColumnRoleClassifier, ModesByTheirExactNames) {
    EXPECT_EQ(fromRaw<Mode>("union"), Mode::union_);
    EXPECT_EQ(fromRaw<Mode>("judge"), Mode::judge);
    EXPECT_EQ(toRaw(Mode::union_), "union");
    for (const auto* wrong : {"Union", "unions", "", "RULES"})
        EXPECT_FALSE(fromRaw<Mode>(wrong).has_value()) << wrong;
    EXPECT_THROW(json::decode<Mode>("\"Laya\""), DecodingError);
}

} // namespace
} // namespace vx
