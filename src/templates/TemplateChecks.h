#pragma once

// The evidence a statement read by its template carries about itself: the
// figures of its summary box, the running-balance links of its rows, whether
// the rows reconcile with the printed totals, and the component arbitration
// that lets a reading without a running balance stand on its printed totals.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "templates/StatementTemplate.h"
#include "templates/TemplateExtractionResult.h"

namespace vx::TemplateExtractor {

// The figures printed after the summary box's labels, as magnitudes.
struct SummaryBoxReading {
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<double> credits;
    std::optional<double> debits;
    std::optional<double> componentCredits;
    std::optional<double> componentDebits;
    std::vector<std::string> lines; // the box's text lines, pages in order

    friend bool operator==(const SummaryBoxReading&, const SummaryBoxReading&) = default;
};

struct BalanceChainCounts {
    int checkable = 0;
    int consistent = 0;

    friend bool operator==(const BalanceChainCounts&, const BalanceChainCounts&) = default;
};

SummaryBoxReading readTemplateSummaryBox(const std::vector<std::vector<TextFragment>>& pages,
                                         const TemplateSummaryConfig& summary);

BalanceChainCounts checkTemplateBalanceChain(const std::vector<StatementTransaction>& transactions,
                                             std::optional<double> openingBalance, BalanceMode mode,
                                             BalanceOrder order, BalanceDirection direction);

// True when the rows reconcile with the section totals, the printed credit
// and debit totals and the movement from opening to closing; nothing when the
// rule is off or the printed figures allow no judgement.
std::optional<bool> reconcileTemplateSummaryTotals(
    const std::vector<StatementTransaction>& transactions,
    const std::vector<std::string>& sectionNames, const StatementTemplate& statementTemplate,
    const PrintedTotals& totals, const std::vector<SectionTotalCheck>& sectionTotalChecks);

// Each figure of `first`, else the one of `fallback`.
PrintedTotals mergedTotals(const PrintedTotals& first, const PrintedTotals& fallback);

// The reconciliation of `summary`'s transactions, read in the reading's
// sections, against `totals` whose missing opening and closing are the
// summary's own balances.
std::optional<bool> reconcileWithSummaryBalances(const StatementSummary& summary,
                                                 const TemplateExtractionResult& reading,
                                                 const StatementTemplate& statementTemplate,
                                                 PrintedTotals totals);

// Whether a reading without a checked running balance is confirmed by its
// section totals, its summary components and its interest figures.
bool confirmTemplateComponentTotals(const TemplateExtractionResult& reading,
                                    const StatementTemplate& statementTemplate,
                                    const PrintedTotals& totals);

bool allSectionsHaveMatchedTotals(const std::set<std::string>& sectionNames,
                                  const TemplateExtractionResult& reading);

// The credit sum (amounts above 0), the debit sum (magnitudes of amounts
// below 0) and the net of a list of transactions.
struct TemplateMoneySums {
    double credits = 0;
    double debits = 0;
    double net = 0;
};
TemplateMoneySums templateMoneySums(const std::vector<StatementTransaction>& transactions);

// The name of the section transaction `index` was read in; "" beyond the list.
const std::string& sectionNameAt(const std::vector<std::string>& sectionNames, std::size_t index);
// The first of the template's sections with that name.
const TemplateSectionConfig* sectionNamed(const StatementTemplate& statementTemplate,
                                          const std::string& name);
// The section's own columns, else the template's.
const std::vector<TemplateColumn>& effectiveColumns(const StatementTemplate& statementTemplate,
                                                    const std::string& sectionName);
// Whether some column reads debits or credits apart.
bool hasDebitOrCreditColumn(const std::vector<TemplateColumn>& columns);

} // namespace vx::TemplateExtractor
