/*
 * Covers turning a list of decision questions into one request, and the request's JSON form in
 * both directions. The builder merges the questions into a map keyed by id and takes a single
 * state for all of them, so the tests look closely at what is kept when ids repeat. Decoding is
 * checked for tolerance of extra members and, in a table of broken inputs, for the path that each
 * error reports.
 */
#include <gtest/gtest.h>

#include "decisions/StandardQuestions.h"
#include "decisions/SystemOneRequest.h"

namespace vx {
namespace {

TEST(SystemOneRequest, BuilderCarriesEveryQuestionAsAChoice) {
    const auto request =
        makeSystemOneRequest("laya", {StandardQuestions::headerRowQuestion("rows"),
                                      StandardQuestions::docTypeQuestion("page text")});
    EXPECT_EQ(request.model, "laya");
    EXPECT_EQ(request.state, "rows"); // the first question's; the others' are not carried
    ASSERT_EQ(request.questions.size(), 2u);
    // at() throws for a missing id, which fails the test, whereas a non-const operator[] would add
    // an empty entry.
    const auto& header = request.questions.at("header_row");
    EXPECT_EQ(header.type, "choice");
    EXPECT_EQ(header.instructions, "Which of the first rows is the column header?");
    // The options become a map from id to description, so their order in the question is lost. The
    // "none" option is carried like the others.
    EXPECT_EQ(
        header.criteria,
        (std::map<std::string, std::string>{
            {"row1", "row 1"}, {"row2", "row 2"}, {"row3", "row 3"}, {"none", "no header row"}}));
    EXPECT_EQ(request.questions.at("doc_type").criteria.size(), 9u);
}

TEST(SystemOneRequest, BuilderEdgeCases) {
    // Without questions there is no first state to take, so the state is empty.
    const auto empty = makeSystemOneRequest("m", {});
    EXPECT_EQ(empty, (SystemOneRequest{"m", "", {}}));

    // The fourth argument is the state and the fifth the description of "none", which shows up
    // below as a criterion of its own.
    const DecisionQuestion first("q", "first?", {{"a", "A"}}, "s1", "no");
    const DecisionQuestion second("q", "second?", {{"b", "B"}}, "s2", "nope");
    // When ids repeat, the later question replaces the earlier one, yet the state still comes from
    // the first in the list: "s1" together with "second?". Repeated option ids work the other way
    // round and keep the first.
    const auto replaced = makeSystemOneRequest("m", {first, second});
    EXPECT_EQ(replaced.state, "s1");
    ASSERT_EQ(replaced.questions.size(), 1u);
    EXPECT_EQ(replaced.questions.at("q"),
              (SystemOneRequest::Question{"choice", "second?", {{"b", "B"}, {"none", "nope"}}}));

    // A repeated option id keeps the description offered first.
    const DecisionQuestion repeated("r", "?", {{"a", "first"}, {"a", "second"}}, "", "n");
    EXPECT_EQ(makeSystemOneRequest("m", {repeated}).questions.at("r").criteria.at("a"), "first");
}

TEST(SystemOneRequest, JsonFormRoundTrips) {
    const auto request = makeSystemOneRequest("laya", {StandardQuestions::headerRowQuestion("r")});
    const std::string text = json::encode(request);
    // The text is compared exactly. Members come in a fixed order and criteria sorted by key,
    // which is why "none" stands before "row1" although the question lists it last.
    EXPECT_EQ(text, R"({"model":"laya","state":"r","questions":{"header_row":{"type":"choice",)"
                    R"("instructions":"Which of the first rows is the column header?","criteria":)"
                    R"({"none":"no header row","row1":"row 1","row2":"row 2","row3":"row 3"}}}})");
    EXPECT_EQ(json::decode<SystemOneRequest>(text), request);

    // Decoding accepts members in any order and ignores unknown ones such as "x" and "version".
    // The type is kept as text, so "score" passes although the builder writes "choice".
    const auto withExtras = json::decode<SystemOneRequest>(
        R"({"questions":{"q":{"criteria":{},"instructions":"i","type":"score","x":1}},)"
        R"("state":"","model":"m","version":2})");
    EXPECT_EQ(withExtras, (SystemOneRequest{"m", "", {{"q", {"score", "i", {}}}}}));
}

struct BadRequestCase {
    const char* name;
    const char* text;
    const char* path; // where the error points
};

// Paths run from the root with dots between member names and map keys, as in
// questions.q.criteria.a. A missing member is named as if it were there, and an error at the root
// has an empty path. An absent state is an error, while an empty one is accepted.
const BadRequestCase kBadRequests[] = {
    {"MissingState", R"({"model":"m","questions":{}})", "state"},
    {"QuestionsAsArray", R"({"model":"m","state":"","questions":[]})", "questions"},
    {"QuestionWithoutType",
     R"({"model":"m","state":"","questions":{"q":{"instructions":"","criteria":{}}}})",
     "questions.q.type"},
    {"CriterionNotAString",
     R"({"model":"m","state":"","questions":{"q":{"type":"choice","instructions":"",)"
     R"("criteria":{"a":1}}}})",
     "questions.q.criteria.a"},
    {"NullModel", R"({"model":null,"state":"","questions":{}})", "model"},
    {"NotAnObject", R"("request")", ""},
};

class SystemOneRequestErrors : public ::testing::TestWithParam<BadRequestCase> {};

// One bad criterion deep inside a question must fail the whole decode, so a caller never receives
// a partly filled request.
TEST_P(SystemOneRequestErrors, FailTheWholeRequestAndNameThePlace) {
    try {
        json::decode<SystemOneRequest>(GetParam().text);
        FAIL() << "expected a DecodingError";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(SystemOneRequest, SystemOneRequestErrors,
                         ::testing::ValuesIn(kBadRequests),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
