#include "verification/TemplateGate.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "templates/TemplateRegistry.h"

namespace vx::TemplateGate {

namespace {

TemplateGateOutcome fallback(std::string reason) {
    return {TemplateGateFallback{std::move(reason), std::nullopt, std::nullopt, std::nullopt}};
}

} // namespace

TemplateGateOutcome
evaluateTemplateGate(const Document& document,
                     const std::optional<std::vector<StatementTemplate>>& templates,
                     const std::optional<std::vector<std::optional<double>>>& /*pageAspectRatios*/,
                     const std::optional<std::vector<std::vector<RulingLine>>>& /*pageRulings*/,
                     const TemplateRegistry& registry) noexcept {
    try {
        if (!RuleSwitch::isRuleEnabled(templateExtractionRuleName))
            return fallback("rule_off");
        const auto& pages = document.pages;
        if (pages.empty() || std::any_of(pages.begin(), pages.end(), [](const Page& page) {
                return page.textSource != TextSource::textLayer;
            }))
            return fallback("not_text_layer");
        const auto candidates = templates ? *templates : registry.allTemplates();
        if (candidates.empty())
            return fallback("no_templates_available");
        return fallback("no_match");
    } catch (...) {
        // Copying the candidates can only fail for want of memory; the generic
        // reading stands, as for any template that does not match.
        return fallback("no_match");
    }
}

} // namespace vx::TemplateGate
