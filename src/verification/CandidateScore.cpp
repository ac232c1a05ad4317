/*
 * Scores competing readings of one statement, picks one and finds the rows where two readings
 * differ. scoreReading turns a summary and its verification into counts, and transactionKeys turns
 * rows into comparable text. pickReading needs both, as parallel lists: scores choose, and keys
 * tell whether equally good readings really say something different. Index 0 is the reading it
 * falls back on.
 */
#include "verification/CandidateScore.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <unordered_map>

#include "core/DecimalText.h"
#include "core/Document.h"
#include "core/StatementDate.h"
#include "verification/FigureMisses.h"

namespace vx {

std::string CandidateScore::description() const {
    return "links " + std::to_string(links) + " totals " + std::to_string(totals) + " repairs " +
           std::to_string(repairs) + " flagged " + std::to_string(flagged);
}

namespace ScoredCandidates {

CandidateScore scoreReading(const StatementSummary& summary,
                            const StatementVerification& verification,
                            std::optional<double> credits, std::optional<double> debits) {
    CandidateScore score;
    score.links = verification.chainConsistent;
    // Printed debits count whether they are printed positive or negative.
    if (debits)
        debits = std::fabs(*debits);
    const auto printed = StatementRules::totalsMisses(summary.transactions, credits, debits);
    // Ranges from 0 to 3. With reconciles true, money in reproduced and money out not, it is 2.
    score.totals = (summary.reconciles == true ? 1 : 0) +
                   (StatementRules::reproduced(printed.moneyIn) ? 1 : 0) +
                   (StatementRules::reproduced(printed.moneyOut) ? 1 : 0);
    score.repairs = static_cast<int>(summary.repairs.size());
    // Counts flagged rows, not flags: a row with three flags adds one.
    score.flagged = static_cast<int>(std::count_if(
        verification.rows.begin(), verification.rows.end(),
        [](const StatementVerification::RowFlag& row) { return !row.flags.empty(); }));
    return score;
}

CandidateScore scoreReading(const StatementSummary& summary,
                            const StatementVerification& verification,
                            const PrintedTotals& totals) {
    return scoreReading(summary, verification, totals.credits, totals.debits);
}

CandidateScore scoreReading(const StatementAnalysis& analysis) {
    return scoreReading(analysis.summary, analysis.verification, analysis.totals);
}

bool isComplete(const StatementAnalysis& analysis) {
    const auto& verification = analysis.verification;
    const auto& summary = analysis.summary;
    if (verification.chainChecked < 1 || verification.chainConsistent != verification.chainChecked)
        return false;
    // Ten transactions with two account starts leave 10 - 2 - 1 = 7 links to check; six checked
    // links fail even if all six agree. The casts keep the subtraction signed.
    const int possibleLinks = static_cast<int>(summary.transactions.size()) -
                              static_cast<int>(verification.accountStarts.size()) - 1;
    if (verification.chainChecked < possibleLinks)
        return false;
    if (!summary.repairs.empty() || summary.reconciles == false || !summary.unconfirmed.empty())
        return false;
    // Counts only what the statement offers to be met: with reconciles true, credits printed and
    // no debits it is 2, and the score's totals must equal that.
    const int printed = (summary.reconciles == true ? 1 : 0) + (analysis.totals.credits ? 1 : 0) +
                        (analysis.totals.debits ? 1 : 0);
    return scoreReading(analysis).totals == printed;
}

// The year and the way a date is written drop out: 5 March becomes 3-5. A date that does not parse
// stays as its text, and a missing date or balance becomes "-". Descriptions are not part of the
// key.
std::string transactionKey(const StatementTransaction& transaction, bool monthFirst) {
    std::string date = "-";
    if (transaction.date) {
        if (const auto day =
                StatementDate::parseStatementDate(*transaction.date, monthFirst, std::nullopt))
            date = std::to_string(day->month) + "-" + std::to_string(day->day);
        else
            date = *transaction.date;
    }
    const std::string balance = transaction.balance ? twoDecimalText(*transaction.balance) : "-";
    return date + "|" + twoDecimalText(transaction.amount) + "|" + balance;
}

// Keeps the order, so a position in the keys is also a row number.
std::vector<std::string> transactionKeys(const std::vector<StatementTransaction>& transactions,
                                         bool monthFirst) {
    std::vector<std::string> keys;
    keys.reserve(transactions.size());
    for (const auto& transaction : transactions)
        keys.push_back(transactionKey(transaction, monthFirst));
    return keys;
}

std::vector<int> differingRows(const std::vector<std::string>& a,
                               const std::vector<std::string>& b) {
    if (a.empty() || a == b)
        return {};
    // Counted rather than kept as a set, so duplicates pair off one to one: a key twice in a and
    // once in b marks its second row in a.
    std::unordered_map<std::string, int> unmatched;
    for (const auto& key : b)
        ++unmatched[key];
    std::set<int> rows;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto found = unmatched.find(a[i]);
        if (found != unmatched.end() && found->second > 0)
            --found->second;
        else
            rows.insert(static_cast<int>(i));
    }
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t divergence = 0;
    while (divergence < shorter && a[divergence] == b[divergence])
        ++divergence;
    // Marks a row even when each key of a found a partner. For a = x, y and b = x, y, z the
    // divergence is 2, cut to row 1; for b = y, x it is row 0. The early return for an empty a
    // keeps a.size() - 1 from wrapping.
    rows.insert(static_cast<int>(std::min(divergence, a.size() - 1)));
    return {rows.begin(), rows.end()};
}

ReadingPick pickReading(const std::vector<CandidateScore>& scores,
                        const std::vector<std::vector<std::string>>& keys) {
    ReadingPick pick;
    if (scores.size() <= 1)
        return pick;
    std::size_t best = 0;
    for (std::size_t i = 1; i < scores.size(); ++i) {
        // Strictly greater, so the earliest of equal scores stays best and reading 0 is replaced
        // only by a better one.
        if (scores[i] > scores[best])
            best = i;
    }
    bool tied = false;
    if (best > 0) {
        // Equal scores with equal keys are no tie, since both readings say the same.
        for (std::size_t j = 0; j < scores.size() && !tied; ++j)
            tied = j != best && scores[j] == scores[best] && keys[j] != keys[best];
        pick.index = tied ? 0 : static_cast<int>(best);
    }
    const auto chosen = static_cast<std::size_t>(pick.index);
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // After a fallback to 0 the better readings land here too: if 1 and 2 tie above 0 and all
        // keys differ, both become rivals.
        if (i != chosen && !(scores[i] < scores[chosen]) && keys[i] != keys[chosen])
            pick.rivals.push_back(static_cast<int>(i));
    }
    pick.contested = tied || !pick.rivals.empty();
    return pick;
}

} // namespace ScoredCandidates

} // namespace vx
