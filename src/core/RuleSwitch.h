#pragma once

// The switchboard of named heuristic rules. Every rule is on unless switched
// off for the process (VX_RULES_OFF, comma-separated names), for one operation
// and the work it starts (a bound set), or for one table (its rulesOff list).

#include <string>
#include <string_view>
#include <unordered_set>

#include "core/Table.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

struct RuleNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

using RuleSet = std::unordered_set<std::string, RuleNameHash, std::equal_to<>>;

namespace RuleSwitch {

// Names compare as exact strings (case-sensitive).
bool isRuleEnabled(std::string_view name);
bool isRuleEnabledForTable(std::string_view name, const ExtractedTable& table);

// The names read from VX_RULES_OFF once per process.
const RuleSet& environmentRulesOff();
// The task-local set; bind it with switchedOffRules().bind(set) or withValue.
const TaskLocal<RuleSet>& switchedOffRules();

// Runs work with `rules` switched off for it and every task it starts; the
// binding replaces any outer one and ends when work returns or throws.
template <typename Work> decltype(auto) withRulesOff(RuleSet rules, Work&& work) {
    return switchedOffRules().withValue(std::move(rules), std::forward<Work>(work));
}

// Parses a VX_RULES_OFF value: split at commas, trim spaces (category Zs) and
// tabs, drop empty pieces. Line breaks are kept.
RuleSet parseRuleList(std::string_view value);

} // namespace RuleSwitch

} // namespace vx
