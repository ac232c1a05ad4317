/*
 * Answers whether a rule applies from three sources: the process-wide set parsed from the
 * environment, the set bound to the running task, and the names a table carries. Either set or the
 * table's list can switch a rule off, and none can switch it back on. The table keeps names, so
 * they are resolved through the catalogue at each query.
 */
#include "core/RuleSwitch.h"

#include <algorithm>
#include <cstdlib>

#include "core/RuleCatalogue.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx {

namespace RuleSwitch {

std::vector<std::string> ruleListNames(std::string_view value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
        // Without the clamp, a last piece with no comma after it would give npos, and npos + 1
        // wraps to 0, so the loop would start over forever.
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string_view piece =
            text::trim(value.substr(start, comma - start), text::isSpaceOrTab);
        if (!piece.empty())
            names.emplace_back(piece);
        start = comma + 1;
    }
    return names;
}

RuleSet parseRuleList(std::string_view value) {
    RuleSet rules;
    for (const std::string& name : ruleListNames(value))
        for (const Rule rule : rulesNamed(name).members())
            rules.insert(rule);
    return rules;
}

const RuleSet& environmentRulesOff() {
    // Read on the first query of any rule; a static's initialisation is safe
    // when several threads ask first at once.
    static const RuleSet rules = [] {
        const char* value = std::getenv("VX_RULES_OFF");
        // getenv gives null for an unset variable, from which no string_view may be built.
        return parseRuleList(value ? value : "");
    }();
    return rules;
}

const TaskLocal<RuleSet>& switchedOffRules() {
    static const TaskLocal<RuleSet> local;
    return local;
}

bool isRuleEnabled(Rule rule) {
    // Asked at every step of the reading: two bit tests.
    return !environmentRulesOff().contains(rule) && !switchedOffRules().get().contains(rule);
}

bool isRuleEnabledForTable(Rule rule, const ExtractedTable& table) {
    if (!isRuleEnabled(rule))
        return false;
    if (!table.rulesOff)
        return true;
    // Resolving each name, not comparing it with the rule's own, lets a group's name cover its
    // rules.
    return std::none_of(
        table.rulesOff->begin(), table.rulesOff->end(),
        [rule](const std::string& name) { return rulesNamed(name).contains(rule); });
}

void switchOffForTable(Rule rule, ExtractedTable& table) {
    if (!table.rulesOff)
        table.rulesOff.emplace();
    table.rulesOff->emplace_back(ruleName(rule));
}

} // namespace RuleSwitch

} // namespace vx
