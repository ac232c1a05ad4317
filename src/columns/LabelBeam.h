#pragma once

// The beam search over per-column label probabilities that both the balance
// judge's candidate generation and the best-labelling search run.

#include <map>
#include <optional>
#include <vector>

#include "columns/BalanceJudge.h"

namespace vx::LabelBeam {

using BalanceJudge::Label;
using BalanceJudge::Labelling;
using BalanceJudge::LabelSet;
using BalanceJudge::ProbabilityTable;

struct Entry {
    Labelling labelling;
    double score = 0; // sum of the natural logarithms of the chosen labels' probabilities
};

// Multiplies by 1e-4 every label that a column's allowed set leaves out;
// columns past the end of the allowed sets are not restricted.
ProbabilityTable damped(const ProbabilityTable& probabilities,
                        const std::vector<LabelSet>& allowed);

// Extends the beam column by column with each column's best options (a locked
// column has only its lock, scoring 0), keeping plausible partial labellings,
// best first and stable, at most beamWidth of them. Empty when the beam dies.
std::vector<Entry> search(const ProbabilityTable& probabilities, const std::map<int, Label>& locks,
                          int beamWidth, int optionsPerColumn);

// Sorts by score, highest first; equal scores keep their order.
void sortByScore(std::vector<Entry>& entries);

} // namespace vx::LabelBeam
