#pragma once

// The two ways a document fails to open. The message names the file (never a
// full path) and says what the user can do.

#include <string>

#include "core/Json.h"
#include "platform/base/Error.h"

namespace vx {

class PipelineError : public Error {
public:
    enum class Case { unreadable, locked };

    PipelineError(Case which, std::string fileName);

    Case which() const { return case_; }
    const std::string& fileName() const { return fileName_; }

    // The file name followed directly by the case's sentence.
    static std::string message(Case which, const std::string& fileName);

private:
    Case case_;
    std::string fileName_;
};

template <> struct EnumTraits<PipelineError::Case> {
    static constexpr std::array<EnumEntry<PipelineError::Case>, 2> entries{{
        {PipelineError::Case::unreadable, "unreadable"},
        {PipelineError::Case::locked, "locked"},
    }};
};

} // namespace vx
