/*
 * Gives each failure case of the model side its message and stores the case beside it. The text is
 * built once, at construction, from the payload; code that must tell cases apart reads the reason,
 * not the text.
 */
#include "decisions/LayaError.h"

#include <type_traits>

#include "decisions/LayaQuestion.h"

namespace vx {

namespace {

std::string describe(const LayaError::Reason& reason) {
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            // The branches are chosen at compile time because each payload has different fields; a
            // plain if would have to compile every branch for every case. The upper bound comes
            // from the shared constant, so the message follows it when it changes.
            if constexpr (std::is_same_v<Case, LayaError::InvalidOptionCount>)
                return "laya requires 2\u2013" + std::to_string(maximumLayaOptions) +
                       " options; received " + std::to_string(value.count) + ".";
            else if constexpr (std::is_same_v<Case, LayaError::EmptyOption>)
                return "laya option " + std::to_string(value.position) + " is empty.";
            else if constexpr (std::is_same_v<Case, LayaError::DuplicateOption>)
                return "laya choice option \"" + value.label + "\" is listed more than once.";
            else if constexpr (std::is_same_v<Case, LayaError::UnknownQuestionType>)
                return "laya question type must be choice, score, or noul; received " + value.name +
                       ".";
            else if constexpr (std::is_same_v<Case, LayaError::PromptTooLong>)
                return "laya prompt head needs " + std::to_string(value.tokens) +
                       " tokens; the largest loaded bucket is " +
                       std::to_string(value.maximumLength) + ".";
            else if constexpr (std::is_same_v<Case, LayaError::InvalidAsset>)
                return "Invalid laya asset: " + value.text;
            else if constexpr (std::is_same_v<Case, LayaError::InvalidModel>)
                return "Invalid laya model: " + value.text;
            else if constexpr (std::is_same_v<Case, LayaError::InvalidOutput>)
                return "Invalid laya output: " + value.text;
            else {
                // A case added to Reason without its own branch above lands here and stops the
                // build, rather than borrowing this message.
                static_assert(std::is_same_v<Case, LayaError::EmptyInstructions>);
                return "laya requires nonempty question instructions.";
            }
        },
        reason);
}

} // namespace

// The message is made from the parameter while it is still intact; the base is initialised before
// the member that takes it over.
LayaError::LayaError(Reason reason)
    : Error(describe(reason))
    , reason_(std::move(reason)) {}

} // namespace vx
