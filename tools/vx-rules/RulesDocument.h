#pragma once

// docs/rules.md as the rule catalogue gives it: every rule by owning module,
// with its kind, origin, the layout class it serves and the case that fails
// with it off (or why there is none), then the thresholds the rules own, then
// the names that are rules no more.

#include <string>

namespace vx::rulesdocument {

std::string markdown();
// Every rule's name, one a line, in catalogue order: what VX_RULES_OFF takes.
std::string names();

} // namespace vx::rulesdocument
