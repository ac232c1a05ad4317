#pragma once

// Whether tables titled as lists beside the transactions (future instalments,
// worked examples, reward points: statement/AsideLists.h) hold transactions of
// the statement: its printed figures decide. Where the reading with every
// table does not reproduce them (CardSignProof.h) and exactly one reading
// without such tables does, trying each table alone and then all of them
// together, that table's rows are none of the statement's. A reading the
// figures do not single out stays as it is.
//
// At most `maxTried` tables are tried, so a statement is read at most
// `maxTried` + 1 more times, and only when its figures fail.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"
#include "verification/CardSignProof.h"

namespace vx::StatementRules {

inline constexpr std::size_t maxTriedAsideLists = 4;

struct AsideListReading {
    StatementSummary summary;
    std::unordered_set<Uuid> leftOut;
    std::string reason;
};

// Reads the statement's tables without the given ones.
using ReadWithout = std::function<StatementSummary(const std::unordered_set<Uuid>& leftOut)>;

// The reading without the aside tables the figures prove, with the tables left
// out and the reason; nothing when the figures prove none. Only tables that
// gave the reading rows are tried.
std::optional<AsideListReading> readingWithoutAsideLists(const StatementSummary& reading, bool card,
                                                         const PrintedFigures& figures,
                                                         const std::vector<Uuid>& asideTables,
                                                         const ReadWithout& readWithout);

} // namespace vx::StatementRules
