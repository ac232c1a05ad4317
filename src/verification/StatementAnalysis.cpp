#include "verification/StatementAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/text/Text.h"
#include "statement/AccountBoundaries.h"
#include "statement/CarryForwardPhrases.h"
#include "statement/ChainConsistency.h"
#include "statement/StatementColumnLayout.h"
#include "statement/TransactionExtraction.h"
#include "verification/CardStatementDetection.h"
#include "verification/StatementVerifier.h"
#include "verification/UnusedTransactionLines.h"

namespace vx {

std::string StatementAnalysis::pathLabel() const {
    return templateId ? "template:" + *templateId : std::string("generic");
}

namespace StatementRules {

namespace {

constexpr double tolerance = 0.005;

constexpr std::string_view cardCapReason =
    "card statement verdict capped at checkRows: transaction sums do not match printed totals";
constexpr std::string_view runningBalanceCapReason =
    "verdict capped at generic result: statement has no running balance";

constexpr std::array<std::string_view, 7> openingLabels{"opening balance",
                                                        "brought forward",
                                                        "previous balance",
                                                        "balance forward",
                                                        "balance b/f",
                                                        "bal b/f",
                                                        "b/f"};
constexpr auto closingLabels = joinedPhrases(finalClosingPhrases, carriedForwardPhrases);

// The fragments' texts of each page joined with spaces, the pages with line feeds.
std::string documentText(const Document& document) {
    std::string text;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        if (p > 0)
            text += '\n';
        bool first = true;
        for (const auto& fragment : document.pages[p].fragments) {
            if (!first)
                text += ' ';
            text += fragment.text;
            first = false;
        }
    }
    return text;
}

// The magnitude of the last amount on a line, each space-separated piece read
// without the punctuation around it.
std::optional<double> lastAmountOnLine(std::string_view line) {
    std::optional<double> last;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        const std::string_view piece = text::trim(line.substr(start, end - start), [](char32_t c) {
            return c == U'.' || c == U',' || c == U'-' || c == U';' || c == U':' || c == U'(' ||
                   c == U')';
        });
        if (!piece.empty()) {
            if (const auto value = AmountParser::parseAmount(piece, false))
                last = std::fabs(*value);
        }
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return last;
}

// A statement read under a template may lack the balances its tables did not
// print; the summary lines of the pages still do.
void fillOpeningAndClosing(StatementSummary& summary, const std::vector<std::string>& lines) {
    for (const auto& original : lines) {
        const std::string line = text::lowercased(original);
        const bool opening = text::containsAny(line, openingLabels);
        const bool closing = text::containsAny(line, closingLabels);
        if (!opening && !closing)
            continue;
        const auto value = lastAmountOnLine(line);
        if (!value)
            continue;
        if (opening && !summary.openingBalance)
            summary.openingBalance = value;
        // A later carried-forward line moves the closing on; a later closing line does not.
        if (closing &&
            (!summary.closingBalance || (text::containsAny(line, carriedForwardPhrases) &&
                                         !text::containsAny(line, finalClosingPhrases))))
            summary.closingBalance = value;
    }
    const auto& transactions = summary.transactions;
    if (!summary.openingBalance ||
        summary.balanceCheckable >= static_cast<int>(transactions.size()))
        return;
    const auto counts = StatementExtractor::chainConsistency(transactions);
    summary.balanceCheckable = counts.checkable;
    summary.balanceConsistent = counts.consistent;
    std::optional<double> closing = summary.closingBalance;
    if (!closing && !transactions.empty())
        closing = transactions.back().balance;
    if (!closing)
        return;
    double sum = 0;
    for (const auto& transaction : transactions)
        sum += transaction.amount;
    summary.reconciles = std::fabs(sum - (*closing - *summary.openingBalance)) < tolerance;
}

void lowerVerdict(StatementVerification& verification, ImportVerdict verdict,
                  std::string_view reason) {
    verification.verdict = verdict;
    verification.verified = false;
    verification.reasons.emplace_back(reason);
}

bool hasRunningBalance(const StatementVerification& verification, int transactionCount) {
    if (verification.chainChecked < 1)
        return false;
    if (transactionCount >= 2 &&
        verification.chainChecked + static_cast<int>(verification.accountStarts.size()) <
            transactionCount - 1)
        return false;
    if (verification.chainConsistent != verification.chainChecked)
        return false;
    for (const auto& row : verification.rows) {
        for (const auto flag : row.flags) {
            if (flag == StatementVerification::Flag::missingBalance)
                return false;
        }
    }
    return true;
}

// A statement without a running balance cannot prove more than the generic
// reading of the same document already did.
void capWithoutRunningBalance(StatementVerification& verification, bool runningBalance,
                              const Document& document) {
    if (runningBalance)
        return;
    std::optional<ImportVerdict> generic;
    if (document.genericVerdict)
        generic = fromRaw<ImportVerdict>(*document.genericVerdict);
    if (generic) {
        if (*generic < verification.verdict)
            lowerVerdict(verification, *generic, runningBalanceCapReason);
    } else if (verification.verdict != ImportVerdict::review) {
        lowerVerdict(verification, ImportVerdict::review, runningBalanceCapReason);
    }
}

void addTemplateReason(StatementVerification& verification, const Document& document) {
    if (!document.templateId)
        return;
    auto& reasons = verification.reasons;
    reasons.push_back("template: " + *document.templateId);
    std::rotate(reasons.begin(), reasons.end() - 1, reasons.end());
}

void noteAlternativeReadings(StatementVerification& verification, const Document& document,
                             const StatementSummary& summary) {
    if (document.ambiguousRows)
        alternativeReadingNote(verification, *document.ambiguousRows, summary.transactions);
}

std::unordered_set<Uuid> transactionTableIds(const StatementSummary& summary) {
    std::unordered_set<Uuid> ids;
    for (const auto& transaction : summary.transactions)
        ids.insert(transaction.table);
    return ids;
}

// The reading of the document's own tables, without a template.
StatementAnalysis analyzeGenerically(const Document& document, const AnalysisOptions& options) {
    StatementAnalysis analysis;
    analysis.templateId = document.templateId;
    analysis.tables = allTables(document);
    const auto& tables = analysis.tables;

    const InMemorySettings noDefaults;
    const Settings& defaults = options.defaults ? *options.defaults : noDefaults;
    std::optional<std::string_view> localeName;
    if (options.localeName)
        localeName = *options.localeName;
    const auto order = DateOrder::settleDateOrder(document, tables, options.monthFirst,
                                                  options.dateOrder, defaults, localeName);
    analysis.monthFirst = order.monthFirst;
    analysis.inferredMonthFirst = order.inferredMonthFirst;

    const bool cardRule = RuleSwitch::isRuleEnabled("card-statement");
    analysis.cardConvention = cardRule
                                  ? isCardStatement(document)
                                  : StatementExtractor::isCardStatementText(documentText(document));

    analysis.accountStartTables = AccountBoundaries::accountStartTables(document);
    const auto period = StatementDate::findStatementPeriod(document, analysis.monthFirst);
    analysis.summary = StatementExtractor::extractTransactions(
        tables, analysis.cardConvention, analysis.accountStartTables, period, analysis.monthFirst);

    const auto lines = documentPageLines(document);
    auto& summary = analysis.summary;
    if (document.templateId && (!summary.openingBalance || !summary.closingBalance))
        fillOpeningAndClosing(summary, lines);

    analysis.totals = StatementExtractor::findPrintedTotals(lines);

    const int unusedLines =
        UnusedTransactionLines::findUnusedTransactionLines(document, transactionTableIds(summary));
    std::optional<StatementDate::Period> statementPeriod;
    if (period)
        statementPeriod = period->period;
    auto& verification = analysis.verification;
    verification = StatementVerifier::verifyStatement(
        summary, tables, analysis.monthFirst, analysis.totals, analysis.accountStartTables,
        unusedLines, statementPeriod, analysis.cardConvention, currentVerifierRules());

    if (analysis.cardConvention && cardRule)
        capCardVerdict(verification, summary, analysis.totals);
    if (document.templateId) {
        capWithoutRunningBalance(
            verification,
            hasRunningBalance(verification, static_cast<int>(summary.transactions.size())),
            document);
        addTemplateReason(verification, document);
    }
    noteAlternativeReadings(verification, document, summary);
    return analysis;
}

} // namespace

void capCardVerdict(StatementVerification& verification, const StatementSummary& summary,
                    const PrintedTotals& totals) {
    if (verification.verdict != ImportVerdict::safe)
        return;
    const auto sums = moneySums(summary.transactions);
    const bool creditsMatch = totals.credits && std::fabs(*totals.credits - sums.in) < tolerance;
    const bool debitsMatch = totals.debits && std::fabs(*totals.debits - sums.out) < tolerance;
    if (!creditsMatch || !debitsMatch)
        lowerVerdict(verification, ImportVerdict::checkRows, cardCapReason);
}

StatementAnalysis analyzeStatement(const Document& document, const AnalysisOptions& options) {
    // SEAM (template reading): when the document names a registered template
    // and the template extraction reads the document with it, the template
    // path takes over here. Template extraction is not built yet, so every
    // document takes the generic path, which still caps the verdict of a
    // document that names a template and names the template in its reasons.
    return analyzeGenerically(document, options);
}

StatementAnalysis analyzeStatement(const Document& document, std::optional<bool> monthFirst,
                                   std::optional<DateOrderPreference> dateOrder) {
    AnalysisOptions options;
    options.monthFirst = monthFirst;
    options.dateOrder = dateOrder;
    return analyzeStatement(document, options);
}

} // namespace StatementRules
} // namespace vx
