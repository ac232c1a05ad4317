#include "decisions/RuleDecider.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace vx {

RuleDecider::RuleDecider(Rules rules)
    : rules_(std::move(rules)) {}

std::optional<DecisionAnswer> RuleDecider::decide(const DecisionQuestion& question,
                                                  std::stop_token) const {
    const auto registered = rules_.find(question.id);
    if (registered == rules_.end())
        return std::nullopt;
    for (const auto& rule : registered->second) {
        if (!rule)
            continue;
        const auto picked = rule(question);
        if (!picked)
            continue;
        const bool isOption =
            std::any_of(question.options.begin(), question.options.end(),
                        [&](const DecisionOption& option) { return option.id == *picked; });
        if (isOption)
            return DecisionAnswer(question.id, {{*picked, 1.0}}, DeciderKind::rules);
    }
    return std::nullopt;
}

namespace BuiltInRules {

const std::map<std::string, std::vector<std::string>>& documentKindKeywords() {
    // Vietnamese letters are written precomposed, one code point each.
    static const std::map<std::string, std::vector<std::string>> keywords{
        {"invoice", {"invoice", "h\u00f3a \u0111\u01a1n", "tax invoice", "gstin"}},
        {"financial_statement",
         {"statement of profit or loss", "balance sheet", "annual report",
          "b\u00e1o c\u00e1o t\u00e0i ch\u00ednh", "income statement"}},
        {"bank_statement",
         {"statement of account", "account statement", "sao k\u00ea", "opening balance"}},
        {"payslip", {"payslip", "pay slip", "salary slip", "phi\u1ebfu l\u01b0\u01a1ng"}},
        {"receipt", {"receipt", "bi\u00ean lai"}},
    };
    return keywords;
}

std::optional<std::string> docType(const DecisionQuestion& question) {
    const std::string text = text::lowercased(text::nfc(question.state));
    std::optional<std::string> found;
    for (const auto& [kind, keywords] : documentKindKeywords()) {
        const bool matches = std::any_of(keywords.begin(), keywords.end(), [&](const auto& word) {
            return text.find(word) != std::string::npos;
        });
        if (!matches)
            continue;
        if (found)
            return std::nullopt;
        found = kind;
    }
    return found;
}

RuleDecider::Rules defaultRules() {
    return {{"doc_type", {&docType}}};
}

} // namespace BuiltInRules

} // namespace vx
