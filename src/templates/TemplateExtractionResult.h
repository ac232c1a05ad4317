#pragma once

// What reading a statement by its template yields, and the one grouping of a
// page's fragments into text lines that every stage of the template reader uses.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "core/StatementDate.h"
#include "core/Table.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "templates/StatementTemplate.h"

namespace vx::TemplateExtractor {

// Two amounts agree when they differ by strictly less than this, in currency units.
inline constexpr double moneyTolerance = Money::tolerance;

// Whether two amounts agree; a difference that is not a number never does.
bool amountsAgree(double a, double b);

// A printed section total weighed against the transactions read in that section.
struct SectionTotalCheck {
    std::string sectionName;
    std::string label;   // as written in the template; component labels joined by " + "
    double printedTotal; // 0 for a total line never found, -1 for a missing component label
    double extractedSum; // sum of the magnitudes of the section's amounts
    bool matches = false;

    friend bool operator==(const SectionTotalCheck&, const SectionTotalCheck&) = default;
};

struct TemplateExtractionResult {
    std::vector<ExtractedTable> tables; // in the order they were closed
    StatementSummary summary;
    StatementTemplate statementTemplate;
    PrintedTotals printedTotals; // from the summary box; all absent when it was not read
    std::vector<SectionTotalCheck> sectionTotalChecks;
    double excludedInterestSum = 0;
    std::optional<double> printedInterestTotal;
    std::set<int> sectionStartIndices;
    std::vector<std::string> transactionSectionNames; // one per transaction
    std::optional<StatementDate::Period> statementPeriod;
    std::set<int> dehyphenatedRowIndices;
    std::optional<double> componentCredits;
    std::optional<double> componentDebits;
};

// The text lines of a set of fragments, top to bottom, each left to right. A
// fragment joins the current line when its vertical centre lies within
// max(0.7 × height, 0.008) of the centre of the line's first fragment.
std::vector<std::vector<TextFragment>>
groupFragmentsIntoLines(const std::vector<TextFragment>& fragments);

// The mean vertical centre of a line's fragments; 0 for an empty line.
double meanVerticalCentre(const std::vector<TextFragment>& line);

// The texts of each line of groupFragmentsIntoLines joined with single spaces.
std::vector<std::string> groupedLineTexts(const std::vector<TextFragment>& fragments);

// The line's texts ordered by x and joined with single spaces.
std::string lineText(std::vector<TextFragment> line);

} // namespace vx::TemplateExtractor
