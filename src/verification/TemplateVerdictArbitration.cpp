// The verdict arbitration of the template gate: a template reading without a
// checked running balance is compared with the generic reading transaction by
// transaction, by page, day and amount, and against the printed totals.

#include <cmath>
#include <map>
#include <set>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"
#include "templates/TemplateChecks.h"
#include "verification/TemplateGate.h"

namespace vx::TemplateGate {

namespace {

using TemplateExtractor::amountsAgree;
using TemplateExtractor::TemplateExtractionResult;

using CountedKeys = std::map<DatedKey, int>;

// The printed date wins over the plain date field. A printed date that does not parse gives no
// day: the other field is not tried as a second chance.
std::optional<StatementDate::YMD>
transactionDay(const StatementTransaction& transaction, bool monthFirst,
               const std::optional<StatementDate::Period>& period) {
    const auto& text = transaction.printedDate ? transaction.printedDate : transaction.date;
    if (!text)
        return std::nullopt;
    return StatementDate::parseStatementDate(*text, monthFirst, period);
}

// Nothing when some transaction has no key.
std::optional<CountedKeys> countedKeys(const std::vector<const StatementTransaction*>& transactions,
                                       bool monthFirst,
                                       const std::optional<StatementDate::Period>& period,
                                       int signFactor) {
    // The count per key matters: two equal payments on one page and day must face two on the other
    // side, and a plain set would hide the missing one.
    CountedKeys counted;
    for (const auto* transaction : transactions) {
        const auto key = datedKey(*transaction, monthFirst, period, signFactor);
        if (!key)
            return std::nullopt;
        ++counted[*key];
    }
    return counted;
}

std::vector<const StatementTransaction*> pointersTo(const std::vector<StatementTransaction>& list) {
    std::vector<const StatementTransaction*> pointers;
    for (const auto& transaction : list)
        pointers.push_back(&transaction);
    return pointers;
}

// A repeated pair means that two transactions were taken from the same row of the same table.
bool rowsAreDistinct(const std::vector<StatementTransaction>& transactions) {
    std::set<std::pair<Uuid, int>> seen;
    for (const auto& transaction : transactions)
        if (!seen.insert({transaction.table, transaction.row}).second)
            return false;
    return true;
}

// A gain needs generic rows without a single description and at least one template row that has
// one. An empty generic list is no gain.
bool hasDescriptionGain(const std::vector<StatementTransaction>& generic,
                        const std::vector<StatementTransaction>& reading) {
    if (generic.empty())
        return false;
    for (const auto& transaction : generic)
        if (!transaction.description.empty())
            return false;
    for (const auto& transaction : reading)
        if (!transaction.description.empty())
            return true;
    return false;
}

// The template reading's own period comes first. Otherwise each list, the template's before the
// generic one, offers its first transaction with a period source; when that text yields no period,
// the break moves on to the next list instead of trying further rows.
std::optional<StatementDate::Period> arbitrationPeriod(const TemplateExtractionResult& reading,
                                                       const StatementAnalysis& generic,
                                                       bool monthFirst) {
    if (reading.statementPeriod)
        return reading.statementPeriod;
    for (const auto* list : {&reading.summary.transactions, &generic.summary.transactions}) {
        for (const auto& transaction : *list) {
            if (!transaction.periodSource)
                continue;
            if (const auto period =
                    StatementDate::periodFromFirstTwoDates(*transaction.periodSource, monthFirst))
                return period;
            break;
        }
    }
    return std::nullopt;
}

} // namespace

// The sign factor brings readings with opposite signs onto one footing: an amount of -12.34 with
// factor -1 becomes 1234 cents. Whole cents let keys be compared exactly, free of binary noise.
std::optional<DatedKey> datedKey(const StatementTransaction& transaction, bool monthFirst,
                                 const std::optional<StatementDate::Period>& period,
                                 int signFactor) {
    const auto day = transactionDay(transaction, monthFirst, period);
    if (!day)
        return std::nullopt;
    const double cents = std::round(transaction.amount * signFactor * 100.0);
    // An amount that is no finite number of cents within 64 bits has no key.
    if (!std::isfinite(cents) || cents < -0x1p63 || cents >= 0x1p63)
        return std::nullopt;
    // A transaction without a page gets page 0 and so can match one that really stands there.
    return DatedKey{transaction.page.value_or(0), day->year, day->month, day->day,
                    static_cast<std::int64_t>(cents)};
}

// An empty result lets the template reading stand; otherwise the fallback carries the reason, the
// template id and both verdicts. The first failed check ends in weaker_verdict. Readings that pass
// the checks but give the template no advantage end in verdict_tie.
std::optional<TemplateGateOutcome> arbitrateTemplateVerdict(
    const TemplateExtractionResult& reading, const StatementAnalysis& genericAnalysis,
    const StatementTemplate& statementTemplate, const StatementVerification& verification,
    ImportVerdict genericVerdict, bool monthFirst, int unusedLines, const PrintedTotals& totals,
    const CandidateScore& templateScore, const CandidateScore& genericScore) {
    const auto refuse = [&](std::string reason) -> std::optional<TemplateGateOutcome> {
        return TemplateGateOutcome{TemplateGateFallback{std::move(reason), statementTemplate.id,
                                                        verification.verdict, genericVerdict}};
    };
    const auto weaker = [&] { return refuse("weaker_verdict"); };
    const auto& templateRows = reading.summary.transactions;
    const auto& genericRows = genericAnalysis.summary.transactions;
    const auto period = arbitrationPeriod(reading, genericAnalysis, monthFirst);
    const bool descriptionGain = hasDescriptionGain(genericRows, templateRows);
    const auto direction = statementTemplate.balanceConfig.direction;
    const auto convention = statementTemplate.numberConfig.signConvention;

    // With the rule on, this branch decides alone and returns on each path, so the check of
    // opening and closing balances further down does not run.
    if (RuleSwitch::isRuleEnabled(Rule::templateComponentArbitration)) {
        if (!TemplateExtractor::confirmTemplateComponentTotals(reading, statementTemplate,
                                                               totals) ||
            unusedLines != 0)
            return weaker();
        if (!rowsAreDistinct(templateRows))
            return weaker();
        std::set<StatementDate::YMD> repairedDays;
        for (const int index : reading.dehyphenatedRowIndices) {
            if (index < 0 || index >= static_cast<int>(templateRows.size()))
                continue;
            if (const auto day = transactionDay(templateRows[static_cast<std::size_t>(index)],
                                                monthFirst, period))
                repairedDays.insert(*day);
        }
        std::vector<const StatementTransaction*> undated;
        std::vector<const StatementTransaction*> dated;
        for (const auto& transaction : genericRows) {
            const auto day = transactionDay(transaction, monthFirst, period);
            if (!day) {
                undated.push_back(&transaction);
                continue;
            }
            // The dehyphenated template rows are left out of the comparison below, so a generic
            // row without money on the same day has to go as well. Otherwise a repaired row of 14
            // March would leave its 0.00 counterpart unmatched and the counts would differ.
            if (std::fabs(transaction.amount) < TemplateExtractor::moneyTolerance &&
                repairedDays.contains(*day))
                continue;
            dated.push_back(&transaction);
        }
        std::vector<std::string> phrases;
        for (const auto& phrase : statementTemplate.furniture.skipPhrases)
            phrases.push_back(text::lowercased(phrase));
        // Undated generic rows have to be accounted for. Those with money add up their absolute
        // amounts, so 1.50 and -0.50 make 2.00; those without money must contain one of the
        // template's skip phrases.
        double undatedSum = 0;
        for (const auto* transaction : undated) {
            if (std::fabs(transaction->amount) >= TemplateExtractor::moneyTolerance) {
                undatedSum += std::fabs(transaction->amount);
                continue;
            }
            const std::string said = text::lowercased(transaction->description + " " +
                                                      transaction->printedDate.value_or("") + " " +
                                                      transaction->date.value_or(""));
            if (!text::containsAny(said, phrases))
                return weaker();
        }
        // Undated money is accepted when it adds up to the printed interest total; without that
        // total, a sum above zero refuses the reading.
        if (undatedSum > 0 && !(reading.printedInterestTotal &&
                                amountsAgree(undatedSum, *reading.printedInterestTotal)))
            return weaker();
        std::vector<const StatementTransaction*> kept;
        for (std::size_t i = 0; i < templateRows.size(); ++i)
            if (!reading.dehyphenatedRowIndices.contains(static_cast<int>(i)))
                kept.push_back(&templateRows[i]);
        // Two empty lists would agree trivially, so at least one comparable row is required.
        if (kept.size() != dated.size() || kept.empty())
            return weaker();
        // For a creditNegative liability template, a generic reading outside the card convention
        // has its signs turned. A generic 50.00 becomes -5000 cents and then meets the template's
        // -50.00; the template side keeps its sign.
        int genericFactor = 1;
        if (!genericAnalysis.cardConvention && direction == BalanceDirection::liability &&
            convention == NumberSignConvention::creditNegative)
            genericFactor = -1;
        const auto genericKeys = countedKeys(dated, monthFirst, period, genericFactor);
        const auto templateKeys = countedKeys(kept, monthFirst, period, 1);
        if (!genericKeys || !templateKeys || *genericKeys != *templateKeys)
            return weaker();
        // Both readings now agree on the compared rows, so the template must offer more: a higher
        // score, new descriptions, undated generic rows that were accounted for, or dehyphenated
        // rows.
        if (templateScore > genericScore || descriptionGain || !undated.empty() ||
            !reading.dehyphenatedRowIndices.empty())
            return std::nullopt;
        return refuse("verdict_tie");
    }

    // The totals handed in take precedence and those of the reading fill single gaps. The checks
    // below need the four figures together, so one missing figure refuses.
    const auto& printed = reading.printedTotals;
    const auto opening = totals.opening ? totals.opening : printed.opening;
    const auto closing = totals.closing ? totals.closing : printed.closing;
    const auto credits = totals.credits ? totals.credits : printed.credits;
    const auto debits = totals.debits ? totals.debits : printed.debits;
    if (!opening || !closing || !credits || !debits)
        return weaker();
    if (direction == BalanceDirection::liability &&
        convention == NumberSignConvention::debitNegative)
        return weaker();
    if (templateRows.empty())
        return weaker();
    // Each row needs a known side: a debit or credit column among its section's effective columns,
    // or a section whose amount role is debit or credit. One row with neither refuses the whole
    // reading.
    for (std::size_t i = 0; i < templateRows.size(); ++i) {
        const auto& name = TemplateExtractor::sectionNameAt(reading.transactionSectionNames, i);
        if (TemplateExtractor::hasDebitOrCreditColumn(
                TemplateExtractor::effectiveColumns(statementTemplate, name)))
            continue;
        const auto* section = TemplateExtractor::sectionNamed(statementTemplate, name);
        if (!section ||
            (section->amountRole != ColumnRole::debit && section->amountRole != ColumnRole::credit))
            return weaker();
    }
    if (templateRows.size() != genericRows.size())
        return weaker();
    // Both sides use factor 1 here, so their signs must already agree.
    const auto genericKeys = countedKeys(pointersTo(genericRows), monthFirst, period, 1);
    const auto templateKeys = countedKeys(pointersTo(templateRows), monthFirst, period, 1);
    if (!genericKeys || !templateKeys || *genericKeys != *templateKeys)
        return weaker();
    if (!rowsAreDistinct(templateRows) || unusedLines != 0)
        return weaker();
    const auto sums = TemplateExtractor::templateMoneySums(templateRows);
    if (!amountsAgree(sums.credits, *credits) || !amountsAgree(sums.debits, *debits))
        return weaker();
    // Credits raise an asset balance and lower the other kind. From 100.00, with credits of 50.00
    // and debits of 30.00, the closing figure must be 120.00 for an asset and 80.00 otherwise.
    const double expected = direction == BalanceDirection::asset ? *opening + *credits - *debits
                                                                 : *opening - *credits + *debits;
    if (!amountsAgree(expected, *closing))
        return weaker();
    // The merged totals are passed on, not those of the reading alone. Comparing with true makes
    // anything short of a confirmed result refuse.
    if (TemplateExtractor::reconcileTemplateSummaryTotals(
            templateRows, reading.transactionSectionNames, statementTemplate,
            PrintedTotals{opening, closing, credits, debits}, reading.sectionTotalChecks) != true)
        return weaker();
    if (genericRows.empty() || templateScore > genericScore || descriptionGain)
        return std::nullopt;
    return refuse("verdict_tie");
}

} // namespace vx::TemplateGate
