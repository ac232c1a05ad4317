/*
 * Composes the text of a failure to open a document at construction, and keeps the case and file
 * name beside it.
 */
#include "pipeline/PipelineError.h"

#include <utility>

namespace vx {

std::string PipelineError::message(Case which, const std::string& fileName) {
    switch (which) {
    case Case::unreadable:
        return fileName +
               " could not be opened: it is missing, empty, damaged, or not a PDF or image.";
    case Case::locked:
        return fileName +
               " is password-protected. Save a copy without the password, then import that copy.";
    case Case::tooManyPages:
        return fileName + " has more than " + std::to_string(maxDocumentPages) +
               " pages, more than one document may have. Split it, then import the parts.";
    }
    // Reached only by a value outside the three cases.
    return fileName;
}

// The base is initialised before the members, so the message is built before fileName is moved
// from.
PipelineError::PipelineError(Case which, std::string fileName)
    : Error(message(which, fileName))
    , case_(which)
    , fileName_(std::move(fileName)) {}

} // namespace vx
