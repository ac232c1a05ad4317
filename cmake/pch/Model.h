// Targets built on the document model: the standard headers, the JSON library and our JSON
// conventions.
#include "Std.h"

#include <nlohmann/json.hpp>

#include "core/Json.h"
