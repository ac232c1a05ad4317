#pragma once

// The switchboard of the heuristic rules (Rule.h, one row each in
// RuleCatalogue.h). Every rule is on unless switched off for the process
// (VX_RULES_OFF, comma-separated names), for one operation and the work it
// starts (a bound set), or for one table (its rulesOff list of names).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rule.h"
#include "core/Table.h"
#include "platform/base/Error.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

// A rule list names what the catalogue does not hold. what() says which
// name, and the rule it was likely meant to be, or what replaced it.
class UnknownRuleError : public Error {
public:
    explicit UnknownRuleError(std::string name);
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

namespace RuleSwitch {

bool isRuleEnabled(Rule rule);
// Also off when the table's rulesOff lists the rule's name; names no rule
// has are ignored, so that a saved table keeps loading.
bool isRuleEnabledForTable(Rule rule, const ExtractedTable& table);

// Appends the rule's name to the table's rulesOff.
void switchOffForTable(Rule rule, ExtractedTable& table);

// The rules VX_RULES_OFF names, read once per process.
const RuleSet& environmentRulesOff();
// What VX_RULES_OFF names that is no rule, as the message to refuse the run
// with; none when every name is a rule's. Programs ask this before they read
// anything and end with status 2 when there is one.
std::optional<std::string> environmentRefusal();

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
// The rules a VX_RULES_OFF value names. Throws UnknownRuleError for the first
// name that no rule has (case-sensitive).
RuleSet parseRuleList(std::string_view value);

} // namespace RuleSwitch

} // namespace vx
