/*
 * Answers a question by running the rules registered under its id until one names an offered
 * option, which then gets probability 1. The built-in rule set has one rule, which searches the
 * folded context text for the keywords of five document kinds and gives a kind only when no other
 * kind matches. The keyword table is shared by all calls and does not change once built.
 */
#include "decisions/RuleDecider.h"

#include <algorithm>

#include "core/Lexicon.h"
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
        // Calling an empty std::function throws std::bad_function_call, so such an entry is passed
        // over.
        if (!rule)
            continue;
        const auto picked = rule(question);
        if (!picked)
            continue;
        // A rule knows nothing of the options it will be checked against. An id the question does
        // not offer is dropped and the next rule gets its turn.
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
    // Built on the first call; the language makes that initialisation happen once even with
    // several threads, and the returned reference stays valid afterwards.
    static const std::map<std::string, std::vector<std::string>> keywords = [] {
        using Lexicon::Term;
        std::map<std::string, std::vector<std::string>> made;
        for (const auto& [kind, term] :
             {std::pair{"invoice", Term::invoiceTitle},
              std::pair{"financial_statement", Term::financialStatementTitle},
              std::pair{"bank_statement", Term::bankStatementTitle},
              std::pair{"payslip", Term::payslipTitle}, std::pair{"receipt", Term::receiptTitle}})
            for (const auto& phrase : Lexicon::phrases(term))
                made[kind].push_back(phrase.folded);
        return made;
    }();
    return keywords;
}

std::optional<std::string> docType(const DecisionQuestion& question) {
    const std::string text = Lexicon::folded(question.state);
    std::optional<std::string> found;
    for (const auto& [kind, keywords] : documentKindKeywords()) {
        const bool matches = std::any_of(keywords.begin(), keywords.end(), [&](const auto& word) {
            return text.find(word) != std::string::npos;
        });
        if (!matches)
            continue;
        // A second matching kind ends the search without an answer, since the text no longer
        // decides. Several keywords of the same kind count as one match.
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
