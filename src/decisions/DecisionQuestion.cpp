/*
 * Builds multiple-choice questions and converts them to and from JSON. Only the five-argument
 * constructor guarantees a "none" option; decoding fills a question field by field and takes the
 * options exactly as stored, so writing a question and reading it back gives an equal one.
 */
#include "decisions/DecisionQuestion.h"

#include <algorithm>

namespace vx {

DecisionQuestion::DecisionQuestion(std::string id_, std::string instructions_,
                                   std::vector<DecisionOption> options_, std::string state_,
                                   std::string_view noneDescription)
    : id(std::move(id_))
    , instructions(std::move(instructions_))
    , options(std::move(options_))
    , state(std::move(state_)) {
    // Tests the member, because options_ has already been moved from. The id must match exactly:
    // options "row1" and "row2" become three, while a list that already holds "none" keeps its own
    // wording and position.
    const bool hasNone = std::any_of(options.begin(), options.end(),
                                     [](const auto& option) { return option.id == noneOptionID; });
    if (!hasNone)
        options.push_back({std::string(noneOptionID), std::string(noneDescription)});
}

std::vector<std::string> DecisionQuestion::optionIDs() const {
    std::vector<std::string> ids;
    ids.reserve(options.size());
    for (const auto& option : options)
        ids.push_back(option.id);
    return ids;
}

void to_json(Json& json, const DecisionOption& option) {
    json = Json::object();
    json::put(json, "id", option.id);
    json::put(json, "description", option.description);
}

void from_json(const Json& json, DecisionOption& option) {
    json::expectObject(json, "an option");
    option.id = json::required<std::string>(json, "id");
    option.description = json::required<std::string>(json, "description");
}

void to_json(Json& json, const DecisionQuestion& question) {
    json = Json::object();
    json::put(json, "id", question.id);
    json::put(json, "instructions", question.instructions);
    json::put(json, "options", question.options);
    json::put(json, "state", question.state);
}

// Fields are overwritten one at a time, so if a later one throws, the earlier ones already hold
// the new values.
void from_json(const Json& json, DecisionQuestion& question) {
    json::expectObject(json, "a question");
    question.id = json::required<std::string>(json, "id");
    question.instructions = json::required<std::string>(json, "instructions");
    question.options = json::required<std::vector<DecisionOption>>(json, "options");
    question.state = json::required<std::string>(json, "state");
}

} // namespace vx
