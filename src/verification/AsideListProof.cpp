/*
 * Rereads a statement without its suspected side tables and keeps a rereading only if it is the
 * single one that reproduces the printed figures. The work goes from filtering the tables, through
 * building the sets to leave out, to one call of readWithout per set.
 */
#include "verification/AsideListProof.h"

#include <algorithm>

namespace vx::StatementRules {
namespace {

int rowsFrom(const StatementSummary& reading, const std::unordered_set<Uuid>& tables) {
    return static_cast<int>(std::count_if(reading.transactions.begin(), reading.transactions.end(),
                                          [&](const StatementTransaction& transaction) {
                                              return tables.contains(transaction.table);
                                          }));
}

} // namespace

std::optional<AsideListReading> readingWithoutAsideLists(const StatementSummary& reading, bool card,
                                                         const PrintedFigures& figures,
                                                         const std::vector<Uuid>& asideTables,
                                                         const ReadWithout& readWithout) {
    std::vector<Uuid> tried;
    for (const Uuid& table : asideTables)
        if (tried.size() < maxTriedAsideLists && rowsFrom(reading, {table}) > 0)
            tried.push_back(table);
    // A reading that already reproduces the figures is left alone, before any costly rereading.
    if (tried.empty() || reproducesFigures(figures, reading, card))
        return std::nullopt;
    std::vector<std::unordered_set<Uuid>> choices;
    for (const Uuid& table : tried)
        choices.push_back({table});
    // Tables A and B give {A}, {B} and {A, B}. For a single table the joint set would repeat {A}
    // and count as a second proof.
    if (tried.size() > 1)
        choices.emplace_back(tried.begin(), tried.end());
    std::optional<AsideListReading> proved;
    for (auto& choice : choices) {
        StatementSummary without = readWithout(choice);
        if (without.transactions.empty() || !reproducesFigures(figures, without, card))
            continue;
        // Two successes mean the figures cannot tell which tables to drop.
        if (proved)
            return std::nullopt;
        // Counted before choice is moved from.
        const int rows = rowsFrom(reading, choice);
        proved = AsideListReading{
            std::move(without), std::move(choice),
            std::to_string(rows) +
                " rows of a list beside the transactions (instalments to come, an example) are "
                "left out: only without them do the transactions add up to the printed figures"};
    }
    return proved;
}

} // namespace vx::StatementRules
