#pragma once

// The one error of the question-answering model side, with a fixed message per case.
// Errors of the platform underneath (files, model loading) pass through unchanged.

#include <string>
#include <variant>

#include "platform/base/Error.h"

namespace vx {

class LayaError : public Error {
public:
    // A question offers fewer than 2 or more than 32 options.
    struct InvalidOptionCount {
        int count = 0;
        friend bool operator==(const InvalidOptionCount&, const InvalidOptionCount&) = default;
    };
    // The option at this position (from 0) has an empty label.
    struct EmptyOption {
        int position = 0;
        friend bool operator==(const EmptyOption&, const EmptyOption&) = default;
    };
    // A choice label appears twice.
    struct DuplicateOption {
        std::string label;
        friend bool operator==(const DuplicateOption&, const DuplicateOption&) = default;
    };
    // A question type name other than "choice", "score" or "noul".
    struct UnknownQuestionType {
        std::string name;
        friend bool operator==(const UnknownQuestionType&, const UnknownQuestionType&) = default;
    };
    // The instructions and options alone need more tokens than the largest bucket holds.
    struct PromptTooLong {
        int tokens = 0;
        int maximumLength = 0;
        friend bool operator==(const PromptTooLong&, const PromptTooLong&) = default;
    };
    // A missing, unreadable or failed file, download or checksum.
    struct InvalidAsset {
        std::string text;
        friend bool operator==(const InvalidAsset&, const InvalidAsset&) = default;
    };
    // Model metadata, interface or bucket problems.
    struct InvalidModel {
        std::string text;
        friend bool operator==(const InvalidModel&, const InvalidModel&) = default;
    };
    // Model outputs of the wrong type, size or value.
    struct InvalidOutput {
        std::string text;
        friend bool operator==(const InvalidOutput&, const InvalidOutput&) = default;
    };
    struct EmptyInstructions {
        friend bool operator==(const EmptyInstructions&, const EmptyInstructions&) = default;
    };
    using Reason =
        std::variant<InvalidOptionCount, EmptyOption, DuplicateOption, UnknownQuestionType,
                     PromptTooLong, InvalidAsset, InvalidModel, InvalidOutput, EmptyInstructions>;

    explicit LayaError(Reason reason);

    const Reason& reason() const { return reason_; }

    // Equal when the same case carries equal payloads.
    friend bool operator==(const LayaError& a, const LayaError& b) {
        return a.reason_ == b.reason_;
    }

private:
    Reason reason_;
};

} // namespace vx
