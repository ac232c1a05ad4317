#pragma once

// The switchboard of the heuristic rules (Rule.h, one row each in
// RuleCatalogue.h). Every rule is on unless switched off for the process
// (VX_RULES_OFF, comma-separated names), for one operation and the work it
// starts (a bound set), or for one table (its rulesOff list of names).

#include <string>
#include <string_view>
#include <vector>

#include "core/Rule.h"
#include "core/Table.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

namespace RuleSwitch {

bool isRuleEnabled(Rule rule);
// Also off when the table's rulesOff lists the rule's name or a group's that
// holds it (RuleCatalogue.h); names no rule has are ignored, so that a saved
// table keeps loading.
bool isRuleEnabledForTable(Rule rule, const ExtractedTable& table);

// Appends the rule's name to the table's rulesOff.
void switchOffForTable(Rule rule, ExtractedTable& table);

// The rules VX_RULES_OFF names, read once per process.
const RuleSet& environmentRulesOff();

// The task-local set; bind it with switchedOffRules().bind(set) or withValue.
const TaskLocal<RuleSet>& switchedOffRules();

// Runs work with `rules` switched off for it and every task it starts; the
// binding replaces any outer one and ends when work returns or throws.
template <typename Work> decltype(auto) withRulesOff(RuleSet rules, Work&& work) {
    return switchedOffRules().withValue(rules, std::forward<Work>(work));
}

// The names of a VX_RULES_OFF value: split at commas, trim spaces (category
// Zs) and tabs, drop empty pieces. Line breaks are kept.
std::vector<std::string> ruleListNames(std::string_view value);
// The rules a VX_RULES_OFF value names (case-sensitive); a group's name
// (RuleCatalogue.h) names each of its rules. A name no rule has switches
// nothing off and is not reported: no code asks about it. vx-rules
// lists the names to check a spelling against.
RuleSet parseRuleList(std::string_view value);

} // namespace RuleSwitch

} // namespace vx
