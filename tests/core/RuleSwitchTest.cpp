#include "core/RuleSwitch.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/RuleCatalogue.h"
#include "platform/concurrency/Tasks.h"

namespace vx {
namespace {

TEST(RuleSwitch, ParsesTheEnvironmentList) {
    EXPECT_TRUE(RuleSwitch::parseRuleList("").empty());
    EXPECT_EQ(RuleSwitch::parseRuleList(" year-inference ,, chain-repair\t,"),
              (RuleSet{Rule::yearInference, Rule::chainRepair}));
    // U+00A0 is a space separator and is trimmed; a line break is kept.
    EXPECT_EQ(RuleSwitch::parseRuleList("\xC2\xA0totals-line"), (RuleSet{Rule::totalsLine}));
    EXPECT_EQ(RuleSwitch::ruleListNames("totals-line\n,"),
              std::vector<std::string>{"totals-line\n"});
    EXPECT_THROW(RuleSwitch::parseRuleList("totals-line\n"), UnknownRuleError);
}

struct RefusalCase {
    const char* name;
    const char* list;
    std::string refused;
    std::string says;
};

class RefusedRuleLists : public ::testing::TestWithParam<RefusalCase> {};

// The message names what was refused and helps to mend it: the rule the name
// most likely meant, or what took the place of a name that was a rule once.
TEST_P(RefusedRuleLists, NameTheFirstUnknownNameAndHowToMendIt) {
    try {
        RuleSwitch::parseRuleList(GetParam().list);
        FAIL() << "accepted";
    } catch (const UnknownRuleError& error) {
        EXPECT_EQ(error.name(), GetParam().refused);
        const std::string message = error.what();
        EXPECT_NE(message.find("\"" + GetParam().refused + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    }
}

const RefusalCase refusalCases[] = {
    {"Misspelt", "year-inference, chian-repair", "chian-repair", "did you mean \"chain-repair\"?"},
    {"CaseDiffers", "Year-Inference", "Year-Inference", "did you mean \"year-inference\"?"},
    {"NothingClose", "chain-repair,zz", "zz", "is no rule (docs/rules.md lists the rules)"},
    {"FirstOfTwo", "bogus-one,bogus-two", "bogus-one", "is no rule"},
    {"EngineSettingMoved", "ppocr-line-threads", "ppocr-line-threads",
     "no rule any more: now the option PPOCREngineOptions::lineThreads"},
};

INSTANTIATE_TEST_SUITE_P(RuleSwitch, RefusedRuleLists, ::testing::ValuesIn(refusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuleSwitch, BindingIsSeenByChildTasksAndEndsWithTheOperation) {
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
    RuleSwitch::withRulesOff({Rule::chainRepair}, [] {
        EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
        std::vector<int> seen(8, -1);
        parallelFor(0, 8,
                    [&](int i) { seen[i] = RuleSwitch::isRuleEnabled(Rule::chainRepair) ? 1 : 0; });
        EXPECT_EQ(seen, std::vector<int>(8, 0));
        TaskGroup group;
        bool inGroup = true;
        group.run([&] { inGroup = RuleSwitch::isRuleEnabled(Rule::chainRepair); });
        group.wait();
        EXPECT_FALSE(inGroup);
        bool inThread = true;
        spawnThread([&](std::stop_token) {
            inThread = RuleSwitch::isRuleEnabled(Rule::chainRepair);
        }).join();
        EXPECT_FALSE(inThread);
    });
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
}

TEST(RuleSwitch, InnermostBindingWinsAndIsRestoredAfterAThrow) {
    const auto outer = RuleSwitch::switchedOffRules().bind({Rule::chainRepair});
    EXPECT_THROW(
        RuleSwitch::withRulesOff({Rule::totalsLine},
                                 [] {
                                     EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
                                     EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::totalsLine));
                                     throw std::runtime_error("stop");
                                 }),
        std::runtime_error);
    EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::totalsLine));
}

TEST(RuleSwitch, TableListSwitchesARuleForThatTableOnly) {
    ExtractedTable listed =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {}, 0, false, std::nullopt);
    ExtractedTable other = listed;
    ExtractedTable noList = listed;
    RuleSwitch::switchOffForTable(Rule::unstackRows, listed);
    other.rulesOff = std::vector<std::string>{};
    EXPECT_FALSE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::repairCandidates, listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, other));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, noList));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::unstackRows));
    RuleSwitch::withRulesOff({Rule::unstackRows}, [&] {
        EXPECT_FALSE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, noList));
    });
}

// A saved table keeps the names it was saved with: one that is no rule's now
// switches nothing off, and the others still do.
TEST(RuleSwitch, NamesNoRuleHasInATableListAreIgnored) {
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {}, 0, false, std::nullopt);
    table.rulesOff = std::vector<std::string>{"ppocr-line-threads", "no-such-rule"};
    RuleSwitch::switchOffForTable(Rule::zeroDetailLine, table);
    const auto decoded = json::decode<ExtractedTable>(json::encode(table));
    EXPECT_EQ(decoded.rulesOff, table.rulesOff);
    for (const RuleRow& row : ruleCatalogue())
        EXPECT_EQ(RuleSwitch::isRuleEnabledForTable(row.rule, decoded),
                  row.rule != Rule::zeroDetailLine)
            << row.name;
}

} // namespace
} // namespace vx
