/*
 * Orders the import verdicts by rank, from 3 for safe down to 0 for review, and answers the
 * template gate with a fallback whatever its arguments.
 */
#include "tablebuilder/TemplateGate.h"

namespace vx::TemplateGate {

int verdictRank(ImportVerdict verdict) {
    switch (verdict) {
    case ImportVerdict::safe:
        return 3;
    case ImportVerdict::checkRows:
        return 2;
    case ImportVerdict::asPrinted:
        return 1;
    case ImportVerdict::review:
        return 0;
    }
    // Reached by a value outside the named verdicts, which ranks as low as review.
    return 0;
}

TemplateGateOutcome evaluateTemplateGate(const Document&,
                                         const std::optional<std::vector<StatementTemplate>>&,
                                         const std::optional<std::vector<std::optional<double>>>&,
                                         const std::optional<std::vector<std::vector<RulingLine>>>&,
                                         const TemplateRegistry&) noexcept {
    return {TemplateGateFallback{"no_templates_available", {}, {}, {}}};
}

} // namespace vx::TemplateGate
