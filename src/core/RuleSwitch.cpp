#include "core/RuleSwitch.h"

#include <algorithm>
#include <cstdlib>

#include "core/RuleCatalogue.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

std::string unknownRuleMessage(std::string_view name) {
    std::string message = "VX_RULES_OFF: \"" + std::string(name) + "\" ";
    if (const auto gone = removedRuleNamed(name))
        return message + "is no rule any more: now " + std::string(gone->replacedBy);
    message += "is no rule";
    if (const auto nearest = nearestRule(name))
        message += "; did you mean \"" + std::string(ruleName(*nearest)) + "\"?";
    return message + " (docs/rules.md lists the rules)";
}

struct EnvironmentRules {
    RuleSet rules;
    std::optional<std::string> refusal;
};

const EnvironmentRules& environmentRules() {
    static const EnvironmentRules read = [] {
        const char* value = std::getenv("VX_RULES_OFF");
        EnvironmentRules result;
        for (const std::string& name : RuleSwitch::ruleListNames(value ? value : "")) {
            if (const auto rule = ruleNamed(name))
                result.rules.insert(*rule);
            else if (!result.refusal)
                result.refusal = unknownRuleMessage(name);
        }
        return result;
    }();
    return read;
}

} // namespace

UnknownRuleError::UnknownRuleError(std::string name)
    : Error(unknownRuleMessage(name))
    , name_(std::move(name)) {}

namespace RuleSwitch {

std::vector<std::string> ruleListNames(std::string_view value) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= value.size()) {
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
    for (std::string& name : ruleListNames(value)) {
        const auto rule = ruleNamed(name);
        if (!rule)
            throw UnknownRuleError(std::move(name));
        rules.insert(*rule);
    }
    return rules;
}

const RuleSet& environmentRulesOff() {
    return environmentRules().rules;
}

std::optional<std::string> environmentRefusal() {
    return environmentRules().refusal;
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
    return std::find(table.rulesOff->begin(), table.rulesOff->end(), ruleName(rule)) ==
           table.rulesOff->end();
}

void switchOffForTable(Rule rule, ExtractedTable& table) {
    if (!table.rulesOff)
        table.rulesOff.emplace();
    table.rulesOff->emplace_back(ruleName(rule));
}

} // namespace RuleSwitch

} // namespace vx
