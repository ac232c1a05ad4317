// Runs with VX_RULES_OFF set (see CMakeLists.txt): the variable is read once
// per process, so it has a program of its own.

#include "core/RuleSwitch.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(RuleSwitchEnvironment, NamesInTheVariableAreOffForTheWholeProcess) {
    EXPECT_EQ(RuleSwitch::environmentRulesOff(), (RuleSet{"card-statement", "year-inference"}));
    EXPECT_FALSE(RuleSwitch::isRuleEnabled("year-inference"));
    EXPECT_FALSE(RuleSwitch::isRuleEnabled("card-statement"));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("chain-repair"));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("Year-Inference")); // case-sensitive
    // A binding cannot switch an environment rule back on.
    RuleSwitch::withRulesOff({}, [] { EXPECT_FALSE(RuleSwitch::isRuleEnabled("year-inference")); });
}

} // namespace
} // namespace vx
