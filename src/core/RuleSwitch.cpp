#include "core/RuleSwitch.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::RuleSwitch {

RuleSet parseRuleList(std::string_view value) {
    RuleSet rules;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string_view piece =
            text::trim(value.substr(start, comma - start), text::isSpaceOrTab);
        if (!piece.empty())
            rules.emplace(piece);
        start = comma + 1;
    }
    return rules;
}

const RuleSet& environmentRulesOff() {
    static const RuleSet rules = [] {
        const char* value = std::getenv("VX_RULES_OFF");
        return parseRuleList(value ? value : "");
    }();
    return rules;
}

const TaskLocal<RuleSet>& switchedOffRules() {
    static const TaskLocal<RuleSet> local;
    return local;
}

bool isRuleEnabled(std::string_view name) {
    // Asked at every step of the reading, mostly with no rule switched off:
    // empty sets answer without hashing the name.
    const RuleSet& environment = environmentRulesOff();
    if (!environment.empty() && environment.find(name) != environment.end())
        return false;
    const RuleSet& bound = switchedOffRules().get();
    return bound.empty() || bound.find(name) == bound.end();
}

bool isRuleEnabledForTable(std::string_view name, const ExtractedTable& table) {
    if (!isRuleEnabled(name))
        return false;
    if (!table.rulesOff)
        return true;
    return std::find(table.rulesOff->begin(), table.rulesOff->end(), name) == table.rulesOff->end();
}

} // namespace vx::RuleSwitch
