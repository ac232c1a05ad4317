/*
 * Covers the path from a question to model scores and back: the decider checks the option count,
 * turns options into texts, calls its runtime and pairs the returned scores with option ids.
 * Recording and failing runtimes stand in for a model, so the tests can see what was sent and
 * which failures come through. The second half checks the keyword runtime, which scores options by
 * the words they share with the state, along with its word splitting and the default handling of
 * choices.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "decisions/DecisionError.h"
#include "decisions/DecisionTestSupport.h"
#include "decisions/KeywordLayaRuntime.h"
#include "decisions/LayaDecider.h"
#include "decisions/LayaError.h"
#include "decisions/StandardQuestions.h"

namespace vx {
namespace {

// Gives each option the same share, for example 0.25 for four, and matches the length the decider
// expects.
std::vector<double> evenScores(std::size_t count) {
    return std::vector<double>(count, 1.0 / static_cast<double>(count));
}

// Adds one option fewer than asked for because the constructor appends "none": questionWith(3)
// holds o0, o1 and none. The count must be at least 1, since "none" is there even without other
// options.
DecisionQuestion questionWith(int optionCount) {
    std::vector<DecisionOption> options;
    for (int i = 0; i < optionCount - 1; ++i)
        options.push_back({"o" + std::to_string(i), ""});
    return DecisionQuestion("q", "?", std::move(options), "", "n");
}

// ---- Model decider --------------------------------------------------------------

TEST(LayaDecider, WithoutRuntimeHasNoOpinion) {
    const LayaDecider decider;
    EXPECT_EQ(decider.kind(), DeciderKind::laya);
    EXPECT_FALSE(decider.decide(questionWith(3)));
    // Without a runtime even 50 options give an empty result, so the missing runtime takes
    // precedence over the option limit.
    EXPECT_FALSE(decider.decide(questionWith(50)));
}

struct LimitCase {
    const char* name;
    int maximumOptions;
    int optionCount;
    // Empty when the runtime should be called; otherwise the limit that the error has to report.
    std::optional<int> refusedWithLimit;
};

// The limit in force is the smaller of 12 and the runtime's own maximum: 32 gives 12, 5 gives 5. A
// maximum of 0 refuses even the single "none" option.
const LimitCase kLimits[] = {
    {"ModelSizedRuntimeAsksTwelve", 32, 12, std::nullopt},
    {"ModelSizedRuntimeRefusesThirteen", 32, 13, 12},
    {"SmallRuntimeAsksFive", 5, 5, std::nullopt},
    {"SmallRuntimeRefusesSix", 5, 6, 5},
    {"BrokenRuntimeRefusesAll", 0, 1, 0},
};

class LayaDeciderLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LayaDeciderLimits, RefuseBeforeCallingTheRuntime) {
    const auto& param = GetParam();
    auto runtime = std::make_shared<RecordingRuntime>(param.maximumOptions, evenScores);
    const LayaDecider decider(runtime);
    if (!param.refusedWithLimit) {
        EXPECT_TRUE(decider.decide(questionWith(param.optionCount)));
        EXPECT_EQ(runtime->calls, 1);
        return;
    }
    try {
        decider.decide(questionWith(param.optionCount));
        // Reached only if decide did not throw; without it a missing exception would go unnoticed
        // here.
        FAIL() << "expected a DecisionError";
    } catch (const DecisionError& error) {
        EXPECT_EQ(error, DecisionError(DecisionError::TooManyOptions{param.optionCount,
                                                                     *param.refusedWithLimit}));
    }
    // The refusal has to come before the runtime is called, not after it has scored too many
    // options.
    EXPECT_EQ(runtime->calls, 0);
}

INSTANTIATE_TEST_SUITE_P(LayaDecider, LayaDeciderLimits, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayaDecider, SendsIdAndDescriptionAndPairsScoresWithIds) {
    // The scores follow the order of the options sent: row1, row2, then the appended none. The
    // answer is sorted afterwards, so row2 with 0.7 comes first, which shows that ids were paired
    // before sorting.
    auto runtime = std::make_shared<RecordingRuntime>(32, [](std::size_t) {
        return std::vector<double>{0.1, 0.7, 0.2};
    });
    const DecisionQuestion question("header_row", "Which row?",
                                    {{"row1", "Date | Details | Amount"}, {"row2", ""}}, "context",
                                    "no header row");
    const auto answer = LayaDecider(runtime).decide(question);
    // An option with an empty description is sent as its bare id, without a colon.
    EXPECT_EQ(runtime->lastOptions, (std::vector<std::string>{"row1: Date | Details | Amount",
                                                              "row2", "none: no header row"}));
    EXPECT_EQ(runtime->lastState, "context");
    EXPECT_EQ(runtime->lastInstructions, "Which row?");
    EXPECT_EQ(answer, DecisionAnswer("header_row", {{"row2", 0.7}, {"none", 0.2}, {"row1", 0.1}},
                                     DeciderKind::laya));
}

TEST(LayaDecider, LeavesScoresUnscaled) {
    auto runtime = std::make_shared<RecordingRuntime>(32, [](std::size_t) {
        // The scores add up to 4 and are passed on as 3 and 1. Rescaling them to 0.75 and 0.25 is
        // left to the cleaning step in the cascade.
        return std::vector<double>{1, 3};
    });
    const DecisionQuestion question("q", "?", {{"a", ""}}, "", "n");
    EXPECT_EQ(LayaDecider(runtime).decide(question),
              DecisionAnswer("q", {{"none", 3}, {"a", 1}}, DeciderKind::laya));
}

TEST(LayaDecider, WrongNumberOfScoresIsAnInvalidAnswer) {
    // Returns two scores whatever the count, while questionWith(3) sends three options. Pairing
    // them anyway would leave one option without a score.
    auto runtime = std::make_shared<RecordingRuntime>(32, [](std::size_t) {
        return std::vector<double>{0.5, 0.5};
    });
    try {
        LayaDecider(runtime).decide(questionWith(3));
        FAIL() << "expected a DecisionError";
    } catch (const DecisionError& error) {
        EXPECT_EQ(error, DecisionError(DecisionError::InvalidAnswer{"expected 3 scores, got 2"}));
    }
}

TEST(LayaDecider, RuntimeFailuresPassThroughUnchanged) {
    class FailingRuntime : public LayaRuntime {
    public:
        int maximumOptions() const override { return 32; }
        std::vector<double> scoreOptions(std::string_view, std::string_view,
                                         const std::vector<std::string>&,
                                         std::stop_token) override {
            // Called directly, the decider lets this error out with its own type instead of
            // turning it into a DecisionError.
            throw LayaError(LayaError::InvalidOutput{"probabilities are not finite"});
        }
    };
    const LayaDecider decider(std::make_shared<FailingRuntime>());
    EXPECT_THROW(decider.decide(questionWith(2)), LayaError);
    // In a cascade the failure only means no opinion.
    const DecisionCascade cascade{
        {std::make_shared<LayaDecider>(std::make_shared<FailingRuntime>())},
        defaultConfidencePolicy()};
    EXPECT_FALSE(runCascade(cascade, questionWith(2)).answer());
}

// ---- Keyword runtime ----------------------------------------------------------------

TEST(KeywordLayaRuntime, SharesGrowWithWordsInCommonWithTheState) {
    KeywordLayaRuntime runtime(12);
    EXPECT_EQ(runtime.maximumOptions(), 12);
    const auto scores =
        runtime.scoreOptions("Opening balance 1,200.00", "ignored",
                             {"balance: running balance", "date: transaction date"});
    ASSERT_EQ(scores.size(), 2u);
    // Each option weighs 0.1 plus one for every word of its text found in the state. "balance"
    // occurs twice in the first option and counts twice, giving 2.1; the date option matches
    // nothing and gets 0.1. Dividing by the total of 2.2 yields the shares.
    EXPECT_DOUBLE_EQ(scores[0], 2.1 / 2.2);
    EXPECT_DOUBLE_EQ(scores[1], 0.1 / 2.2);
}

TEST(KeywordLayaRuntime, EdgeCases) {
    KeywordLayaRuntime runtime(32);
    EXPECT_TRUE(runtime.scoreOptions("anything", "", {}).empty());

    // With no word in common each option keeps the base weight, so the shares are 0.1 / 0.4 =
    // 0.25. The base also keeps the total above zero.
    const auto unrelated = runtime.scoreOptions("dates", "", {"x", "y", "z", "w"});
    for (const double share : unrelated)
        EXPECT_DOUBLE_EQ(share, 0.25);

    const auto caseless = runtime.scoreOptions("BALANCE", "", {"balance", "other"});
    EXPECT_DOUBLE_EQ(caseless[0], 1.1 / 1.2);

    // A very long word and the full 32 options: each one matches "b" and weighs 1.1, and the
    // shares must still add up to 1 within rounding.
    const auto many = runtime.scoreOptions(std::string(3000, 'a') + " b", "",
                                           std::vector<std::string>(32, "b c"));
    EXPECT_NEAR(std::accumulate(many.begin(), many.end(), 0.0), 1.0, 1e-12);
}

struct WordsCase {
    const char* name;
    std::string text;
    std::vector<std::string> words;
};

// Expected words are UTF-8 bytes. Some literals are split because a hex escape takes in every hex
// digit that follows, so the "b" of "bit" or the "c" of "cd" would otherwise join the escape.
// Commas and points separate, so 1,200.00 becomes three words. Lower-casing also applies to
// accented letters and the Roman numeral, and an invalid byte ends a word without being part of
// one.
const WordsCase kWords[] = {
    {"Amount", "Opening balance 1,200.00", {"opening", "balance", "1", "200", "00"}},
    {"Hyphen", "e-mail", {"e", "mail"}},
    {"UpperCaseAccents",
     "\xC3\x89T\xC3\x89 d\xC3\xA9"
     "bit",
     {"\xC3\xA9t\xC3\xA9", "d\xC3\xA9"
                           "bit"}},
    {"CombiningMarkStaysInItsWord", "ke\xCC\x82t", {"ke\xCC\x82t"}},
    {"RomanNumeralLetterNumber", "chapter \xE2\x85\xAB", {"chapter", "\xE2\x85\xBB"}},
    {"CjkNumeral", "\xE4\xB8\x89\xE6\x9C\x88", {"\xE4\xB8\x89\xE6\x9C\x88"}},
    {"VulgarFraction", "\xC2\xBD off", {"\xC2\xBD", "off"}},
    {"Punctuation", "--- ; ...", {}},
    {"Empty", "", {}},
    {"MalformedBytesSeparate",
     "ab\xFF"
     "cd",
     {"ab", "cd"}},
};

class KeywordWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(KeywordWords, AreLowerCasedRunsOfLettersAndNumerals) {
    EXPECT_EQ(KeywordLayaRuntime::words(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(KeywordLayaRuntime, KeywordWords, ::testing::ValuesIn(kWords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayaRuntime, DefaultChoicesAreScoredAsOptionTexts) {
    RecordingRuntime runtime(32, evenScores);
    // A missing description gives the bare name, while an empty one still gives "x: " with the
    // separator. This differs from the decider, which sends an option with an empty description as
    // its id alone. The repeated "debit" is kept, so scores still line up with choices.
    runtime.scoreChoices("s", "i", {{"debit", "money out"}, {"debit", std::nullopt}, {"x", ""}},
                         {});
    EXPECT_EQ(runtime.lastOptions, (std::vector<std::string>{"debit: money out", "debit", "x: "}));

    // The keyword runtime has to score choices exactly as it scores the texts built from them, so
    // the two results are compared without a tolerance.
    KeywordLayaRuntime keywords(32);
    EXPECT_EQ(
        keywords.scoreChoices("money", "", {{"debit", "money out"}, {"credit", std::nullopt}}, {}),
        keywords.scoreOptions("money", "", {"debit: money out", "credit"}));
}

} // namespace
} // namespace vx
