#pragma once

// GoogleTest printers for document values, so a failed comparison shows the values as JSON.

#include <ostream>

#include "core/Document.h"
#include "core/Json.h"

namespace vx {

inline void PrintTo(const DocumentMetadata& metadata, std::ostream* out) {
    *out << json::encode(metadata);
}

} // namespace vx
