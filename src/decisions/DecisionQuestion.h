#pragma once

// A multiple-choice question that the extraction rules could not settle: what
// kind of document this is, which row is the header, what a column holds.

#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"

namespace vx {

struct DecisionOption {
    std::string id;          // unique within its question, for example "row2" or "none"
    std::string description; // the option in words; may be empty

    friend bool operator==(const DecisionOption&, const DecisionOption&) = default;
};

struct DecisionQuestion {
    // The option that says none of the others applies, or that nobody can tell.
    static constexpr std::string_view noneOptionID = "none";

    std::string id; // snake case or dotted: "doc_type", "field.total"
    std::string instructions;
    std::vector<DecisionOption> options; // in the order they are offered
    std::string state;                   // the context the question is about

    DecisionQuestion() = default;
    // Appends a "none" option described by `noneDescription` unless one of the
    // given options already has that id; then the options stay as given. Decoding
    // and assigning the fields later add nothing.
    DecisionQuestion(std::string id, std::string instructions, std::vector<DecisionOption> options,
                     std::string state, std::string_view noneDescription);

    std::vector<std::string> optionIDs() const;

    friend bool operator==(const DecisionQuestion&, const DecisionQuestion&) = default;
};

void to_json(Json& json, const DecisionOption& option);
void from_json(const Json& json, DecisionOption& option);
void to_json(Json& json, const DecisionQuestion& question);
void from_json(const Json& json, DecisionQuestion& question);

} // namespace vx

template <> struct std::hash<vx::DecisionOption> {
    std::size_t operator()(const vx::DecisionOption& option) const noexcept {
        return vx::Hasher().add(option.id).add(option.description).value();
    }
};

template <> struct std::hash<vx::DecisionQuestion> {
    std::size_t operator()(const vx::DecisionQuestion& question) const noexcept {
        return vx::Hasher()
            .add(question.id)
            .add(question.instructions)
            .add(question.options)
            .add(question.state)
            .value();
    }
};
