/*
 * Weighs one template's reading of a statement against the generic reading and returns either the
 * accepted match or a fallback with its reason. evaluateTemplateGate hands over to runGate, which
 * settles on a single matching template and extracts with it; judgeTemplateReading then verifies
 * that reading, analyses the generic one and compares the two. Verdicts compare by size, a larger
 * one being better, and scores work the same way. The order of steps matters: the reconciliation
 * is set before verification, the verdict is capped before it is compared, and section-start flags
 * are cleared before rows are judged. Nothing is kept between calls.
 */
#include "verification/TemplateGate.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/RuleSwitch.h"
#include "grid/HeaderDetector.h"
#include "statement/AccountBoundaries.h"
#include "statement/SamePageMerge.h"
#include "templates/TemplateChecks.h"
#include "templates/TemplateExtractor.h"
#include "templates/TemplateRegistry.h"
#include "verification/StatementVerifier.h"
#include "verification/UnusedTransactionLines.h"

namespace vx::TemplateGate {

namespace {

using Flag = StatementVerification::Flag;
using TemplateExtractor::TemplateExtractionResult;

// Added to the reasons whenever the cap applies, which includes a template whose balance mode is
// neither everyRow nor endOfDay, even if the rows do carry balances.
constexpr std::string_view gateCapReason =
    "verdict capped at generic result: statement has no running balance";

// One of these flags is enough to refuse the template reading, even when its verdict is as good as
// the generic one. notReconciled alone can be waived, see blocks().
constexpr std::array<Flag, 5> blockingStatementFlags{
    Flag::notReconciled, Flag::tooFewRows, Flag::unusedTransactionLine, Flag::chainAgainstSigns,
    Flag::lowConfidenceRole};

// For exits where no single template has been settled on, so the template id and both verdicts
// stay empty.
TemplateGateOutcome fallback(std::string reason) {
    return {TemplateGateFallback{std::move(reason), std::nullopt, std::nullopt, std::nullopt}};
}

// For exits after a template was chosen. The verdicts stay empty when the reading is turned down
// before it has been verified.
TemplateGateOutcome refusal(std::string reason, const StatementTemplate& statementTemplate,
                            std::optional<ImportVerdict> templateVerdict = std::nullopt,
                            std::optional<ImportVerdict> genericVerdict = std::nullopt) {
    return {TemplateGateFallback{std::move(reason), statementTemplate.id, templateVerdict,
                                 genericVerdict}};
}

const std::vector<RulingLine>&
rulingsAt(const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
          std::size_t position) {
    // The function returns a reference, so the empty list has to outlive the call. Missing rulings
    // and a list shorter than the pages both end here.
    static const std::vector<RulingLine> none;
    return pageRulings && position < pageRulings->size() ? (*pageRulings)[position] : none;
}

// Generic tables still without roles get the header detection the assembly
// gives them, so that the generic analysis reads what the template reading is
// weighed against.
void completeGenericTables(Document& document,
                           const std::optional<std::vector<std::vector<RulingLine>>>& rulings) {
    // Rulings are looked up by the page's position in the document, not by a page number.
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        auto& tables = document.pages[p].tables;
        for (auto& table : tables) {
            if (table.columnRoles)
                continue;
            const auto detection = HeaderDetector::detectHeaderRows(table, rulingsAt(rulings, p));
            if (detection.droppedLeadingRows >= 1)
                HeaderDetector::dropLeadingRows(table, detection.droppedLeadingRows);
            table.headerRowCount = detection.headerRowCount;
            table.headerConfidence = detection.confidence;
            table.columnRoles = detection.roles;
        }
        // The merge runs on a copy, and the page's tables are replaced only if it reports at least
        // one merge.
        auto merged = tables;
        if (SamePageMerge::mergeSamePageTables(merged) >= 1)
            tables = std::move(merged);
    }
}

bool keepsRunningBalance(BalanceMode mode) {
    return mode == BalanceMode::everyRow || mode == BalanceMode::endOfDay;
}

// Looks for a row flag that rules the reading out. missingBalance counts on request only, because
// a template without a running balance has rows that rightly print none.
bool anyRowProblem(const StatementVerification& verification, bool withMissingBalance) {
    static constexpr std::array<Flag, 6> rowProblemFlags{
        Flag::balanceBreak,      Flag::missingDate,   Flag::dateOutOfOrder,
        Flag::dateOutsidePeriod, Flag::rowMisaligned, Flag::unconfirmedRead};
    for (const auto& row : verification.rows) {
        for (const auto flag : row.flags) {
            if (std::find(rowProblemFlags.begin(), rowProblemFlags.end(), flag) !=
                    rowProblemFlags.end() ||
                (withMissingBalance && flag == Flag::missingBalance))
                return true;
        }
    }
    return false;
}

// With exceptNotReconciled set, a failed reconciliation is passed over while the other four
// blocking flags still count.
bool blocks(const StatementVerification& verification, bool exceptNotReconciled) {
    return std::any_of(
        verification.statementFlags.begin(), verification.statementFlags.end(), [&](Flag flag) {
            if (exceptNotReconciled && flag == Flag::notReconciled)
                return false;
            return std::find(blockingStatementFlags.begin(), blockingStatementFlags.end(), flag) !=
                   blockingStatementFlags.end();
        });
}

// The generic reading as the analysis sees it when no template reads it.
StatementAnalysis analyzeGenericReading(const Document& document) {
    // The document is copied only when it carries a template id that has to be cleared; otherwise
    // it is analysed in place.
    if (!document.templateId)
        return StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    Document generic = document;
    generic.templateId.reset();
    return StatementRules::analyzeStatement(generic, std::nullopt, std::nullopt);
}

TemplateGateOutcome runGate(const Document& document,
                            const std::optional<std::vector<StatementTemplate>>& templates,
                            const std::optional<std::vector<std::optional<double>>>& aspectRatios,
                            const std::optional<std::vector<std::vector<RulingLine>>>& rulings,
                            const TemplateRegistry& registry) {
    if (!RuleSwitch::isRuleEnabled(Rule::templateExtraction))
        return fallback("rule_off");
    const auto& pages = document.pages;
    // A single page whose text does not come from the text layer turns down the whole document, as
    // does a document without pages.
    if (pages.empty() || std::any_of(pages.begin(), pages.end(), [](const Page& page) {
            return page.textSource != TextSource::textLayer;
        }))
        return fallback("not_text_layer");
    // An absent list means the registry's templates, but a list that is present and empty stays
    // empty and ends in the fallback below.
    const auto candidates = templates ? *templates : registry.allTemplates();
    if (candidates.empty())
        return fallback("no_templates_available");

    const auto matches =
        TemplateMatcher(registry).matchTemplates(document, aspectRatios, rulings, candidates);
    if (matches.empty())
        return fallback("no_match");
    // Several matches are not ranked against each other; two are enough to keep the generic
    // reading.
    if (matches.size() > 1)
        return fallback("ambiguous_match");
    const auto& chosen = matches.front().statementTemplate;
    auto reading = TemplateExtractor::extractWithTemplate(pages, chosen, document.metadata);
    if (!reading)
        return refusal("extraction_nil", chosen);
    return judgeTemplateReading(document, matches.front(), std::move(*reading), rulings);
}

} // namespace

