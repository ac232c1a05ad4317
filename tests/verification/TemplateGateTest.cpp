#include "verification/TemplateGate.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "templates/TemplateFixtures.h"
#include "templates/TemplateRegistry.h"

namespace vx {
namespace {

StatementTemplate templateOf(std::string id) {
    auto statementTemplate = fixtures::minimalTemplate();
    statementTemplate.id = std::move(id);
    return statementTemplate;
}

Page textLayerPage(TextSource source = TextSource::textLayer) {
    return makePage(0, source, {}, {}, PageRole::unknown, {}, {});
}

// The fallback, or one whose reason says the reading was accepted.
TemplateGate::TemplateGateFallback refusalOf(const TemplateGate::TemplateGateOutcome& outcome) {
    if (const auto* fallback = outcome.fallback())
        return *fallback;
    return {"(accepted)", {}, {}, {}};
}

TEST(TemplateGate, RefusesBeforeAnyReading) {
    const Document noPages;
    Document statement;
    statement.pages = {textLayerPage(), textLayerPage()};
    Document scanned;
    scanned.pages = {textLayerPage(), textLayerPage(TextSource::ocr)};
    TemplateRegistry empty;
    TemplateRegistry filled;
    filled.registerTemplate(templateOf("some_bank"), true);
    const std::vector<StatementTemplate> none;
    const struct {
        std::string_view name;
        const Document& document;
        std::optional<std::vector<StatementTemplate>> templates;
        const TemplateRegistry& registry;
        std::string reason;
    } cases[] = {
        {"no pages", noPages, std::nullopt, filled, "not_text_layer"},
        {"a page from OCR", scanned, std::nullopt, filled, "not_text_layer"},
        {"an empty registry", statement, std::nullopt, empty, "no_templates_available"},
        {"an empty list, whatever the registry holds", statement, none, filled,
         "no_templates_available"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto outcome = TemplateGate::evaluateTemplateGate(
            testCase.document, testCase.templates, std::nullopt, std::nullopt, testCase.registry);
        EXPECT_EQ(refusalOf(outcome),
                  (TemplateGate::TemplateGateFallback{testCase.reason, {}, {}, {}}));
    }
    const auto off = RuleSwitch::withRulesOff(RuleSet{"template-extraction"}, [&] {
        return TemplateGate::evaluateTemplateGate(statement, std::nullopt, std::nullopt,
                                                  std::nullopt, filled);
    });
    EXPECT_EQ(refusalOf(off).reason, "rule_off");
}

} // namespace
} // namespace vx
