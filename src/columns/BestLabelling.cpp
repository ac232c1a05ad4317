#include "columns/BestLabelling.h"

#include <algorithm>
#include <cmath>

#include "columns/LabelBeam.h"

namespace vx::BestLabelling {

namespace {

// The beam search for the best labelling: the labellings kept at each column
// and the labels each column is tried with. Bounds on work; reasons for the
// values not recorded.
constexpr int kBeamWidth = 64;
constexpr int kOptionsPerColumn = 4;

Labelling mostProbableLabels(const ProbabilityTable& probabilities,
                             const std::map<int, Label>& locks) {
    Labelling labelling;
    for (std::size_t column = 0; column < probabilities.size(); ++column) {
        if (const auto lock = locks.find(static_cast<int>(column)); lock != locks.end()) {
            labelling.push_back(lock->second);
            continue;
        }
        // The first of equal values wins: the lowest label index. A value that is
        // not a finite non-negative number counts as 0.
        const auto& p = probabilities[column];
        std::size_t best = 0;
        double bestValue = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const double value = std::isfinite(p[i]) && p[i] > 0 ? p[i] : 0;
            if (value > bestValue) {
                best = i;
                bestValue = value;
            }
        }
        labelling.push_back(static_cast<Label>(best));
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
        if (BalanceJudge::isPlausibleLabelling(entry.labelling, true) &&
            (!best || entry.score > best->score))
            best = &entry;
    }
    if (best && best->labelling.size() == probabilities.size())
        return best->labelling;
    return mostProbableLabels(probabilities, locks);
}

} // namespace vx::BestLabelling
