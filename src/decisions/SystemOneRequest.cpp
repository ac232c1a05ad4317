/*
 * Builds a request from decision questions and converts it to and from JSON. Encoding and decoding
 * use the same key names and must be changed together. Decoding goes from the request through its
 * questions to their criteria, and requiredMembers reads both maps, so a failure deep inside is
 * reported with the keys that lead to it.
 */
#include "decisions/SystemOneRequest.h"

namespace vx {

namespace {

// Every member of an object, each read as T; a failing member names its key.
template <typename T>
std::map<std::string, T> requiredMembers(const Json& json, std::string_view key) {
    const Json* members = json::detail::find(json, key);
    // An explicit null counts as missing, while a value of another type gets its own message.
    if (members == nullptr || members->is_null())
        throw DecodingError(std::string(key), "missing value");
    if (!members->is_object())
        throw DecodingError(std::string(key), "expected an object");
    std::map<std::string, T> result;
    for (const auto& [name, value] : members->items()) {
        try {
            result.insert_or_assign(name, json::detail::convert<T>(value));
        } catch (...) {
            // The inner rethrow adds the member's name, and the outer one then adds the key of the
            // enclosing object. The path so grows from the inside out: a bad "invoice" entry
            // passes through "criteria", then "doc_type", then "questions".
            try {
                json::detail::rethrowUnder(name);
            } catch (...) {
                json::detail::rethrowUnder(key);
            }
        }
    }
    return result;
}

} // namespace

SystemOneRequest makeSystemOneRequest(std::string model,
                                      const std::vector<DecisionQuestion>& questions) {
    SystemOneRequest request;
    request.model = std::move(model);
    // Only one state is sent, so the states of later questions are not read; the questions passed
    // together should share one context text.
    if (!questions.empty())
        request.state = questions.front().state;
    for (const auto& question : questions) {
        SystemOneRequest::Question entry{"choice", question.instructions, {}};
        // try_emplace leaves an existing entry alone: for options "a: 10" and then "a: 20", the
        // description stays "10".
        for (const auto& option : question.options)
            entry.criteria.try_emplace(option.id, option.description);
        // The opposite choice to the options above: the whole earlier entry is replaced, and its
        // criteria are not merged with the new ones.
        request.questions.insert_or_assign(question.id, std::move(entry));
    }
    return request;
}

void to_json(Json& json, const SystemOneRequest::Question& question) {
    json = Json::object();
    json::put(json, "type", question.type);
    json::put(json, "instructions", question.instructions);
    json::put(json, "criteria", question.criteria);
}

void from_json(const Json& json, SystemOneRequest::Question& question) {
    json::expectObject(json, "a question");
    question.type = json::required<std::string>(json, "type");
    question.instructions = json::required<std::string>(json, "instructions");
    question.criteria = requiredMembers<std::string>(json, "criteria");
}

void to_json(Json& json, const SystemOneRequest& request) {
    json = Json::object();
    json::put(json, "model", request.model);
    json::put(json, "state", request.state);
    json::put(json, "questions", request.questions);
}

// Members are assigned one after another, so when decoding throws, the request may already hold
// some of the new values.
void from_json(const Json& json, SystemOneRequest& request) {
    json::expectObject(json, "a request");
    request.model = json::required<std::string>(json, "model");
    request.state = json::required<std::string>(json, "state");
    request.questions = requiredMembers<SystemOneRequest::Question>(json, "questions");
}

} // namespace vx
