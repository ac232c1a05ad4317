/*
 * Pins the behaviour of laya's question, answer and error types as plain values, with handwritten
 * probabilities and no model run. Two tables drive parameterized tests, one for the exact error
 * messages and one for which rule validation reports first. The remaining tests follow a question
 * through its life: built from labels, levels or a type name, turned into prompt texts and answer
 * labels, and finally read back from the probabilities of an answer. Equality matters throughout,
 * because most expectations compare whole questions or errors instead of single fields.
 */
#include <gtest/gtest.h>

#include "decisions/LayaError.h"
#include "decisions/LayaQuestion.h"

namespace vx {
namespace {

// The labels are distinct and nonempty, so the option count is the one thing that can make
// validation fail. For example, labels(33) runs from "option 0" to "option 32".
std::vector<std::string> labels(int count) {
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back("option " + std::to_string(i));
    return result;
}

// ---- Messages -------------------------------------------------------------------

struct MessageCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the table and
    // hold only letters, digits and underscores.
    const char* name;
    LayaError::Reason reason;
    const char* message;
};

// The first message is split after its escaped bytes because a hex escape takes in every hex digit
// that follows, so the 3 of "32" would otherwise become part of the last escape. Numbers in the
// payload are printed as they are: EmptyOption{1} reads "option 1", although 1 is a zero-based
// index.
const MessageCase kMessages[] = {
    {"InvalidOptionCount", LayaError::InvalidOptionCount{1},
     "laya requires 2\xE2\x80\x93"
     "32 options; received 1."},
    {"EmptyOption", LayaError::EmptyOption{1}, "laya option 1 is empty."},
    {"DuplicateOption", LayaError::DuplicateOption{"a"},
     "laya choice option \"a\" is listed more than once."},
    {"UnknownQuestionType", LayaError::UnknownQuestionType{"Score"},
     "laya question type must be choice, score, or noul; received Score."},
    {"PromptTooLong", LayaError::PromptTooLong{600, 512},
     "laya prompt head needs 600 tokens; the largest loaded bucket is 512."},
    {"InvalidAsset", LayaError::InvalidAsset{"tokenizer.json is missing"},
     "Invalid laya asset: tokenizer.json is missing"},
    {"InvalidModel", LayaError::InvalidModel{"no buckets"}, "Invalid laya model: no buckets"},
    {"InvalidOutput", LayaError::InvalidOutput{"logits has 3 values"},
     "Invalid laya output: logits has 3 values"},
    {"EmptyInstructions", LayaError::EmptyInstructions{},
     "laya requires nonempty question instructions."},
};

class LayaErrorMessages : public ::testing::TestWithParam<MessageCase> {};

// EXPECT_STREQ compares characters, not pointers. The temporary error lives until the end of the
// full expression, so the pointer from what() is still valid during the comparison.
TEST_P(LayaErrorMessages, AreFixedPerCase) {
    EXPECT_STREQ(LayaError(GetParam().reason).what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(LayaError, LayaErrorMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayaError, EqualityGoesByCaseAndPayload) {
    EXPECT_EQ(LayaError(LayaError::PromptTooLong{600, 512}),
              LayaError(LayaError::PromptTooLong{600, 512}));
    // Only the second number differs, which proves that equality looks at the whole payload and
    // not just at the first field.
    EXPECT_NE(LayaError(LayaError::PromptTooLong{600, 512}),
              LayaError(LayaError::PromptTooLong{600, 256}));
    // Both errors carry the same text "x", so the case alone has to tell them apart.
    EXPECT_NE(LayaError(LayaError::InvalidAsset{"x"}), LayaError(LayaError::InvalidModel{"x"}));
}

// ---- Validation -------------------------------------------------------------------

struct ValidationCase {
    const char* name;
    LayaQuestion question;
    // The reason validate() must throw, or nullopt when the question has to pass.
    std::optional<LayaError::Reason> failure;
};

// Several rows break two rules at once to fix their order: empty instructions win over a bad
// count, and {"a", "", "a"} reports the empty label at index 1, not the repeat at index 2. Counts
// are tested on both sides of the limits 2 and 32. Choices repeat by label alone, whatever their
// descriptions, while levels may repeat. The table is built during static initialization, so
// creating an invalid question must not throw; only validate() may.
const ValidationCase kValidation[] = {
    {"OneChoice", LayaQuestion::fromLabels("q", labels(1)), LayaError::InvalidOptionCount{1}},
    {"TwoChoices", LayaQuestion::fromLabels("q", labels(2)), std::nullopt},
    {"ThirtyTwoChoices", LayaQuestion::fromLabels("q", labels(32)), std::nullopt},
    {"ThirtyThreeChoices", LayaQuestion::fromLabels("q", labels(33)),
     LayaError::InvalidOptionCount{33}},
    {"EmptyInstructionsComeFirst", LayaQuestion::fromLabels("", labels(1)),
     LayaError::EmptyInstructions{}},
    {"SpaceIsNotEmpty", LayaQuestion::fromLabels(" ", labels(2)), std::nullopt},
    {"EmptyLabel", LayaQuestion::fromLabels("q", {"a", "", "a"}), LayaError::EmptyOption{1}},
    {"RepeatedLabel", LayaQuestion::fromLabels("q", {"a", "b", "a"}),
     LayaError::DuplicateOption{"a"}},
    {"RepeatedLabelDespiteDescriptions",
     LayaQuestion::fromChoices("q", {{"a", "one"}, {"a", "two"}}), LayaError::DuplicateOption{"a"}},
    {"RepeatedLevels", LayaQuestion::fromLevels("q", {"same", "same"}), std::nullopt},
    {"OneLevel", LayaQuestion::fromLevels("q", {"only"}), LayaError::InvalidOptionCount{1}},
    {"EmptyLevel", LayaQuestion::fromLevels("q", {"low", "high", ""}), LayaError::EmptyOption{2}},
    {"NoulWithoutDescriptions", LayaQuestion::noul("it holds", std::nullopt, std::nullopt),
     std::nullopt},
    {"NoulWithEmptyDescriptions", LayaQuestion::noul("it holds", "", ""), std::nullopt},
    {"NoulWithoutStatement", LayaQuestion::noul("", std::nullopt, std::nullopt),
     LayaError::EmptyInstructions{}},
};

class LayaQuestionValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(LayaQuestionValidation, StopsAtTheFirstFailure) {
    const auto& param = GetParam();
    if (!param.failure) {
        EXPECT_NO_THROW(param.question.validate());
        return;
    }
    // FAIL() records the failure and returns from the test without reaching the handler. An
    // exception of another type is not caught here and is reported by the test framework as a
    // failure.
    try {
        param.question.validate();
        FAIL() << "expected " << LayaError(*param.failure).what();
    } catch (const LayaError& error) {
        EXPECT_EQ(error, LayaError(*param.failure)) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LayaQuestion, LayaQuestionValidation, ::testing::ValuesIn(kValidation),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Option texts and labels ------------------------------------------------------

TEST(LayaQuestion, PromptOptionTextsAndAnswerLabelsPerType) {
    // An absent and an empty description both leave the bare label. A single space counts as a
    // description, so "space" becomes the label, a colon, the separating space and then the space
    // itself.
    const auto choice = LayaQuestion::fromChoices(
        "q", {{"date", "transaction date"}, {"empty", ""}, {"space", " "}, {"bare", std::nullopt}});
    EXPECT_EQ(promptOptionTexts(choice.kind),
              (std::vector<std::string>{"date: transaction date", "empty", "space:  ", "bare"}));
    // Answer labels leave the descriptions out, so what an answer reports does not depend on the
    // prompt wording.
    EXPECT_EQ(choice.answerLabels(), (std::vector<std::string>{"date", "empty", "space", "bare"}));
    EXPECT_EQ(choice.type(), LayaQuestionType::choice);

    // Levels are numbered from 0 by position, and that number, not the level's text, is the answer
    // label.
    const auto score = LayaQuestion::fromLevels("q", {"low", "medium", "high"});
    EXPECT_EQ(promptOptionTexts(score.kind),
              (std::vector<std::string>{"level 0: low", "level 1: medium", "level 2: high"}));
    EXPECT_EQ(score.answerLabels(), (std::vector<std::string>{"0", "1", "2"}));

    // The false option comes first and the true option second, whatever the arguments. An absent
    // and an empty description both fall back to the standard wording.
    const auto plain = LayaQuestion::noul("the total is right", std::nullopt, "");
    EXPECT_EQ(promptOptionTexts(plain.kind),
              (std::vector<std::string>{"false: no, the statement does not hold",
                                        "true: yes, the statement holds"}));
    const auto worded = LayaQuestion::noul("s", std::nullopt, "the total is right");
    EXPECT_EQ(promptOptionTexts(worded.kind)[1], "true: the total is right");
    EXPECT_EQ(worded.answerLabels(), (std::vector<std::string>{"false", "true"}));
}

TEST(LayaQuestion, FromTypeName) {
    // In each row the first cell is the option and the second its description. Levels have no
    // description, so "in between" is dropped.
    const auto score = LayaQuestion::fromTypeName("score", "how sure?",
                                                  {{"low"}, {"medium", "in between"}, {"high"}});
    EXPECT_EQ(score, LayaQuestion::fromLevels("how sure?", {"low", "medium", "high"}));

    // Rows are looked up by the names "true" and "false", not by position. The first "true" row
    // wins, a row without a second cell gives an absent description, and other names are passed
    // over.
    const auto noul = LayaQuestion::fromTypeName(
        "noul", "s", {{"true", "it holds"}, {"false"}, {"true", "ignored"}, {"maybe", "x"}});
    EXPECT_EQ(noul, LayaQuestion::noul("s", std::nullopt, "it holds"));

    // An empty row becomes an empty label instead of being skipped, and cells after the second are
    // dropped. Building does not validate, so such a question is rejected only once validate()
    // runs.
    const auto choice =
        LayaQuestion::fromTypeName("choice", "q", {{}, {"a", "first", "extra"}, {"b"}});
    EXPECT_EQ(choice, LayaQuestion::fromChoices(
                          "q", {{"", std::nullopt}, {"a", "first"}, {"b", std::nullopt}}));

    // Type names must match exactly: another case, an empty name and a trailing space are all
    // refused, and the error carries the name as it was given. The empty option list does not
    // matter, since the name already fails.
    for (const char* name : {"Score", "", "CHOICE", "noul "}) {
        try {
            LayaQuestion::fromTypeName(name, "q", {});
            FAIL() << name;
        } catch (const LayaError& error) {
            EXPECT_EQ(error, LayaError(LayaError::UnknownQuestionType{name}));
        }
    }
}

TEST(LayaQuestionType, RawValuesAreExact) {
    EXPECT_EQ(fromRaw<LayaQuestionType>("noul"), LayaQuestionType::noul);
    EXPECT_FALSE(fromRaw<LayaQuestionType>("NOUL"));
    EXPECT_FALSE(fromRaw<LayaQuestionType>(""));
    EXPECT_EQ(json::encode(LayaQuestionType::score), "\"score\"");
    EXPECT_EQ(json::decode<LayaQuestionType>("\"choice\""), LayaQuestionType::choice);
    EXPECT_THROW(json::decode<LayaQuestionType>("\"Choice\""), DecodingError);
}

// The two questions give the same prompt text but still count as different, so equality cannot be
// used to tell whether two prompts match.
TEST(LayaQuestion, EqualityTellsAbsentFromEmptyDescriptions) {
    EXPECT_NE(LayaQuestion::fromChoices("q", {{"a", std::nullopt}}),
              LayaQuestion::fromChoices("q", {{"a", ""}}));
    // The strings are the same, but one question is a choice and the other a scale, so the kind
    // takes part in equality.
    EXPECT_NE(LayaQuestion::fromLabels("q", {"a", "b"}), LayaQuestion::fromLevels("q", {"a", "b"}));
}

// ---- Readings of an answer ----------------------------------------------------------

LayaAnswer answerTo(LayaQuestion question, std::vector<float> probabilities) {
    // Nothing is validated and the lengths are not matched, which lets the tests build answers
    // with too few or too many probabilities.
    LayaAnswer answer;
    answer.question = std::move(question);
    answer.probabilities = std::move(probabilities);
    return answer;
}

TEST(LayaAnswer, Readings) {
    const auto choice = LayaQuestion::fromLabels("q", {"a", "b", "c"});
    // Indices 1 and 2 tie at 0.4, and the lower index wins.
    const auto tied = answerTo(choice, {0.2f, 0.4f, 0.4f});
    EXPECT_EQ(tied.bestIndex(), 1);
    EXPECT_EQ(tied.bestLabel(), "b");
    // Readings that belong to another question type are absent, not zero.
    EXPECT_FALSE(tied.expectedLevel());
    EXPECT_FALSE(tied.trueProbability());
    EXPECT_EQ(answerTo(choice, {0.9f}).bestIndex(), 0);
    // Without probabilities the best index is still 0, so callers cannot take it as proof that
    // something was scored.
    EXPECT_EQ(answerTo(choice, {}).bestIndex(), 0);

    const auto score =
        answerTo(LayaQuestion::fromLevels("q", {"low", "medium", "high"}), {0.2f, 0.3f, 0.5f});
    ASSERT_TRUE(score.expectedLevel());
    // The mean of the level numbers weighted by probability: 0 * 0.2 + 1 * 0.3 + 2 * 0.5 = 1.3.
    // The comparison tolerates float rounding.
    EXPECT_FLOAT_EQ(*score.expectedLevel(), 1.3f);
    EXPECT_EQ(score.bestLabel(), "2");
    // A score question without probabilities has an expected level of 0, whereas a choice question
    // has none at all.
    EXPECT_EQ(answerTo(LayaQuestion::fromLevels("q", {"a", "b"}), {}).expectedLevel(), 0.0f);

    const auto noul = answerTo(LayaQuestion::noul("s", std::nullopt, std::nullopt), {0.25f, 0.75f});
    // The probability of true is the second entry, matching the false-then-true label order; with
    // a single entry there is nothing to read.
    EXPECT_EQ(noul.trueProbability(), 0.75f);
    EXPECT_EQ(noul.bestLabel(), "true");
    EXPECT_FALSE(answerTo(noul.question, {1.0f}).trueProbability());

    // An answer with fewer labels than probabilities reads no label rather than past the end.
    EXPECT_EQ(answerTo(LayaQuestion::fromLabels("q", {"a"}), {0.1f, 0.9f}).bestLabel(), "");
}

} // namespace
} // namespace vx
