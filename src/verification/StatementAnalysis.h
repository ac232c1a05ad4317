#pragma once

// A document read as a bank or card statement: its transactions, the check of
// them with the import verdict, the printed totals, where new accounts start,
// the date order and sign convention used, and the tables the transactions
// point into. This is the one place where the statement stages run in order,
// and where the verdict is kept from claiming more than the document supports.

#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/DateOrder.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "templates/TemplateExtractionResult.h"
#include "verification/ReadingInterpretation.h"
#include "verification/StatementVerification.h"

namespace vx {

struct StatementAnalysis {
    // The kinds of figure in a card statement's summary box.
    enum class SummaryCueKind { opening, closing, credit, debitPurchase, debitFee, debitInterest };

    // One transaction as the transactions export writes it.
    struct ExportedTransaction {
        std::optional<std::string> date;
        std::string description;
        double amount = 0; // rounded to cents
        std::optional<double> balance;
        std::optional<int> page; // counted from 1
        std::vector<std::string> flags;

        friend bool operator==(const ExportedTransaction&, const ExportedTransaction&) = default;
    };

    StatementSummary summary;
    StatementVerification verification;
    PrintedTotals totals;
    std::unordered_set<Uuid> accountStartTables;
    bool monthFirst = false;
    std::optional<bool> inferredMonthFirst; // only when the document's own dates decided
    bool cardConvention = false;
    // The choices the reading was made under: the layout's, or the ones the
    // printed figures proved (generic reading only).
    StatementRules::Interpretation interpretation;
    std::optional<std::string> templateId;
    // The tables the transactions' ids refer to, with the column roles they were read under.
    std::vector<ExtractedTable> tables;
    // The rows of tables listed apart from the statement's transactions (under
    // a heading that names them so) that the printed figures left out: shown
    // to the user, never exported.
    std::vector<StatementTransaction> leftOutRows;

    // "generic", or "template:" followed by the template id.
    std::string pathLabel() const;
    bool verified() const { return verification.verified; }
    ImportVerdict verdict() const { return verification.verdict; }
};

template <> struct EnumTraits<StatementAnalysis::SummaryCueKind> {
    using Kind = StatementAnalysis::SummaryCueKind;
    static constexpr std::array<EnumEntry<Kind>, 6> entries{{
        {Kind::opening, "opening"},
        {Kind::closing, "closing"},
        {Kind::credit, "credit"},
        {Kind::debitPurchase, "debitPurchase"},
        {Kind::debitFee, "debitFee"},
        {Kind::debitInterest, "debitInterest"},
    }};
};

void to_json(Json& json, const StatementAnalysis::ExportedTransaction& transaction);
void from_json(const Json& json, StatementAnalysis::ExportedTransaction& transaction);

namespace StatementRules {

// What a caller may settle before the analysis runs.
struct AnalysisOptions {
    // The date order when the caller has already settled it; nothing is then inferred.
    std::optional<bool> monthFirst;
    // The user's date-order setting; consulted only when the statement's own
    // dates leave the order open.
    std::optional<DateOrderPreference> dateOrder;
    // The user's stored settings, read when no dateOrder is given; none means
    // nothing is stored.
    const Settings* defaults = nullptr;
    // The locale whose month-day format decides last; the process's own when none.
    std::optional<std::string> localeName;
};

// Never fails: every missing piece makes a later step take its fallback. The
// document is not changed.
StatementAnalysis analyzeStatement(const Document& document, std::optional<bool> monthFirst,
                                   std::optional<DateOrderPreference> dateOrder);
StatementAnalysis analyzeStatement(const Document& document, const AnalysisOptions& options);

// A copy of the document whose page at each position holds exactly the
// tables whose first page number is that position (a table without pages
// counts as page 0), in the given order.
Document documentWithTables(const Document& document, const std::vector<ExtractedTable>& tables);

// The period of a template reading: its own, else the one printed in the
// document, else the one named where the first transaction took its year.
std::optional<StatementDate::Period>
templateReadingPeriod(const TemplateExtractor::TemplateExtractionResult& reading,
                      const Document& document, bool monthFirst);

// Whether the checked balance chain is whole: at least one link, every link
// holding, every pair of neighbouring transactions linked (or parted by an
// account start), and no row missing its balance.
bool hasRunningBalance(const StatementVerification& verification, int transactionCount);

// A safe card statement whose positive amounts do not sum to the printed
// credits total, or whose negative ones do not sum to the printed debits
// total (or a total that is not printed), drops to checkRows with a reason.
// Without a running balance the signs of a card statement's amounts rest on
// those totals alone.
void capCardVerdict(StatementVerification& verification, const StatementSummary& summary,
                    const PrintedTotals& totals);

} // namespace StatementRules

} // namespace vx
