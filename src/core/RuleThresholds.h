#pragma once

// The thresholds the heuristic rules own: each is declared once, on a line of
// the rule table (Rules.inc) under the rule that owns it, with its type, value
// and meaning. Code reads one as threshold::<rule>::<name>; vx-rules prints
// them all in docs/rules.md.

#include <span>
#include <string_view>

#include "core/Rule.h"

namespace vx {

namespace threshold {
#define VX_RULE(...)
#define VX_THRESHOLD(rule, name, type, value, meaning)                                             \
    namespace rule {                                                                               \
    inline constexpr type name = value;                                                            \
    }
#include "core/Rules.inc"
#undef VX_RULE
#undef VX_THRESHOLD
} // namespace threshold

struct RuleThreshold {
    Rule rule;
    std::string_view name;
    std::string_view type;
    std::string_view value; // as the table spells it
    std::string_view meaning;
};

// Every threshold, in table order: under its rule, the rules in Rule order.
std::span<const RuleThreshold> ruleThresholds();

} // namespace vx
