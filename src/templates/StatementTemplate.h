#pragma once

// A statement template: one bank's printed statement layout, read from a JSON
// file among the application's resources. For now only its identity is read
// (id and country); the rest of the file is kept as read, untouched, for the
// full reading of the layout that comes later.

#include <string>
#include <string_view>

#include "core/Json.h"

namespace vx {

struct StatementTemplate {
    std::string id;
    std::string country;
    // The whole template object as read.
    Json json = Json::object();

    friend bool operator==(const StatementTemplate&, const StatementTemplate&) = default;
};

// Reads a template's identity from JSON text: an object whose "id" and
// "country" are strings. Throws DecodingError otherwise (malformed JSON, wrong
// types, missing keys).
StatementTemplate decodeStatementTemplate(std::string_view bytes);

} // namespace vx
