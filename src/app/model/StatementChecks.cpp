// The statement check kept with each record: computed when a document is
// imported, re-read or edited, and in the background once for records stored
// before the check was kept and for every record when the date order changes.

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QPointer>

#include "app/model/LibraryModel.h"
#include "app/model/MainThread.h"
#include "platform/concurrency/Tasks.h"
#include "verification/StatementAnalysis.h"
#include "verification/VerifierRowFlags.h"

namespace vx {

StoredVerdict statementCheck(const Document& document, DateOrderPreference dateOrder) {
    const StatementAnalysis analysis =
        StatementRules::analyzeStatement(document, std::nullopt, dateOrder);
    StoredVerdict check;
    if (analysis.summary.transactions.empty())
        return check;
    check.verdict = fromRaw<StoredVerdict::Verdict>(toRaw(analysis.verification.verdict))
                        .value_or(StoredVerdict::Verdict::review);
    check.flaggedRows =
        static_cast<int>(StatementVerifier::rowsFlaggedBeyond(analysis.verification.rows).size());
    return check;
}

DateOrderPreference LibraryModel::dateOrder() const {
    return DateOrder::storedPreference(settings_);
}

void LibraryModel::startVerdictSweep() {
    sweepVerdicts(false);
}

void LibraryModel::storedDateOrderChanged() {
    sweepVerdicts(true);
}

void LibraryModel::sweepVerdicts(bool everyRecord) {
    // The sweep running stops (after the document it is reading) before the
    // next one starts; what it already posted is not kept.
    verdictSweep_ = std::jthread();
    const std::uint64_t sweep = ++verdictSweepRun_;
    verdictsDue_.clear();
    verdictQueue_.clear();
    verdictQueued_ = 0;
    verdictOrder_ = dateOrder();
    for (const StoredDocument& record : items_)
        if (everyRecord || !record.statementVerdict) {
            verdictQueue_.push_back(record.id);
            verdictsDue_.insert(record.id);
        }
    sweepNextBatch(sweep);
}

void LibraryModel::sweepNextBatch(std::uint64_t sweep) {
    constexpr std::size_t batchSize = 16;
    if (sweep != verdictSweepRun_)
        return;
    std::vector<std::pair<Uuid, Document>> batch;
    while (verdictQueued_ < verdictQueue_.size() && batch.size() < batchSize) {
        const Uuid& id = verdictQueue_[verdictQueued_++];
        // A record stored since, or gone, is not read again.
        if (!verdictsDue_.contains(id))
            continue;
        if (const StoredDocument* record = findItem(id))
            batch.emplace_back(id, record->document);
        else
            verdictsDue_.erase(id);
    }
    if (batch.empty()) {
        verdictQueue_.clear();
        verdictQueued_ = 0;
        return;
    }
    const QPointer<LibraryModel> self(this);
    verdictSweep_ = spawnThread(
        [self, sweep, batch = std::move(batch), order = verdictOrder_](std::stop_token stop) {
            std::vector<std::pair<Uuid, StoredVerdict>> checks;
            for (const auto& [id, document] : batch) {
                if (stop.stop_requested())
                    return;
                try {
                    checks.emplace_back(id, statementCheck(document, order));
                } catch (const std::exception&) {
                }
            }
            postToModel(self, [sweep, checks = std::move(checks)](LibraryModel& model) {
                model.settleVerdicts(sweep, checks);
                model.sweepNextBatch(sweep);
            });
        });
}

void LibraryModel::settleVerdicts(std::uint64_t sweep,
                                  const std::vector<std::pair<Uuid, StoredVerdict>>& checks) {
    // A record whose content was stored since (an edit, a re-extraction) keeps
    // the check it came with; a record gone from the library is not brought back.
    if (sweep != verdictSweepRun_)
        return;
    std::unordered_map<Uuid, const StoredVerdict*> due;
    for (const auto& [id, check] : checks)
        if (verdictsDue_.erase(id) > 0)
            due.emplace(id, &check);
    // A check that comes out as stored leaves the record and its file alone.
    std::vector<Uuid> settled;
    for (StoredDocument& record : items_) {
        const auto found = due.find(record.id);
        if (found == due.end() || record.statementVerdict == *found->second)
            continue;
        record.statementVerdict = *found->second;
        saveRecord(record);
        settled.push_back(record.id);
    }
    if (!settled.empty())
        emit verdictsSettled(settled);
}

void LibraryModel::refreshStaleCheck(Outcome& outcome) const {
    const DateOrderPreference order = dateOrder();
    if (!outcome.result || outcome.checkOrder == order)
        return;
    // As at import, a check that fails leaves the record without one.
    try {
        outcome.check = statementCheck(outcome.result->document, order);
    } catch (const std::exception&) {
        outcome.check.reset();
    }
    outcome.checkOrder = order;
}

} // namespace vx
