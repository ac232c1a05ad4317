#pragma once

// The library's record files write "/" inside strings as "\/"; every reader
// of JSON accepts both forms, so only the writer needs this.

#include <string>

#include "core/Json.h"

namespace vx::json {

// The compact text of `dump`, with each "/" written as "\/". Fails with
// EncodingError when a number is not finite.
std::string dumpEscapingSlashes(const Json& json);

} // namespace vx::json