TemplateGateOutcome
judgeTemplateReading(const Document& document, const TemplateMatch& match,
                     TemplateExtractionResult read,
                     const std::optional<std::vector<std::vector<RulingLine>>>& rulings) {
    const auto& chosen = match.statementTemplate;
    auto* reading = &read;
    if (!reading->summary.unconfirmed.empty())
        return refusal("unconfirmed_cells", chosen);
    if (std::any_of(reading->tables.begin(), reading->tables.end(),
                    [](const auto& table) { return !table.allTextCellsHaveFragments(); }))
        return refusal("missing_provenance", chosen);

    // Only a reading that repaired credits has the generic tables completed
    // first; otherwise the document is analysed as it stands, without a copy.
    std::optional<StatementAnalysis> completed;
    if (RuleSwitch::isRuleEnabled(Rule::templateDehyphenateCredit) &&
        !reading->dehyphenatedRowIndices.empty()) {
        // Completing the tables drops rows and sets roles, so it works on a copy and the caller's
        // document stays as it was.
        Document generic = document;
        generic.templateId.reset();
        completeGenericTables(generic, rulings);
        completed = StatementRules::analyzeStatement(generic, std::nullopt, std::nullopt);
    }
    const StatementAnalysis genericAnalysis =
        completed ? std::move(*completed) : analyzeGenericReading(document);
    const ImportVerdict vG = genericAnalysis.verification.verdict;

    const bool monthFirst = chosen.isMonthFirst();
    const Document templateDocument = StatementRules::documentWithTables(document, reading->tables);

    auto& summary = reading->summary;
    const auto period =
        StatementRules::templateReadingPeriod(*reading, templateDocument, monthFirst);
    const bool card =
        chosen.accountType == AccountType::creditCard || genericAnalysis.cardConvention;

    // With the summary box rule off, the generic totals stand alone and the reconciliation stays
    // as the extraction left it.
    PrintedTotals merged = genericAnalysis.totals;
    if (RuleSwitch::isRuleEnabled(Rule::templateSummaryBox)) {
        merged = TemplateExtractor::mergedTotals(reading->printedTotals, genericAnalysis.totals);
        // summary refers into the reading, so this result reaches both the verification below and
        // the accepted match.
        summary.reconciles =
            TemplateExtractor::reconcileWithSummaryBalances(summary, *reading, chosen, merged);
    }

    const auto accountStarts = AccountBoundaries::accountStartTables(templateDocument);
    // Tables that gave at least one transaction. A table that gave none is not in the set handed
    // to the search for unused lines.
    std::unordered_set<Uuid> used;
    for (const auto& transaction : summary.transactions)
        used.insert(transaction.table);
    const int unused = UnusedTransactionLines::findUnusedTransactionLines(templateDocument, used);

    auto verification = StatementVerifier::verifyStatement(summary, reading->tables, monthFirst,
                                                           merged, accountStarts, unused, period,
                                                           card, currentVerifierRules());
    const ImportVerdict vT0 = verification.verdict;
    const int count = static_cast<int>(summary.transactions.size());
    const auto mode = chosen.balanceConfig.mode;
    const bool whole = StatementRules::hasRunningBalance(verification, count);
    const bool runningBalance = whole && keepsRunningBalance(mode);
    bool capped = false;
    // Without a complete running balance the template reading cannot claim more than the generic
    // one. If the generic verdict is review and the template's is higher, it becomes review with
    // verified cleared; vT then equals vG, so the next test lets it through, and vT0 still tells
    // that it was lowered.
    if (!runningBalance && vT0 > vG) {
        verification.verdict = vG;
        verification.verified = false;
        verification.reasons.emplace_back(gateCapReason);
        capped = true;
    }
    const ImportVerdict vT = verification.verdict;
    const auto weaker = [&](ImportVerdict templateVerdict) {
        return refusal("weaker_verdict", chosen, templateVerdict, vG);
    };
    if (vT < vG)
        return weaker(vT);

    // Unused lines may be transactions the template missed. The reading gets past this step only
    // if it has a closing balance and the balance at the end of its rows agrees with it.
    if (unused > 0) {
        if (!summary.closingBalance)
            return weaker(vT);
        std::optional<double> chainClosing;
        if (!summary.transactions.empty())
            chainClosing = chosen.balanceConfig.order == BalanceOrder::descending
                               ? summary.transactions.front().balance
                               : summary.transactions.back().balance;
        const double reference = merged.closing ? *merged.closing : *summary.closingBalance;
        if (chainClosing) {
            // Signs are ignored, so -250.00 and 250.00 differ by 0 and agree.
            const double difference = std::fabs(std::fabs(*chainClosing) - std::fabs(reference));
            // Written as a negation so that a difference that is not a number refuses too, as does
            // one exactly at the tolerance.
            if (!(difference < TemplateExtractor::moneyTolerance))
                return weaker(vT);
        }
    }

    // Dates may start over where a new section begins, so that row's order flag is removed. This
    // has to come before anyRowProblem, which would otherwise refuse the reading for it; the
    // verdict is not worked out again.
    if (RuleSwitch::isRuleEnabled(Rule::templateSectionStarts)) {
        for (auto& row : verification.rows) {
            if (reading->sectionStartIndices.contains(row.index))
                std::erase(row.flags, Flag::dateOutOfOrder);
        }
    }
    const bool rowProblem =
        anyRowProblem(verification, keepsRunningBalance(mode) && verification.chainChecked >= 1);
    const bool datesBackwards = templateDatesOutOfOrder(*reading, monthFirst, period);
    // Some balances could be checked, yet the chain does not cover the statement. With none
    // checked this stays false, and the comparisons further down decide.
    const bool chainBroken = keepsRunningBalance(mode) && verification.chainChecked > 0 && !whole;
    bool componentsConfirm = false;
    // For templates without a running balance that read credits, debits and interest as separate
    // totals. If those confirm the reading, a failed reconciliation no longer counts against it.
    if (RuleSwitch::isRuleEnabled(Rule::templateComponentArbitration) &&
        (mode == BalanceMode::summaryOnly || mode == BalanceMode::none) &&
        verification.chainChecked == 0 && reading->componentCredits && reading->componentDebits &&
        reading->printedInterestTotal)
        componentsConfirm =
            TemplateExtractor::confirmTemplateComponentTotals(*reading, chosen, merged);
    const bool statementProblem = componentsConfirm
                                      ? blocks(verification, true)
                                      : summary.reconciles == false || blocks(verification, false);
    if (rowProblem || datesBackwards || chainBroken || statementProblem)
        return weaker(vT);

    // Each reading is scored against its own totals: the merged ones for the template, the generic
    // ones for the generic reading.
    const auto templateScore =
        ScoredCandidates::scoreReading(summary, verification, merged.credits, merged.debits);
    const auto genericScore = ScoredCandidates::scoreReading(
        genericAnalysis.summary, genericAnalysis.verification, genericAnalysis.totals.credits,
        genericAnalysis.totals.debits);
    if (templateScore < genericScore)
        return weaker(vT);

    // Copies the reading as it stands now, with the new reconciliation, the cap and the cleared
    // flags, and puts the template's id first among the reasons.
    const auto accept = [&]() -> TemplateGateOutcome {
        verification.reasons.insert(verification.reasons.begin(), "template: " + chosen.id);
        TemplateGateMatch accepted{chosen,           match, *reading, verification, reading->tables,
                                   reading->summary, vG,    capped};
        return {std::move(accepted)};
    };
    // With this rule on and no balance checked, the outcome is settled here in either case and the
    // count comparisons below are not reached.
    if (RuleSwitch::isRuleEnabled(Rule::templateVerdictArbitration) &&
        verification.chainChecked == 0) {
        if (auto outcome =
                arbitrateTemplateVerdict(*reading, genericAnalysis, chosen, verification, vG,
                                         monthFirst, unused, merged, templateScore, genericScore))
            return std::move(*outcome);
        return accept();
    }
    const auto cT = summary.transactions.size();
    const auto cG = genericAnalysis.summary.transactions.size();
    // Both verdicts are given as vG because a tie is declared only where vT equals it.
    const auto tie = [&] { return refusal("verdict_tie", chosen, vG, vG); };
    // With no balance checked, fewer transactions than the generic reading suggest lost rows. A
    // checked chain would vouch for the smaller count.
    if (verification.chainChecked == 0 && cT < cG)
        return weaker(vT);
    // A generic reading without transactions has nothing to defend, so the tie rules are skipped.
    if (cG != 0 && vT == vG) {
        // The verdicts were equal without the cap, so the template needs a running balance, and at
        // equal scores a successful reconciliation as well.
        if (vT0 == vG) {
            if (!runningBalance || templateScore < genericScore)
                return tie();
            if (templateScore == genericScore && summary.reconciles != true)
                return tie();
        } else {
            // Here the cap made the verdicts equal, so a better score or more transactions is
            // enough: at equal scores, 42 rows against 40 are accepted, while 40 against 40 are a
            // tie.
            if (templateScore > genericScore || cT > cG)
                return accept();
            return tie();
        }
    }
    // A review verdict the template reading earned by itself does not replace the generic reading;
    // one lowered to review by the cap passes.
    if (vT == ImportVerdict::review && !capped)
        return weaker(ImportVerdict::review);
    return accept();
}

