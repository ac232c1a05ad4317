#pragma once

#include <string>

#include "platform/base/Error.h"

namespace vx {

// A file could not be read or written. what() names the file by its last path
// component and says why; callers that have a message of their own for the
// user map the kind to it.
class FileError : public Error {
public:
    enum class Kind {
        missing,        // nothing at the path, or a link to nothing
        notRegularFile, // a folder, device, pipe or socket
        tooLarge,       // larger than the reader's limit
        unreadable,     // the system refused to open or read it
        unwritable,     // the system refused to create, write or replace it
    };

    FileError(Kind kind, const std::string& message, int systemError = 0)
        : Error(message)
        , kind_(kind)
        , systemError_(systemError) {}

    Kind kind() const { return kind_; }
    // The errno value behind the failure, or 0 when the system reported none.
    int systemError() const { return systemError_; }

private:
    Kind kind_;
    int systemError_;
};

} // namespace vx
