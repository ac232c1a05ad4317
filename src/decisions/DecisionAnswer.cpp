/*
 * Orders a decider's scores once, at construction, and afterwards finds the best option and its
 * lead by position alone. Those queries never check the order, so for an answer that was decoded,
 * or changed after construction, they reflect whatever order is stored. The JSON functions use the
 * same keys in both directions, and decoding fills the fields directly, bypassing the sorting
 * constructor.
 */
#include "decisions/DecisionAnswer.h"

#include <algorithm>
#include <cmath>

namespace vx {

DecisionAnswer::DecisionAnswer(std::string questionID_, std::vector<ScoredOption> scores_,
                               DeciderKind decidedBy_)
    : questionID(std::move(questionID_))
    , scores(std::move(scores_))
    , decidedBy(decidedBy_) {
    // A plain `>` is no strict weak order once a NaN is present, and sorting with it
    // is undefined behaviour; NaN therefore ranks below every number.
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
        // With b NaN, a goes first only if it is a number, so two NaNs tie and keep their given
        // order. With only a NaN, the comparison below is false. Probabilities 0.2, NaN, 0.7 end
        // up as 0.7, 0.2, NaN.
        if (std::isnan(b.probability))
            return !std::isnan(a.probability);
        return a.probability > b.probability;
    });
}

std::optional<ScoredOption> DecisionAnswer::best() const {
    if (scores.empty())
        return std::nullopt;
    return scores.front();
}

std::optional<std::string> DecisionAnswer::bestOptionID() const {
    if (scores.empty())
        return std::nullopt;
    return scores.front().optionID;
}

double DecisionAnswer::margin() const {
    if (scores.empty())
        return 0;
    if (scores.size() == 1)
        return scores[0].probability;
    // Negative when the stored order is ascending, as a decoded answer's may be.
    return scores[0].probability - scores[1].probability;
}

void to_json(Json& json, const ScoredOption& score) {
    json = Json::object();
    json::put(json, "optionID", score.optionID);
    json::put(json, "probability", score.probability);
}

void from_json(const Json& json, ScoredOption& score) {
    json::expectObject(json, "a scored option");
    score.optionID = json::required<std::string>(json, "optionID");
    score.probability = json::required<double>(json, "probability");
}

void to_json(Json& json, const DecisionAnswer& answer) {
    json = Json::object();
    json::put(json, "questionID", answer.questionID);
    json::put(json, "scores", answer.scores);
    json::put(json, "decidedBy", answer.decidedBy);
}

void from_json(const Json& json, DecisionAnswer& answer) {
    json::expectObject(json, "an answer");
    answer.questionID = json::required<std::string>(json, "questionID");
    answer.scores = json::required<std::vector<ScoredOption>>(json, "scores");
    answer.decidedBy = json::required<DeciderKind>(json, "decidedBy");
}

} // namespace vx
