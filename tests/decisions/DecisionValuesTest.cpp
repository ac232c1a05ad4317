/*
 * Pins down how questions, answers and errors behave as plain values: what their constructors
 * change, how answers are ordered and read, how they are written to and read from JSON, and when
 * two of them are equal. A central contrast is that constructing a value normalizes it, by
 * appending a "none" option or sorting scores, while decoding keeps what the text holds. The JSON
 * tests compare whole strings, so key names and key order are both part of what is checked.
 */
#include <cmath>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

#include "decisions/DecisionAnswer.h"
#include "decisions/DecisionError.h"
#include "decisions/DecisionQuestion.h"
#include "decisions/DecisionTestSupport.h"

namespace vx {
namespace {

// Keeps order and duplicates, so a test can check sorting by ids alone. That also works for NaN
// scores, which are not equal even to themselves.
std::vector<std::string> idsOf(const std::vector<ScoredOption>& scores) {
    std::vector<std::string> ids;
    for (const auto& score : scores)
        ids.push_back(score.optionID);
    return ids;
}

TEST(DecisionQuestion, NoneOptionIsAppendedOnlyWhenMissing) {
    const DecisionQuestion yesNo("q", "?", {{"yes", ""}, {"no", ""}}, "s", "cannot tell");
    EXPECT_EQ(yesNo.optionIDs(), (std::vector<std::string>{"yes", "no", "none"}));
    EXPECT_EQ(yesNo.options.back().description, "cannot tell");

    // An existing "none" is recognised by its id wherever it stands: it keeps its place and its
    // own description, and the text "unused" is ignored.
    const DecisionQuestion noneFirst("q", "?", {{"none", "other"}, {"yes", ""}}, "s", "unused");
    EXPECT_EQ(noneFirst.options, (std::vector<DecisionOption>{{"none", "other"}, {"yes", ""}}));

    const DecisionQuestion empty("q", "?", {}, "", "nothing");
    EXPECT_EQ(empty.options, (std::vector<DecisionOption>{{"none", "nothing"}}));
}

TEST(DecisionAnswer, ConstructorSortsBestFirstAndStably) {
    // "a" and "c" tie at 0.2 and must stay in the order given, so a stable sort is needed: b, a,
    // c, d.
    const DecisionAnswer answer("q", {{"a", 0.2}, {"b", 0.5}, {"c", 0.2}, {"d", 0.1}},
                                DeciderKind::laya);
    EXPECT_EQ(idsOf(answer.scores), (std::vector<std::string>{"b", "a", "c", "d"}));
    // Unclean input is stored as given apart from the order.
    const DecisionAnswer raw("q", {{"x", 3}, {"x", 1}, {"y", -1}}, DeciderKind::rules);
    EXPECT_EQ(raw.scores, (std::vector<ScoredOption>{{"x", 3}, {"x", 1}, {"y", -1}}));
}

TEST(DecisionAnswer, NotANumberSortsLastWithoutDisturbingTheOthers) {
    // NaN compares false with every number, so a plain comparison would break the strict ordering
    // that sorting requires. NaN entries therefore go behind all numbers, and n1 and n2 keep their
    // order.
    const DecisionAnswer answer("q", {{"n1", nan}, {"a", 0.1}, {"n2", nan}, {"b", 0.7}, {"c", 0.1}},
                                DeciderKind::laya);
    EXPECT_EQ(idsOf(answer.scores), (std::vector<std::string>{"b", "a", "c", "n1", "n2"}));
}

TEST(DecisionAnswer, BestAndMarginReadTheStoredOrder) {
    const DecisionAnswer none("q", {}, DeciderKind::laya);
    EXPECT_EQ(none.margin(), 0);
    EXPECT_FALSE(none.best());
    EXPECT_FALSE(none.bestOptionID());

    const DecisionAnswer single("q", {{"a", 0.7}}, DeciderKind::laya);
    // With no runner-up the margin is the best probability itself, as if the second were 0.
    EXPECT_DOUBLE_EQ(single.margin(), 0.7);
    EXPECT_EQ(single.bestOptionID(), "a");

    // Sorting puts "a" first, so the margin is 0.6 - 0.3 = 0.3.
    const DecisionAnswer two("q", {{"b", 0.3}, {"a", 0.6}}, DeciderKind::laya);
    EXPECT_DOUBLE_EQ(two.margin(), 0.3);
    EXPECT_EQ(two.best(), (ScoredOption{"a", 0.6}));

    // A decoded answer keeps its stored order, worst first here.
    const auto decoded = json::decode<DecisionAnswer>(
        R"({"questionID":"q","scores":[{"optionID":"b","probability":0.3},)"
        R"({"optionID":"a","probability":0.6}],"decidedBy":"laya"})");
    // Best means the first stored entry, not the largest. With 0.3 stored ahead of 0.6 the margin
    // is negative, so code that reads decoded answers cannot assume a margin of at least 0.
    EXPECT_EQ(decoded.bestOptionID(), "b");
    EXPECT_DOUBLE_EQ(decoded.margin(), 0.3 - 0.6);
}

TEST(DecisionValues, JsonRoundTripsWithTheDocumentedKeys) {
    const DecisionQuestion question("doc_type", "What?", {{"a", "first"}}, "page text", "other");
    const std::string questionText = json::encode(question);
    // The constructor has already appended "none", so it is written out like any other option.
    // Decoding the text then gives an equal question without a second "none".
    EXPECT_EQ(questionText,
              R"({"id":"doc_type","instructions":"What?","options":[{"id":"a","description":)"
              R"("first"},{"id":"none","description":"other"}],"state":"page text"})");
    EXPECT_EQ(json::decode<DecisionQuestion>(questionText), question);

    const DecisionAnswer answer("doc_type", {{"a", 0.25}, {"none", 0.75}}, DeciderKind::laya);
    const std::string answerText = json::encode(answer);
    // The scores appear in sorted order, not in the order passed to the constructor, so "none"
    // with 0.75 comes first.
    EXPECT_EQ(answerText, R"({"questionID":"doc_type","scores":[{"optionID":"none","probability":)"
                          R"(0.75},{"optionID":"a","probability":0.25}],"decidedBy":"laya"})");
    EXPECT_EQ(json::decode<DecisionAnswer>(answerText), answer);
    for (const auto kind : allCases<DeciderKind>())
        EXPECT_EQ(fromRaw<DeciderKind>(toRaw(kind)), kind);
}

TEST(DecisionValues, DecodedQuestionGainsNoNoneOption) {
    // Decoding does not append the missing "none", and the unknown key "extra" is ignored rather
    // than refused.
    const auto question = json::decode<DecisionQuestion>(
        R"({"id":"q","instructions":"","options":[{"id":"a","description":""}],"state":"",)"
        R"("extra":1})");
    EXPECT_EQ(question.optionIDs(), (std::vector<std::string>{"a"}));
}

struct BadJsonCase {
    const char* name;
    const char* text;
    // Selects which of the two types the text is decoded as.
    bool isAnswer;
};

// The rows cover a missing key, a wrong type, a null and an unknown decider name. An error deep
// inside, such as one option without a description, must fail the whole value instead of dropping
// that option.
const BadJsonCase kBadJson[] = {
    {"AnswerWithUnknownDecider", R"({"questionID":"q","scores":[],"decidedBy":"model"})", true},
    {"AnswerWithoutScores", R"({"questionID":"q","decidedBy":"laya"})", true},
    {"AnswerWithTextProbability",
     R"({"questionID":"q","scores":[{"optionID":"a","probability":"1"}],"decidedBy":"laya"})",
     true},
    {"AnswerWithNullQuestionID", R"({"questionID":null,"scores":[],"decidedBy":"laya"})", true},
    {"AnswerAsArray", R"([])", true},
    {"QuestionWithoutState", R"({"id":"q","instructions":"","options":[]})", false},
    {"QuestionOptionWithoutDescription",
     R"({"id":"q","instructions":"","options":[{"id":"a"}],"state":""})", false},
    {"QuestionWithNumericID", R"({"id":7,"instructions":"","options":[],"state":""})", false},
    {"QuestionOptionsAsObject", R"({"id":"q","instructions":"","options":{},"state":""})", false},
};

class DecisionJsonErrors : public ::testing::TestWithParam<BadJsonCase> {};

TEST_P(DecisionJsonErrors, FailTheWholeValue) {
    const auto& param = GetParam();
    if (param.isAnswer)
        EXPECT_THROW(json::decode<DecisionAnswer>(param.text), DecodingError);
    else
        EXPECT_THROW(json::decode<DecisionQuestion>(param.text), DecodingError);
}

INSTANTIATE_TEST_SUITE_P(Decoding, DecisionJsonErrors, ::testing::ValuesIn(kBadJson),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecisionValues, EqualityAndHashingCoverEveryField) {
    const DecisionAnswer answer("q", {{"a", 0.5}, {"b", 0.5}}, DeciderKind::laya);
    DecisionAnswer otherKind = answer;
    otherKind.decidedBy = DeciderKind::user;
    DecisionAnswer otherOrder = answer;
    // Both probabilities are 0.5, so the swap changes nothing but the order, and order alone must
    // make answers unequal.
    std::swap(otherOrder.scores[0], otherOrder.scores[1]);
    EXPECT_NE(answer, otherKind);
    EXPECT_NE(answer, otherOrder);
    EXPECT_EQ((ScoredOption{"a", 0.0}), (ScoredOption{"a", -0.0}));
    // Equal values must hash equally. 0.0 and -0.0 compare equal but differ in their bits, so
    // hashing the raw bits would break unordered containers.
    EXPECT_EQ(std::hash<ScoredOption>{}({"a", 0.0}), std::hash<ScoredOption>{}({"a", -0.0}));

    const std::unordered_set<DecisionAnswer> answers{answer, otherKind, otherOrder, answer};
    // Four entries go in, and the repeated answer collapses into one, leaving 3.
    EXPECT_EQ(answers.size(), 3u);
    const DecisionQuestion question("q", "?", {}, "s", "n");
    DecisionQuestion otherState = question;
    otherState.state = "t";
    const std::unordered_set<DecisionQuestion> questions{question, otherState, question};
    EXPECT_EQ(questions.size(), 2u);
}

TEST(DecisionError, EqualityGoesByCaseAndPayload) {
    const DecisionError tooMany(DecisionError::TooManyOptions{13, 12});
    EXPECT_EQ(tooMany, DecisionError(DecisionError::TooManyOptions{13, 12}));
    EXPECT_NE(tooMany, DecisionError(DecisionError::TooManyOptions{13, 5}));
    // The same text under a different case is still a different error.
    EXPECT_NE(DecisionError(DecisionError::Unavailable{"x"}),
              DecisionError(DecisionError::InvalidAnswer{"x"}));
    // For an invalid answer the message is the payload text itself; for too many options the test
    // asks only that the count appears somewhere in it.
    EXPECT_STREQ(DecisionError(DecisionError::InvalidAnswer{"expected 3 scores, got 2"}).what(),
                 "expected 3 scores, got 2");
    EXPECT_NE(std::string(tooMany.what()).find("13"), std::string::npos);
}

} // namespace
} // namespace vx
