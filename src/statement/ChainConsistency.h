#pragma once

// How well a list of transactions forms a balance chain, whichever way the
// statement prints it: oldest or newest first, balance moving with or against
// the amounts. The best of the four readings is taken.

#include <utility>
#include <vector>

#include "statement/StatementTransaction.h"

namespace vx::StatementExtractor {

struct ChainCounts {
    int checkable = 0;  // adjacent pairs that both carry a balance
    int consistent = 0; // the most of them that agree under one convention

    friend bool operator==(const ChainCounts&, const ChainCounts&) = default;
};

ChainCounts chainConsistency(const std::vector<StatementTransaction>& transactions);

} // namespace vx::StatementExtractor
