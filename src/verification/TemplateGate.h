#pragma once

// Decides, once per document, whether a statement template's reading replaces
// the generic reading. Every refusal is a fallback with a short reason; the
// gate never changes the document, never throws and keeps no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Document.h"
#include "core/StatementDate.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "templates/StatementTemplate.h"
#include "templates/TemplateExtractionResult.h"
#include "templates/TemplateMatcher.h"
#include "verification/CandidateScore.h"
#include "verification/StatementAnalysis.h"
#include "verification/StatementVerification.h"

namespace vx {

class TemplateRegistry;

namespace TemplateGate {

// The template reading that replaces the generic one.
struct TemplateGateMatch {
    StatementTemplate statementTemplate;
    TemplateMatch match;
    // The reading, with the reconciliation the gate worked out from the merged totals.
    TemplateExtractor::TemplateExtractionResult extractionResult;
    StatementVerification verification; // after the gate's cap and flag changes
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
// template reading replaces the generic one only when exactly one template
// matches, its reading is complete with every cell's fragments, and it
// verifies at least as well as the generic reading.
TemplateGateOutcome
evaluateTemplateGate(const Document& document,
                     const std::optional<std::vector<StatementTemplate>>& templates,
                     const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
                     const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
                     const TemplateRegistry& registry) noexcept;

// The steps after a single match has been read: completeness, provenance,
// the generic reading's analysis, the template reading's verification, the
// verdict cap, and the comparisons that decide between the two readings.
TemplateGateOutcome
judgeTemplateReading(const Document& document, const TemplateMatch& match,
                     TemplateExtractor::TemplateExtractionResult reading,
                     const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings);

// Whether a dated transaction comes before the one dated before it, the
// comparison starting over at each section start. False with
// Rule::templateDatesInOrder off.
bool templateDatesOutOfOrder(const TemplateExtractor::TemplateExtractionResult& reading,
                             bool monthFirst, const std::optional<StatementDate::Period>& period);

// A transaction identified by page, day and amount in cents.
struct DatedKey {
    int page = 0;
    std::optional<int> year;
    int month = 0;
    int day = 0;
    std::int64_t amountCents = 0;

    friend bool operator==(const DatedKey&, const DatedKey&) = default;
    friend auto operator<=>(const DatedKey&, const DatedKey&) = default;
};

// Nothing for a transaction without a date that reads, or whose amount (times
// the sign factor) is not a finite number of cents within 64 bits.
std::optional<DatedKey> datedKey(const StatementTransaction& transaction, bool monthFirst,
                                 const std::optional<StatementDate::Period>& period,
                                 int signFactor);

// Decides between a template reading without a checked running balance and
// the generic reading, transaction by transaction. Nothing means: accept the
// template reading; otherwise "weaker_verdict" or "verdict_tie".
std::optional<TemplateGateOutcome>
arbitrateTemplateVerdict(const TemplateExtractor::TemplateExtractionResult& reading,
                         const StatementAnalysis& genericAnalysis,
                         const StatementTemplate& statementTemplate,
                         const StatementVerification& verification, ImportVerdict genericVerdict,
                         bool monthFirst, int unusedLines, const PrintedTotals& totals,
                         const CandidateScore& templateScore, const CandidateScore& genericScore);

} // namespace TemplateGate

} // namespace vx
