#pragma once

// The typed names of the reading's heuristic rules, and sets of them. Every
// rule is declared once, on one line of the rule table (Rules.inc): its typed
// and kebab-case names, the module that owns it, what kind of rule it is, the
// layout class it serves, the test that fails with it off, and under it the
// thresholds it owns. The enum below, the catalogue (RuleCatalogue.h) and the
// thresholds (RuleThresholds.h) are made from it. Code asks the switchboard
// (RuleSwitch.h) about a rule by its Rule, never by its name.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vx {

// One for each line of the rule table (Rules.inc), in its order: by owning
// module, in link order, then by name.
enum class Rule : std::uint8_t {
#define VX_RULE(id, ...) id,
#define VX_THRESHOLD(...)
#include "core/Rules.inc"
#undef VX_RULE
#undef VX_THRESHOLD
    count_ // not a rule: the number of rules
};

inline constexpr std::size_t ruleCount = static_cast<std::size_t>(Rule::count_);

// A set of rules, one bit per rule: asked at every step of the reading, so
// membership is a shift and a mask.
class RuleSet {
public:
    constexpr RuleSet() = default;
    constexpr RuleSet(std::initializer_list<Rule> rules) {
        for (const Rule rule : rules)
            insert(rule);
    }

    constexpr bool contains(Rule rule) const {
        const auto index = static_cast<std::size_t>(rule);
        return (words_[index / wordBits] >> (index % wordBits) & 1U) != 0;
    }
    constexpr void insert(Rule rule) {
        const auto index = static_cast<std::size_t>(rule);
        words_[index / wordBits] |= std::uint64_t{1} << (index % wordBits);
    }
    constexpr void erase(Rule rule) {
        const auto index = static_cast<std::size_t>(rule);
        words_[index / wordBits] &= ~(std::uint64_t{1} << (index % wordBits));
    }
    constexpr bool empty() const {
        for (const std::uint64_t word : words_)
            if (word != 0)
                return false;
        return true;
    }
    constexpr std::size_t size() const {
        std::size_t count = 0;
        for (const std::uint64_t word : words_)
            count += static_cast<std::size_t>(std::popcount(word));
        return count;
    }
    // The members in catalogue order.
    std::vector<Rule> members() const {
        std::vector<Rule> rules;
        for (std::size_t index = 0; index < ruleCount; ++index)
            if ((words_[index / wordBits] >> (index % wordBits) & 1U) != 0)
                rules.push_back(static_cast<Rule>(index));
        return rules;
    }

    friend constexpr bool operator==(const RuleSet&, const RuleSet&) = default;

private:
    static constexpr std::size_t wordBits = 64;
    std::array<std::uint64_t, (ruleCount + wordBits - 1) / wordBits> words_{};
};

} // namespace vx
