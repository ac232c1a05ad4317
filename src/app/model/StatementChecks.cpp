// The statement check kept with each record: computed when a document is
// imported, re-read or edited, and in the background once for records stored
// before the check was kept and for every record when the date order changes.

#include <algorithm>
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
    std::vector<std::pair<Uuid, Document>> due;
    for (const StoredDocument& record : items_)
        if (everyRecord || !record.statementVerdict) {
            due.emplace_back(record.id, record.document);
            verdictsDue_.insert(record.id);
        }
    if (due.empty())
        return;
    const QPointer<LibraryModel> self(this);
    verdictSweep_ =
        spawnThread([self, sweep, due = std::move(due), order = dateOrder()](std::stop_token stop) {
            for (const auto& [id, document] : due) {
                if (stop.stop_requested())
                    return;
                StoredVerdict check;
                try {
                    check = statementCheck(document, order);
                } catch (const std::exception&) {
                    continue;
                }
                postToModel(self, [sweep, id = id, check](LibraryModel& model) {
                    model.settleVerdict(sweep, id, check);
                });
            }
        });
}

void LibraryModel::settleVerdict(std::uint64_t sweep, const Uuid& id, const StoredVerdict& check) {
    // A record whose content was stored since (an edit, a re-extraction) keeps
    // the check it came with; a record gone from the library is not brought back.
    if (sweep != verdictSweepRun_ || verdictsDue_.erase(id) == 0)
        return;
    // A check that comes out as stored leaves the record and its file alone.
    const auto stored = std::find_if(items_.begin(), items_.end(),
                                     [&](const StoredDocument& record) { return record.id == id; });
    if (stored == items_.end() || stored->statementVerdict == check)
        return;
    std::optional<StoredDocument> settled;
    editInPlace(items_, &LibraryModel::itemsChanged, [&](auto& items) {
        for (StoredDocument& record : items)
            if (record.id == id) {
                record.statementVerdict = check;
                settled = record;
            }
    });
    if (settled)
        saveRecord(*settled);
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
