#pragma once

// The first and cheapest decider: keyword rules that either name an option with
// full certainty or keep silent.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "decisions/Decider.h"

namespace vx {

class RuleDecider : public Decider {
public:
    // Takes the whole question; gives the id of the option it picks, or nothing.
    using Rule = std::function<std::optional<std::string>(const DecisionQuestion&)>;
    // Question id to the rules tried for it, in order.
    using Rules = std::unordered_map<std::string, std::vector<Rule>>;

    explicit RuleDecider(Rules rules);

    DeciderKind kind() const override { return DeciderKind::rules; }
    // The first rule registered for the question's id that names one of its options
    // (exact ids) gives the answer: that option at probability 1. Never throws.
    std::optional<DecisionAnswer> decide(const DecisionQuestion& question,
                                         std::stop_token stop = {}) const override;

    const Rules& rules() const { return rules_; }

private:
    Rules rules_;
};

namespace BuiltInRules {

// Document kind id to its keywords, each lower case and in composed form (NFC).
const std::map<std::string, std::vector<std::string>>& documentKindKeywords();

// The document-kind rule: reads only the question's state, composed and lower-cased,
// and names the one kind whose keywords occur in it as plain substrings; nothing when
// no kind or several kinds match.
std::optional<std::string> docType(const DecisionQuestion& question);

// The rules the extraction asks first: "doc_type" answered by `docType`.
RuleDecider::Rules defaultRules();

} // namespace BuiltInRules

} // namespace vx
