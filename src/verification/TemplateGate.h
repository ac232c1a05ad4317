#pragma once

// Decides, once per document, whether a statement template's reading replaces
// the generic reading. Every refusal is a fallback with a short reason; the
// gate never changes the document, never throws and keeps no state.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Document.h"
#include "statement/StatementTransaction.h"
#include "templates/StatementTemplate.h"
#include "verification/StatementVerification.h"

namespace vx {

class TemplateRegistry;

namespace TemplateGate {

inline constexpr std::string_view templateExtractionRuleName = "template-extraction";

// The template reading that replaces the generic one.
struct TemplateGateMatch {
    StatementTemplate statementTemplate;
    StatementVerification verification;
    std::vector<ExtractedTable> tables; // each lists its pages
    StatementSummary summary;
    ImportVerdict genericVerdict = ImportVerdict::review;
    bool verdictCapped = false;
};

// Why the generic reading stays.
struct TemplateGateFallback {
    std::string reason;
    std::optional<std::string> matchedTemplateId;
    std::optional<ImportVerdict> templateVerdict;
    std::optional<ImportVerdict> genericVerdict;

    friend bool operator==(const TemplateGateFallback&, const TemplateGateFallback&) = default;
};

struct TemplateGateOutcome {
    std::variant<TemplateGateMatch, TemplateGateFallback> value;

    const TemplateGateMatch* accepted() const { return std::get_if<TemplateGateMatch>(&value); }
    const TemplateGateFallback* fallback() const {
        return std::get_if<TemplateGateFallback>(&value);
    }
};

// `templates` absent means every template of `registry`, ascending by id.
// Per page position: the page's aspect ratio, and its ruling lines. The
// refusals that need no template reading are made here: the rule switched
// off, a page not read from the text layer, no candidate template. Matching a
// candidate and reading the statement by it are not built yet, so any
// candidate still ends in "no_match" and the generic reading stays.
TemplateGateOutcome
evaluateTemplateGate(const Document& document,
                     const std::optional<std::vector<StatementTemplate>>& templates,
                     const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
                     const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
                     const TemplateRegistry& registry) noexcept;

} // namespace TemplateGate

} // namespace vx
