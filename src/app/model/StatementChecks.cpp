// The statement check kept with each record: computed when a document is
// imported, re-read or edited, and once, in the background, for records
// stored before the check was kept.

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
    std::vector<std::pair<Uuid, Document>> unchecked;
    for (const StoredDocument& record : items_)
        if (!record.statementVerdict)
            unchecked.emplace_back(record.id, record.document);
    if (unchecked.empty())
        return;
    const QPointer<LibraryModel> self(this);
    verdictSweep_ = spawnThread([self, unchecked = std::move(unchecked),
                                 order = dateOrder()](std::stop_token stop) {
        for (const auto& [id, document] : unchecked) {
            if (stop.stop_requested())
                return;
            StoredVerdict check;
            try {
                check = statementCheck(document, order);
            } catch (const std::exception&) {
                continue;
            }
            postToModel(self,
                        [id = id, check](LibraryModel& model) { model.settleVerdict(id, check); });
        }
    });
}

void LibraryModel::settleVerdict(const Uuid& id, const StoredVerdict& check) {
    // A record that gained its own check meanwhile (an edit, a re-extraction)
    // keeps it; a record gone from the library is not brought back.
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const StoredDocument& record) { return record.id == id; });
    if (found == items_.end() || found->statementVerdict)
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

} // namespace vx
