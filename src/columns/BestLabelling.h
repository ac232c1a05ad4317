#pragma once

// Picks one label per column jointly from the model's label probabilities, so
// that the result is a table that can exist (one balance column, no signed
// amount beside a debit column).

#include <map>
#include <vector>

#include "columns/BalanceJudge.h"

namespace vx::BestLabelling {

using BalanceJudge::Label;
using BalanceJudge::Labelling;
using BalanceJudge::LabelSet;
using BalanceJudge::ProbabilityTable;

// Damps labels the content rules out, then beamLabelling with a beam of 64
// and four options per column. Empty for an empty table.
Labelling bestLabelling(const ProbabilityTable& probabilities, const std::vector<LabelSet>& allowed,
                        const std::map<int, Label>& locks);

// The best complete plausible labelling; when none survives, every column's
// lock or its most probable label.
Labelling beamLabelling(const ProbabilityTable& probabilities, const std::map<int, Label>& locks,
                        int beamWidth, int optionsPerColumn);

} // namespace vx::BestLabelling
