/*
 * Checks the ways a rule is switched off: by a parsed list of names, by a binding around an
 * operation, and by the list a table carries. Names that match no rule drop out when a list is
 * parsed. A binding reaches the tasks and threads started inside it and ends with its scope, while
 * a table's list counts for that table alone, on top of the binding. The tests expect the rules
 * they ask about to be on at the start, so the process must run without an environment list that
 * names them.
 */
#include "core/RuleSwitch.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/RuleCatalogue.h"
#include "platform/concurrency/Tasks.h"

namespace vx {
namespace {

TEST(RuleSwitch, ParsesTheEnvironmentList) {
    EXPECT_TRUE(RuleSwitch::parseRuleList("").empty());
    // Blank entries between commas vanish, and spaces and tabs around a name are trimmed, so five
    // entries give two rules.
    EXPECT_EQ(RuleSwitch::parseRuleList(" year-inference ,, chain-repair\t,"),
              (RuleSet{Rule::yearInference, Rule::chainRepair}));
    // U+00A0 is a space separator and is trimmed; a line break is kept.
    EXPECT_EQ(RuleSwitch::parseRuleList("\xC2\xA0totals-line"), (RuleSet{Rule::totalsLine}));
    // ruleListNames gives the names before they are matched to rules, which makes the kept line
    // break visible.
    EXPECT_EQ(RuleSwitch::ruleListNames("totals-line\n,"),
              std::vector<std::string>{"totals-line\n"});
}

struct NameListCase {
    const char* name;
    const char* list;
    // The exact set expected: a rule too many fails as much as one missing.
    RuleSet off;
};

class NamesNoRuleHas : public ::testing::TestWithParam<NameListCase> {};

// No code asks about a name no rule has: it switches nothing off, is not
// reported, and leaves the names beside it working.
TEST_P(NamesNoRuleHas, SwitchNothingOffAndStopNothing) {
    EXPECT_EQ(RuleSwitch::parseRuleList(GetParam().list), GetParam().off);
}

// Matching is exact: "Year-Inference" differs by its capitals and "totals-line\n" by its line
// break, so neither finds its rule.
const NameListCase unknownNameCases[] = {
    {"Misspelt", "year-inference, chian-repair", {Rule::yearInference}},
    {"CaseDiffers", "Year-Inference,chain-repair", {Rule::chainRepair}},
    {"LineBreakKept", "totals-line\n", {}},
    {"OnlyUnknown", "bogus-one,bogus-two", {}},
    {"NameThatWasARuleOnce", "ppocr-line-threads, od-suffix", {Rule::odSuffix}},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(RuleSwitch, NamesNoRuleHas, ::testing::ValuesIn(unknownNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "template-summary-totals" was one rule before it was split into the
// heuristics it gated; the name still switches all of them off, in the
// variable and in a saved table's list, and leaves every other rule on.
TEST(RuleSwitch, TheNameOfASplitRuleSwitchesOffEachOfItsParts) {
    const RuleSet off = RuleSwitch::parseRuleList("template-summary-totals, od-suffix");
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {}, 0, false, std::nullopt);
    // The table stores the old name as text; it is resolved to the parts when a rule is asked
    // about.
    table.rulesOff = std::vector<std::string>{"template-summary-totals"};
    const RuleSet parts{Rule::templateHeaderWordRuns,     Rule::templatePeriodDatedLine,
                        Rule::templateSectionStarts,      Rule::templateSummaryBox,
                        Rule::templateYearToDatePeriod,   Rule::summaryLabelsAnyCase,
                        Rule::interestOnPurchasesApart,   Rule::templateDatesInOrder,
                        Rule::templateVerdictArbitration, Rule::fastReadingSkipsScanCheck};
    // Walking the whole catalogue also catches a rule switched off by mistake. The two checks
    // differ at od-suffix, which only the parsed list names.
    for (const RuleRow& row : ruleCatalogue()) {
        EXPECT_EQ(off.contains(row.rule), parts.contains(row.rule) || row.rule == Rule::odSuffix)
            << row.name;
        EXPECT_EQ(RuleSwitch::isRuleEnabledForTable(row.rule, table), !parts.contains(row.rule))
            << row.name;
    }
}

TEST(RuleSwitch, BindingIsSeenByChildTasksAndEndsWithTheOperation) {
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
    RuleSwitch::withRulesOff({Rule::chainRepair}, [] {
        EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
        // Starting at -1 tells an index that never ran from one that saw the rule off (0). The
        // elements are int because vector<bool> packs its bits, and parallel writes to neighbours
        // would race.
        std::vector<int> seen(8, -1);
        parallelFor(0, 8,
                    [&](int i) { seen[i] = RuleSwitch::isRuleEnabled(Rule::chainRepair) ? 1 : 0; });
        EXPECT_EQ(seen, std::vector<int>(8, 0));
        TaskGroup group;
        // Starts as true so that a task that never ran fails the check.
        bool inGroup = true;
        group.run([&] { inGroup = RuleSwitch::isRuleEnabled(Rule::chainRepair); });
        // The task writes inGroup by reference, so it must have finished before the value is read.
        group.wait();
        EXPECT_FALSE(inGroup);
        bool inThread = true;
        spawnThread([&](std::stop_token) {
            inThread = RuleSwitch::isRuleEnabled(Rule::chainRepair);
        }).join();
        // Read only after join, for the same reason as inGroup above.
        EXPECT_FALSE(inThread);
    });
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
}

TEST(RuleSwitch, InnermostBindingWinsAndIsRestoredAfterAThrow) {
    // Held in a named variable so that the binding lasts until the end of the test.
    const auto outer = RuleSwitch::switchedOffRules().bind({Rule::chainRepair});
    EXPECT_THROW(
        RuleSwitch::withRulesOff({Rule::totalsLine},
                                 [] {
                                     // The inner binding replaces the outer one and does not add
                                     // to it: chain-repair is on again in here although the outer
                                     // binding switches it off.
                                     EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
                                     EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::totalsLine));
                                     throw std::runtime_error("stop");
                                 }),
        std::runtime_error);
    // The exception has left the inner binding, so the answers are those of the outer one again.
    EXPECT_FALSE(RuleSwitch::isRuleEnabled(Rule::chainRepair));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::totalsLine));
}

TEST(RuleSwitch, TableListSwitchesARuleForThatTableOnly) {
    ExtractedTable listed =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {}, 0, false, std::nullopt);
    // Both copies are taken before the list of the first table changes, so they show whether the
    // switch stays with its own table.
    ExtractedTable other = listed;
    ExtractedTable noList = listed;
    RuleSwitch::switchOffForTable(Rule::unstackRows, listed);
    // An empty list and no list at all must both leave the rule on.
    other.rulesOff = std::vector<std::string>{};
    EXPECT_FALSE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::repairCandidates, listed));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, other));
    EXPECT_TRUE(RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, noList));
    EXPECT_TRUE(RuleSwitch::isRuleEnabled(Rule::unstackRows));
    // A table without a list of its own still follows the binding in force.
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
    // The round trip through JSON must keep unknown names as well, not just those that still match
    // a rule.
    const auto decoded = json::decode<ExtractedTable>(json::encode(table));
    EXPECT_EQ(decoded.rulesOff, table.rulesOff);
    // Only zero-detail-line may be off; the two unknown names beside it must not change the answer
    // for any rule in the catalogue.
    for (const RuleRow& row : ruleCatalogue())
        EXPECT_EQ(RuleSwitch::isRuleEnabledForTable(row.rule, decoded),
                  row.rule != Rule::zeroDetailLine)
            << row.name;
}

} // namespace
} // namespace vx
