/*
 * Puts the rules ahead of the runtime's decider, which stays in the list even when the runtime is
 * null.
 */
#include "decisions/DefaultCascade.h"

#include "decisions/LayaDecider.h"
#include "decisions/RuleDecider.h"

namespace vx {

DecisionCascade makeDefaultCascade(std::shared_ptr<LayaRuntime> runtime) {
    return {{std::make_shared<RuleDecider>(BuiltInRules::defaultRules()),
             std::make_shared<LayaDecider>(std::move(runtime))},
            defaultConfidencePolicy()};
}

} // namespace vx