bool templateDatesOutOfOrder(const TemplateExtractionResult& reading, bool monthFirst,
                             const std::optional<StatementDate::Period>& period) {
    if (!RuleSwitch::isRuleEnabled(Rule::templateDatesInOrder))
        return false;
    const auto& transactions = reading.summary.transactions;
    std::optional<StatementDate::YMD> kept;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        // The reset comes before the date is read, so a section start counts even if its row has
        // no date. Days 3, 5, 4 are out of order, but not when the third row starts a section.
        if (reading.sectionStartIndices.contains(static_cast<int>(i)))
            kept.reset();
        const auto& transaction = transactions[i];
        const auto& text = transaction.date ? transaction.date : transaction.printedDate;
        if (!text)
            continue;
        const auto day = StatementDate::parseStatementDate(*text, monthFirst, period);
        // A date that does not parse leaves kept alone, so the next readable date is compared with
        // the last one that did.
        if (!day)
            continue;
        // Equal days pass; only a strictly earlier one counts as out of order.
        if (kept && *day < *kept)
            return true;
        kept = day;
    }
    return false;
}

TemplateGateOutcome
evaluateTemplateGate(const Document& document,
                     const std::optional<std::vector<StatementTemplate>>& templates,
                     const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
                     const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
                     const TemplateRegistry& registry) noexcept {
    // The function is noexcept, so an escaping exception would end the program. Caught, it gives
    // the same reason as a document no template matches, and callers cannot tell the two apart.
    try {
        return runGate(document, templates, pageAspectRatios, pageRulings, registry);
    } catch (...) {
        // Only a want of memory ends up here; the generic reading stands.
        return fallback("no_match");
    }
}

} // namespace vx::TemplateGate
