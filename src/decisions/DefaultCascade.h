#pragma once

#include <memory>

#include "decisions/DecisionCascade.h"
#include "decisions/LayaRuntime.h"

namespace vx {

// The cascade the extraction asks: the built-in keyword rules, then the runtime
// (none in the application, so that only the rules decide there), under the default
// confidence policy.
DecisionCascade makeDefaultCascade(std::shared_ptr<LayaRuntime> runtime = nullptr);

} // namespace vx
