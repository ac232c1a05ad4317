/*
 * Checks three layers that build on each other: the confidence policy that judges one answer, the
 * cleaning that fits an answer to its question, and the cascade that asks deciders in order and
 * applies both. The first two run from tables of named cases. The cascade tests wrap fixed
 * answers, exceptions or silence in scripted deciders, pass them to runCascade and compare the
 * outcome, which is either a decided answer or a request for the user with the suggestions
 * collected so far. The deciders count their calls, so a test can also show that one was not
 * asked.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "decisions/ConfidencePolicy.h"
#include "decisions/DecisionCascade.h"
#include "decisions/DecisionError.h"
#include "decisions/DecisionTestSupport.h"

namespace vx {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Lists two options, but the question ends up with three: its constructor appends "none",
// described here as "other". That is why the answers below may score "none" without it being
// dropped as foreign.
DecisionQuestion kindQuestion() {
    return DecisionQuestion("doc_type", "What?", {{"bank_statement", ""}, {"invoice", ""}}, "text",
                            "other");
}

// The script ignores the question it is given and puts questionID into the answer, so passing
// another ID yields an answer to the wrong question. The captures are copies because the decider
// outlives this call's parameters.
std::shared_ptr<ScriptedDecider> answering(DeciderKind kind, std::vector<ScoredOption> scores,
                                           std::string questionID = "doc_type") {
    return std::make_shared<ScriptedDecider>(
        kind, [=](const DecisionQuestion&) -> std::optional<DecisionAnswer> {
            return DecisionAnswer(questionID, scores, kind);
        });
}

std::shared_ptr<ScriptedDecider> throwing(std::function<void()> raise) {
    return std::make_shared<ScriptedDecider>(
        DeciderKind::laya, [=](const DecisionQuestion&) -> std::optional<DecisionAnswer> {
            raise();
            // Reached only if raise returns normally; it gives the script a value on that path.
            return std::nullopt;
        });
}

// Returns an empty optional, meaning no opinion at all, which is different from an answer whose
// score list is empty.
std::shared_ptr<ScriptedDecider> silent() {
    return std::make_shared<ScriptedDecider>(DeciderKind::rules, [](const DecisionQuestion&) {
        return std::optional<DecisionAnswer>();
    });
}

DecisionCascade cascadeOf(std::vector<std::shared_ptr<const Decider>> deciders,
                          ConfidencePolicy policy = defaultConfidencePolicy()) {
    return {std::move(deciders), std::move(policy)};
}

// ---- Confidence policy --------------------------------------------------------

struct ConfidenceCase {
    const char* name;
    DeciderKind kind;
    std::vector<ScoredOption> scores; // stored as given
    bool confident;
};

const ConfidenceCase kConfidence[] = {
    {"RulesCertain", DeciderKind::rules, {{"a", 1.0}}, true},
    {"RulesAtThreshold", DeciderKind::rules, {{"a", 0.99}, {"b", 0.01}}, true},
    {"RulesBelowThreshold", DeciderKind::rules, {{"a", 0.98}, {"b", 0.02}}, false},
    {"LayaClearLead", DeciderKind::laya, {{"a", 0.85}, {"b", 0.10}, {"c", 0.05}}, true},
    {"LayaCloseRunnerUp", DeciderKind::laya, {{"a", 0.5}, {"b", 0.45}, {"c", 0.05}}, false},
    {"LayaHighButTied", DeciderKind::laya, {{"a", 0.8}, {"b", 0.8}}, false},
    {"LayaSingleScoreIsItsOwnLead", DeciderKind::laya, {{"a", 0.8}}, true},
    {"LayaLowProbability", DeciderKind::laya, {{"a", 0.79}, {"b", 0.0}}, false},
    {"UserNeverConfident", DeciderKind::user, {{"a", 1.0}}, false},
    {"NoScores", DeciderKind::rules, {}, false},
    {"NotANumberBest", DeciderKind::rules, {{"a", nan}}, false},
    {"NotANumberLead", DeciderKind::laya, {{"a", 0.9}, {"b", nan}}, false},
};

class ConfidenceUnderDefaultPolicy : public ::testing::TestWithParam<ConfidenceCase> {};

TEST_P(ConfidenceUnderDefaultPolicy, JudgesByTheAnswersOwnKind) {
    const auto& param = GetParam();
    // Filled field by field because the constructor that takes scores would sort them, and the
    // table's order has to reach the policy unchanged.
    DecisionAnswer answer;
    answer.questionID = "q";
    answer.scores = param.scores;
    answer.decidedBy = param.kind;
    EXPECT_EQ(isConfident(defaultConfidencePolicy(), answer), param.confident);
}

// The case name becomes part of the test name, so it must be unique in its table and use only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Policy, ConfidenceUnderDefaultPolicy, ::testing::ValuesIn(kConfidence),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfidencePolicy, EmptyPolicyAcceptsNothing) {
    // Even a probability of 1.0 is not enough when the policy holds no threshold for the answer's
    // kind. The same rule keeps user answers unconfident by default, since that kind has no entry.
    const DecisionAnswer certain("q", {{"a", 1.0}}, DeciderKind::rules);
    EXPECT_FALSE(isConfident(ConfidencePolicy{}, certain));
    EXPECT_EQ(defaultConfidencePolicy().thresholds.size(), 2u);
    EXPECT_FALSE(defaultConfidencePolicy().thresholds.contains(DeciderKind::user));
}

// ---- Cleaning -------------------------------------------------------------------

struct CleaningCase {
    const char* name;
    std::vector<ScoredOption> scores;
    // Empty means the whole answer is dropped, not that it is kept with no scores.
    std::optional<std::vector<ScoredOption>> expected; // best first
};

// Unusable scores go first and the rest are divided by their total: 2 and 0.5 add up to 2.5 and
// become 0.8 and 0.2. The duplicate 0.3 is left out of the total, so 0.6 is divided by 0.7. Adding
// 1e308 twice overflows a double to infinity, so dividing by a plain sum would give 0 instead of
// 0.5. Negative zero passes because it is not less than zero.
const CleaningCase kCleaning[] = {
    {"RescalesToOne", {{"a", 2}, {"b", 0.5}}, {{{"a", 0.8}, {"b", 0.2}}}},
    {"LaterDuplicateDropped",
     {{"a", 0.6}, {"a", 0.3}, {"b", 0.1}},
     {{{"a", 0.6 / 0.7}, {"b", 0.1 / 0.7}}}},
    {"DroppedScoreDoesNotBlockItsOption", {{"a", nan}, {"a", 0.4}}, {{{"a", 1.0}}}},
    {"ForeignOptionDropped", {{"payslip", 0.9}, {"invoice", 0.1}}, {{{"invoice", 1.0}}}},
    {"NegativeAndInfiniteDropped",
     {{"a", -0.1}, {"b", infinity}, {"invoice", 0.25}, {"none", 0.75}},
     {{{"none", 0.75}, {"invoice", 0.25}}}},
    {"NegativeZeroKept", {{"a", -0.0}, {"b", 1}}, {{{"b", 1.0}, {"a", 0.0}}}},
    {"AllZeroIsDropped", {{"a", 0}, {"b", 0}}, std::nullopt},
    {"NothingUsableIsDropped", {{"zzz", 1}, {"a", nan}}, std::nullopt},
    {"HugeProbabilitiesKeepTheirProportions",
     {{"a", 1e308}, {"b", 1e308}, {"invoice", 0}},
     {{{"a", 0.5}, {"b", 0.5}, {"invoice", 0.0}}}},
};

class NormalizedAnswer : public ::testing::TestWithParam<CleaningCase> {};

TEST_P(NormalizedAnswer, CleansAgainstTheQuestion) {
    // With the appended "none" the known options are a, b, invoice and none, so "payslip" and
    // "zzz" in the table are foreign.
    const DecisionQuestion question("q", "?", {{"a", ""}, {"b", ""}, {"invoice", ""}}, "", "n");
    DecisionAnswer answer;
    answer.questionID = "q";
    answer.scores = GetParam().scores;
    answer.decidedBy = DeciderKind::laya;
    const auto cleaned = normalizedAnswer(answer, question);
    // Must stop the test on a mismatch, because the code below dereferences both optionals.
    ASSERT_EQ(cleaned.has_value(), GetParam().expected.has_value());
    if (!cleaned)
        return;
    EXPECT_EQ(cleaned->questionID, "q");
    EXPECT_EQ(cleaned->decidedBy, DeciderKind::laya);
    const auto& expected = *GetParam().expected;
    ASSERT_EQ(cleaned->scores.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cleaned->scores[i].optionID, expected[i].optionID) << i;
        // Rescaling rounds, so values are compared within a tolerance; this also makes 0.0 and
        // -0.0 match.
        EXPECT_NEAR(cleaned->scores[i].probability, expected[i].probability, 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cascade, NormalizedAnswer, ::testing::ValuesIn(kCleaning),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalizedAnswer, AnswerToAnotherQuestionIsDropped) {
    // The option "invoice" does belong to the question, so the differing question ID alone causes
    // the drop.
    const DecisionAnswer answer("other", {{"invoice", 1}}, DeciderKind::rules);
    EXPECT_FALSE(normalizedAnswer(answer, kindQuestion()));
}

// ---- Cascade --------------------------------------------------------------------

TEST(DecisionCascade, WithoutDecidersNeedsTheUserAtOnce) {
    const auto outcome = runCascade(cascadeOf({}), kindQuestion());
    EXPECT_EQ(outcome, (CascadeOutcome{CascadeOutcome::NeedsUser{kindQuestion(), {}}}));
    EXPECT_FALSE(outcome.answer());
}

TEST(DecisionCascade, FirstConfidentAnswerDecidesAndLaterDecidersAreNotAsked) {
    const auto rules = answering(DeciderKind::rules, {{"bank_statement", 1}});
    // This answer would be confident too, so the result depends on decider order and not on which
    // score is better.
    const auto model = answering(DeciderKind::laya, {{"invoice", 1}});
    const auto outcome = runCascade(cascadeOf({rules, model}), kindQuestion());
    EXPECT_EQ(outcome.answer(),
              DecisionAnswer("doc_type", {{"bank_statement", 1.0}}, DeciderKind::rules));
    EXPECT_EQ(model->calls, 0);
}

TEST(DecisionCascade, UnconfidentAnswersBecomeCleanedSuggestionsInDeciderOrder) {
    // 0.98 is too low for rules, so the cascade moves on. From the model, "x" is dropped as
    // foreign and the two scores of 1.0 become 0.5 each; the tie keeps "invoice" first and leaves
    // no lead, so that answer is not confident either.
    const auto rules = answering(DeciderKind::rules, {{"bank_statement", 0.98}, {"invoice", 0.02}});
    const auto model =
        answering(DeciderKind::laya, {{"invoice", 1.0}, {"bank_statement", 1.0}, {"x", 5}});
    const auto outcome = runCascade(cascadeOf({rules, model}), kindQuestion());
    const CascadeOutcome expected{CascadeOutcome::NeedsUser{
        kindQuestion(),
        {DecisionAnswer("doc_type", {{"bank_statement", 0.98}, {"invoice", 0.02}},
                        DeciderKind::rules),
         DecisionAnswer("doc_type", {{"invoice", 0.5}, {"bank_statement", 0.5}},
                        DeciderKind::laya)}}};
    EXPECT_EQ(outcome, expected);
    EXPECT_FALSE(outcome.answer());
}

TEST(DecisionCascade, FailingSilentAndUnusableDecidersAreSkippedWithoutTrace) {
    const auto decisionError = throwing([] {
        throw DecisionError(DecisionError::TooManyOptions{13, 12});
    });
    const auto foreignError = throwing([] { throw std::runtime_error("runtime broke"); });
    // An int does not derive from std::exception, so only a catch-all handler in the cascade can
    // skip this one.
    const auto notAnException = throwing([] { throw 42; });
    // Thrown by a decider, this counts as one more failure: the run goes on and the last decider
    // still decides.
    const auto cancelled = throwing([] { throw Cancelled(); });
    const auto wrongQuestion = answering(DeciderKind::laya, {{"invoice", 1}}, "header_row");
    // Cleaning drops this answer because a total of zero cannot be rescaled, so it does not show
    // up as a suggestion.
    const auto allZero = answering(DeciderKind::laya, {{"invoice", 0}});
    const auto confident = answering(DeciderKind::laya, {{"invoice", 0.85}, {"none", 0.15}});
    const auto outcome =
        runCascade(cascadeOf({decisionError, foreignError, notAnException, cancelled, silent(),
                              wrongQuestion, allZero, confident}),
                   kindQuestion());
    EXPECT_EQ(outcome.answer(),
              DecisionAnswer("doc_type", {{"invoice", 0.85}, {"none", 0.15}}, DeciderKind::laya));

    // Without the confident decider nothing is left to suggest.
    const auto nothing = runCascade(
        cascadeOf({decisionError, foreignError, silent(), wrongQuestion, allZero}), kindQuestion());
    EXPECT_EQ(nothing, (CascadeOutcome{CascadeOutcome::NeedsUser{kindQuestion(), {}}}));
}

TEST(DecisionCascade, UserAnswersAreOnlySuggestionsUnderTheDefaultPolicy) {
    const auto user = answering(DeciderKind::user, {{"invoice", 1}});
    const auto outcome = runCascade(cascadeOf({user}), kindQuestion());
    EXPECT_FALSE(outcome.answer());
    const auto& needsUser = std::get<CascadeOutcome::NeedsUser>(outcome.value);
    ASSERT_EQ(needsUser.suggestions.size(), 1u);
    EXPECT_EQ(needsUser.suggestions[0].decidedBy, DeciderKind::user);
    // A policy that trusts the user lets the same answer decide.
    ConfidencePolicy trusting;
    // Indexing inserts an entry for the user kind, and having an entry is what makes that kind
    // eligible to decide.
    trusting.thresholds[DeciderKind::user] = {0.5, 0};
    EXPECT_TRUE(runCascade(cascadeOf({user}, trusting), kindQuestion()).answer());
}

} // namespace
} // namespace vx
