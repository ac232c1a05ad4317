// Targets built on the document model: the standard headers and the JSON library.
#include "Std.h"

#include <nlohmann/json.hpp>
