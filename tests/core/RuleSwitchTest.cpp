#include "core/RuleSwitch.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/concurrency/Tasks.h"

namespace vx {
namespace {

TEST(RuleSwitch, ParsesTheEnvironmentList) {
    EXPECT_TRUE(RuleSwitch::parseRuleList("").empty());
    EXPECT_EQ(RuleSwitch::parseRuleList(" year-inference ,, chain-repair\t,"),
              (RuleSet{"year-inference", "chain-repair"}));
    // U+00A0 is a space separator and is trimmed; a line break is kept.
    EXPECT_EQ(RuleSwitch::parseRuleList("\xC2\xA0totals-line"), (RuleSet{"totals-line"}));
    EXPECT_EQ(RuleSwitch::parseRuleList("totals-line\n"), (RuleSet{"totals-line\n"}));
}

TEST(RuleSwitch, BindingIsSeenByChildTasksAndEndsWithTheOperation) {
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("chain-repair"));
    RuleSwitch::withRulesOff({"chain-repair"}, [] {
        EXPECT_FALSE(RuleSwitch::isRuleEnabled("chain-repair"));
        std::vector<int> seen(8, -1);
        parallelFor(0, 8,
                    [&](int i) { seen[i] = RuleSwitch::isRuleEnabled("chain-repair") ? 1 : 0; });
        EXPECT_EQ(seen, std::vector<int>(8, 0));
        TaskGroup group;
        bool inGroup = true;
        group.run([&] { inGroup = RuleSwitch::isRuleEnabled("chain-repair"); });
        group.wait();
        EXPECT_FALSE(inGroup);
        bool inThread = true;
        spawnThread([&](std::stop_token) {
            inThread = RuleSwitch::isRuleEnabled("chain-repair");
        }).join();
        EXPECT_FALSE(inThread);
    });
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("chain-repair"));
}

TEST(RuleSwitch, InnermostBindingWinsAndIsRestoredAfterAThrow) {
    const auto outer = RuleSwitch::switchedOffRules().bind({"a"});
    EXPECT_THROW(RuleSwitch::withRulesOff({"b"},
                                          [] {
                                              EXPECT_TRUE(RuleSwitch::isRuleEnabled("a"));
                                              EXPECT_FALSE(RuleSwitch::isRuleEnabled("b"));
                                              throw std::runtime_error("stop");
                                          }),
                 std::runtime_error);
    EXPECT_FALSE(RuleSwitch::isRuleEnabled("a"));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("b"));
}

TEST(RuleSwitch, TableListSwitchesARuleForThatTableOnly) {
    ExtractedTable listed =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {}, 0, false, std::nullopt);
    ExtractedTable other = listed;
    ExtractedTable noList = listed;
    listed.rulesOff = std::vector<std::string>{"unstack-rows"};
    other.rulesOff = std::vector<std::string>{};
    EXPECT_FALSE(RuleSwitch::isRuleEnabledForTable("unstack-rows", listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable("repair-candidates", listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable("unstack-rows", other));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable("unstack-rows", noList));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled("unstack-rows"));
    RuleSwitch::withRulesOff({"unstack-rows"}, [&] {
        EXPECT_FALSE(RuleSwitch::isRuleEnabledForTable("unstack-rows", noList));
    });
}

} // namespace
} // namespace vx
