#include "verification/StatementVerification.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "verification/VerifierRowFlags.h"

namespace vx {

namespace StatementVerifier {

bool isHarmlessRowFlag(Flag flag) {
    return flag == Flag::repairedByChain || flag == Flag::yearFromPeriod;
}

bool isPrintedTextFlag(Flag flag) {
    return flag == Flag::balanceBreak || flag == Flag::missingBalance ||
           flag == Flag::dateOutOfOrder || flag == Flag::notReconciled ||
           flag == Flag::yearFromPeriod;
}

bool allowsTotalsCheck(Flag flag) {
    return flag == Flag::missingBalance || flag == Flag::repairedByChain ||
           flag == Flag::yearFromPeriod;
}

void sortFlags(std::vector<Flag>& flags) {
    std::sort(flags.begin(), flags.end(), [](Flag a, Flag b) { return toRaw(a) < toRaw(b); });
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
}

} // namespace StatementVerifier

VerifierRules currentVerifierRules() {
    VerifierRules rules;
    if (!RuleSwitch::isRuleEnabled("eod-gaps"))
        rules.endOfDay = VerifierRules::EndOfDay::off;
    else if (RuleSwitch::isRuleEnabled("eod-restricted"))
        rules.endOfDay = VerifierRules::EndOfDay::restricted;
    else
        rules.endOfDay = VerifierRules::EndOfDay::legacy;
    rules.datePlausibility = RuleSwitch::isRuleEnabled("date-period");
    rules.signsMatchChain = RuleSwitch::isRuleEnabled("chain-signs");
    rules.repairsAreNotSafe = RuleSwitch::isRuleEnabled("repairs-not-safe");
    rules.firstRowNeedsOpening = RuleSwitch::isRuleEnabled("first-row-opening");
    rules.ocrDatesNeedProof = RuleSwitch::isRuleEnabled("ocr-dates");
    rules.rowAlignment = RuleSwitch::isRuleEnabled("row-alignment");
    rules.filledDatesUnproven = RuleSwitch::isRuleEnabled("filled-dates-unproven");
    return rules;
}

void alternativeReadingNote(StatementVerification& verification, const std::vector<int>& rows,
                            const std::vector<StatementTransaction>& transactions) {
    std::vector<int> kept;
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < transactions.size())
            kept.push_back(row);
    }
    if (kept.empty())
        return;
    StatementVerifier::mergeFlagEntries(
        verification.rows,
        StatementVerifier::flagEntries(kept, StatementVerification::Flag::ambiguousReading),
        transactions);
    verification.reasons.push_back(
        "another reading of the page balances as well with different values on " +
        std::to_string(kept.size()) + (kept.size() == 1 ? " row" : " rows"));
    if (verification.verdict == ImportVerdict::safe) {
        verification.verdict = ImportVerdict::checkRows;
        verification.verified = false;
    }
}

void to_json(Json& json, const StatementVerification::RowFlag& row) {
    json = Json::object();
    json::put(json, "index", row.index);
    json::putOptional(json, "page", row.page);
    json::put(json, "flags", row.flags);
}

void from_json(const Json& json, StatementVerification::RowFlag& row) {
    json::expectObject(json, "a flagged row");
    row.index = json::required<int>(json, "index");
    row.page = json::optional<int>(json, "page");
    row.flags = json::required<std::vector<StatementVerification::Flag>>(json, "flags");
}

void to_json(Json& json, const StatementVerification& verification) {
    json = Json::object();
    json::put(json, "verified", verification.verified);
    json::put(json, "transactions", verification.transactions);
    json::put(json, "chainChecked", verification.chainChecked);
    json::put(json, "chainConsistent", verification.chainConsistent);
    json::put(json, "rows", verification.rows);
    json::put(json, "statementFlags", verification.statementFlags);
    json::put(json, "reasons", verification.reasons);
    json::put(json, "accountStarts", verification.accountStarts);
    json::put(json, "verdict", verification.verdict);
}

void from_json(const Json& json, StatementVerification& verification) {
    using Flag = StatementVerification::Flag;
    json::expectObject(json, "a statement verification");
    verification.verified = json::required<bool>(json, "verified");
    verification.transactions = json::required<int>(json, "transactions");
    verification.chainChecked = json::required<int>(json, "chainChecked");
    verification.chainConsistent = json::required<int>(json, "chainConsistent");
    verification.rows = json::required<std::vector<StatementVerification::RowFlag>>(json, "rows");
    verification.statementFlags = json::required<std::vector<Flag>>(json, "statementFlags");
    verification.reasons = json::required<std::vector<std::string>>(json, "reasons");
    verification.accountStarts = json::required<std::vector<int>>(json, "accountStarts");
    verification.verdict = json::required<ImportVerdict>(json, "verdict");
}

} // namespace vx
