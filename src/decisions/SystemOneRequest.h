#pragma once

// The request that puts a set of decision questions, in one message, to a
// question-answering system outside the cascade: which model answers, one context
// text shared by all questions, and each question with its options.

#include <map>
#include <string>
#include <vector>

#include "core/Json.h"
#include "decisions/DecisionQuestion.h"

namespace vx {

struct SystemOneRequest {
    struct Question {
        std::string type; // "choice" for every question the builder makes
        std::string instructions;
        // Option id to description. The order carries no meaning; a sorted map keeps
        // the encoded text the same from run to run.
        std::map<std::string, std::string> criteria;

        friend bool operator==(const Question&, const Question&) = default;
    };

    std::string model;
    std::string state;
    std::map<std::string, Question> questions; // by question id

    friend bool operator==(const SystemOneRequest&, const SystemOneRequest&) = default;
};

// The state is the first question's (empty without questions); a later question with
// an earlier one's id replaces it. Where a question repeats an option id, the first
// option's description is kept, as it is the one offered first.
SystemOneRequest makeSystemOneRequest(std::string model,
                                      const std::vector<DecisionQuestion>& questions);

void to_json(Json& json, const SystemOneRequest::Question& question);
void from_json(const Json& json, SystemOneRequest::Question& question);
void to_json(Json& json, const SystemOneRequest& request);
void from_json(const Json& json, SystemOneRequest& request);

} // namespace vx
