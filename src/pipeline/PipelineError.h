#pragma once

// The ways a document fails to open. The message names the file (never a full
// path) and says what the user can do.

#include <string>

#include "core/Json.h"
#include "platform/base/Error.h"

namespace vx {

// A PDF with more pages, or an image file with more frames, is refused before
// any page is read: no statement comes near it, and reading one would take
// hours.
inline constexpr int maxDocumentPages = 5000;

class PipelineError : public Error {
public:
    enum class Case { unreadable, locked, tooManyPages };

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
    static constexpr std::array<EnumEntry<PipelineError::Case>, 3> entries{{
        {PipelineError::Case::unreadable, "unreadable"},
        {PipelineError::Case::locked, "locked"},
        {PipelineError::Case::tooManyPages, "tooManyPages"},
    }};
};

} // namespace vx
