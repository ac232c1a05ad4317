#pragma once

// How well one reading of a statement checks out, and the comparisons that tell
// whether two readings read the same transactions. Used when one document is
// read several ways and the best reading (or the best page of each) is kept,
// and by the template gate, which weighs a template reading against the
// generic one. All of it is pure and may run on any thread.

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"
#include "verification/StatementAnalysis.h"
#include "verification/StatementVerification.h"

namespace vx {

struct CandidateScore {
    int links = 0;   // balance-chain links that hold
    int totals = 0;  // 0 to 3: reconciles, printed credits match, printed debits match
    int repairs = 0; // values the balance chain repaired
    int flagged = 0; // transaction rows with at least one flag

    // "links 10 totals 1 repairs 0 flagged 2"
    std::string description() const;

    // Ordered by (totals, links - repairs, links); `flagged` takes no part, so
    // two scores that differ only there are equal.
    friend std::strong_ordering operator<=>(const CandidateScore& a, const CandidateScore& b) {
        if (const auto order = a.totals <=> b.totals; order != 0)
            return order;
        if (const auto order = (a.links - a.repairs) <=> (b.links - b.repairs); order != 0)
            return order;
        return a.links <=> b.links;
    }
    friend bool operator==(const CandidateScore& a, const CandidateScore& b) {
        return (a <=> b) == 0;
    }
};

namespace ScoredCandidates {

// Printed totals match within a strict 0.005; printed debits match whether
// they are printed positive or negative.
CandidateScore scoreReading(const StatementSummary& summary,
                            const StatementVerification& verification,
                            std::optional<double> credits, std::optional<double> debits);
CandidateScore scoreReading(const StatementSummary& summary,
                            const StatementVerification& verification, const PrintedTotals& totals);
CandidateScore scoreReading(const StatementAnalysis& analysis);

// Whether the reading already checks out completely: every link the chain can
// have is tested and holds, nothing was repaired or left unconfirmed, the
// reconciliation did not fail and every printed total matches.
bool isComplete(const StatementAnalysis& analysis);

// "month-day|amount|balance" with "-" for a missing date or balance; a date
// that does not parse stands as printed. The year takes no part.
std::string transactionKey(const StatementTransaction& transaction, bool monthFirst);
std::vector<std::string> transactionKeys(const std::vector<StatementTransaction>& transactions,
                                         bool monthFirst);

// Ascending indices into `a` of rows without a match in `b`, plus the first
// position at which the two lists diverge (also when every row matches
// somewhere else); empty when the lists are equal or `a` is empty.
std::vector<int> differingRows(const std::vector<std::string>& a,
                               const std::vector<std::string>& b);

struct ReadingPick {
    int index = 0;
    bool contested = false;
    std::vector<int> rivals; // ascending

    friend bool operator==(const ReadingPick&, const ReadingPick&) = default;
};

// Index 0 is the default reading. Another reading is picked only when it
// scores strictly better and no equally good reading reads the transactions
// differently; rivals score at least as well as the pick and read differently.
ReadingPick pickReading(const std::vector<CandidateScore>& scores,
                        const std::vector<std::vector<std::string>>& keys);

} // namespace ScoredCandidates

} // namespace vx
