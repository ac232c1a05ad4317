/*
 * Chooses one label per column from a table of probabilities. bestLabelling damps the table and
 * hands it to beamLabelling, which searches with a beam and keeps the best-scored labelling that
 * BalanceJudge finds plausible. When there is none of full length, each column takes its own most
 * probable label.
 */
#include "tablebuilder/BestLabelling.h"

#include <algorithm>

#include "tablebuilder/LabelBeam.h"

namespace vx::BestLabelling {

namespace {

constexpr int kBeamWidth = 64;
constexpr int kOptionsPerColumn = 4;

Labelling mostProbableLabels(const ProbabilityTable& probabilities,
                             const std::map<int, Label>& locks) {
    Labelling labelling;
    for (std::size_t column = 0; column < probabilities.size(); ++column) {
        // A locked column takes its label whatever its probabilities say.
        if (const auto lock = locks.find(static_cast<int>(column)); lock != locks.end()) {
            labelling.push_back(lock->second);
            continue;
        }
        const auto& p = probabilities[column];
        // max_element keeps the first of equal values: the lowest label index.
        const auto best = std::max_element(p.begin(), p.end());
        labelling.push_back(static_cast<Label>(best - p.begin()));
    }
    return labelling;
}

} // namespace

Labelling bestLabelling(const ProbabilityTable& probabilities, const std::vector<LabelSet>& allowed,
                        const std::map<int, Label>& locks) {
    return beamLabelling(LabelBeam::damped(probabilities, allowed), locks, kBeamWidth,
                         kOptionsPerColumn);
}

Labelling beamLabelling(const ProbabilityTable& probabilities, const std::map<int, Label>& locks,
                        int beamWidth, int optionsPerColumn) {
    const auto beam = LabelBeam::search(probabilities, locks, beamWidth, optionsPerColumn);
    const LabelBeam::Entry* best = nullptr;
    for (const auto& entry : beam) {
        // The strict comparison keeps the earlier entry when two scores are equal.
        if (BalanceJudge::isPlausibleLabelling(entry.labelling, true) &&
            (!best || entry.score > best->score))
            best = &entry;
    }
    // A labelling that does not cover every column is not returned. The fallback honours the locks
    // but is not tested for plausibility.
    if (best && best->labelling.size() == probabilities.size())
        return best->labelling;
    return mostProbableLabels(probabilities, locks);
}

} // namespace vx::BestLabelling
