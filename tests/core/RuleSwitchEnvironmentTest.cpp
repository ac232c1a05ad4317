// Runs with VX_RULES_OFF set (see CMakeLists.txt): the variable is read once
// per process, so it has a program of its own.

#include "core/RuleSwitch.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The variable also holds a misspelt name and one in capitals: they switch
// nothing off, and the process runs on.
TEST(RuleSwitchEnvironment, NamesInTheVariableAreOffForTheWholeProcess) {
    EXPECT_EQ(RuleSwitch::environmentRulesOff(),
              (RuleSet{Rule::cardStatement, Rule::yearInference}));
    EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::yearInference));
    EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::cardStatement));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
    // A binding cannot switch an environment rule back on.
    RuleSwitch::withRulesOff({},
                             [] { EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::yearInference)); });
}

} // namespace
} // namespace vx
