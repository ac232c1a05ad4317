// Questions, answers and requests arrive as JSON from stored results and outside
// deciders: any bytes must decode or fail with an Error, and whatever decodes must go
// through the keyword runtime and the cascade without a crash, a throw or a cleaned
// answer that breaks its promises.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "decisions/DefaultCascade.h"
#include "decisions/KeywordLayaRuntime.h"
#include "decisions/StandardQuestions.h"
#include "decisions/SystemOneRequest.h"

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

void checkCleaned(const vx::DecisionAnswer& cleaned, const vx::DecisionQuestion& question) {
    const auto ids = question.optionIDs();
    double sum = 0;
    for (std::size_t i = 0; i < cleaned.scores.size(); ++i) {
        const auto& score = cleaned.scores[i];
        check(std::isfinite(score.probability) && score.probability >= 0);
        check(std::find(ids.begin(), ids.end(), score.optionID) != ids.end());
        check(i == 0 || cleaned.scores[i - 1].probability >= score.probability);
        sum += score.probability;
    }
    check(!cleaned.scores.empty() && std::abs(sum - 1) < 1e-9);
}

void exerciseQuestion(const vx::DecisionQuestion& question) {
    check(vx::json::decode<vx::DecisionQuestion>(vx::json::encode(question)) == question);
    static const auto cascade =
        vx::makeDefaultCascade(std::make_shared<vx::KeywordLayaRuntime>(12));
    const auto outcome = vx::runCascade(cascade, question);
    if (const auto answer = outcome.answer())
        checkCleaned(*answer, question);
    (void)vx::makeSystemOneRequest("fuzz", {question});
}

void exerciseAnswer(const vx::DecisionAnswer& answer) {
    // Once against a fixed question, once against one that offers every option named.
    vx::DecisionQuestion offersAll(answer.questionID, "", {}, "", "");
    for (const auto& score : answer.scores)
        offersAll.options.push_back({score.optionID, ""});
    for (const auto& question : {vx::StandardQuestions::docTypeQuestion(""), offersAll}) {
        if (const auto cleaned = vx::normalizedAnswer(answer, question)) {
            checkCleaned(*cleaned, question);
            (void)vx::isConfident(vx::defaultConfidencePolicy(), *cleaned);
        }
    }
    (void)answer.margin();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        exerciseQuestion(vx::json::decode<vx::DecisionQuestion>(text));
    } catch (const vx::Error&) {
    }
    try {
        exerciseAnswer(vx::json::decode<vx::DecisionAnswer>(text));
    } catch (const vx::Error&) {
    }
    try {
        const auto request = vx::json::decode<vx::SystemOneRequest>(text);
        check(vx::json::decode<vx::SystemOneRequest>(vx::json::encode(request)) == request);
    } catch (const vx::Error&) {
    }
    return 0;
}
