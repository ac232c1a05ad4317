// Which tables titled as lists beside the transactions the printed figures
// leave out: only a table whose rows keep the reading from its figures, and
// only when leaving it out is the one choice that reproduces them.

#include "verification/AsideListProof.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace vx {
namespace {

using StatementRules::PrintedFigures;
using StatementRules::readingWithoutAsideLists;

const Uuid transactions = Uuid::random();
const Uuid instalments = Uuid::random();
const Uuid example = Uuid::random();

// Each table's amounts, in order.
using Tables = std::vector<std::pair<Uuid, std::vector<double>>>;

StatementSummary readingOf(const Tables& tables, const std::unordered_set<Uuid>& leftOut = {}) {
    StatementSummary summary;
    for (const auto& [table, amounts] : tables) {
        if (leftOut.contains(table))
            continue;
        for (const double amount : amounts)
            summary.transactions.push_back(makeStatementTransaction(
                "02/03/2026", std::nullopt, std::nullopt, "ROW", amount, std::nullopt, std::nullopt,
                std::nullopt, table, 0, 0, false, false, std::nullopt));
    }
    return summary;
}

struct ListCase {
    const char* name;
    Tables tables;
    std::vector<Uuid> aside;
    std::optional<std::unordered_set<Uuid>> leftOut;
};

// Opening 100, closing 80: the statement's own rows are -50 and +30.
const ListCase kListCases[] = {
    {"InstalmentsToCome",
     {{transactions, {-50.0, 30.0}}, {instalments, {-10.0, -5.0}}},
     {instalments},
     std::unordered_set<Uuid>{instalments}},
    {"TwoListsEachLeftOutAloneWouldNotDo",
     {{transactions, {-50.0, 30.0}}, {instalments, {-10.0}}, {example, {-5.0}}},
     {instalments, example},
     std::unordered_set<Uuid>{instalments, example}},
    // The title above the transactions names a list too: they stay.
    {"TheTransactionsTitledAsAList",
     {{transactions, {-50.0, 30.0}}, {instalments, {-10.0}}},
     {transactions, instalments},
     std::unordered_set<Uuid>{instalments}},
    {"FiguresReproducedWithTheList",
     {{transactions, {-50.0, 30.0}}, {example, {10.0, -10.0}}},
     {example},
     {}},
    {"RowsAMissingRowWouldExplainToo",
     {{transactions, {-50.0}}, {instalments, {-10.0}}},
     {instalments},
     {}},
    // Leaving out one list or both reproduces the figures: nothing is proved.
    {"TwoChoicesReproduceTheFigures",
     {{transactions, {-50.0, 30.0}}, {instalments, {-10.0, 10.0}}, {example, {-10.0}}},
     {instalments, example},
     {}},
};

class AsideListProof : public ::testing::TestWithParam<ListCase> {};

TEST_P(AsideListProof, LeavesOutOnlyTheListsTheFiguresProve) {
    const ListCase& listCase = GetParam();
    const PrintedFigures figures{100.0, 80.0, {}, {}, false};
    int reads = 0;
    const auto proved =
        readingWithoutAsideLists(readingOf(listCase.tables), false, figures, listCase.aside,
                                 [&](const std::unordered_set<Uuid>& leftOut) {
                                     ++reads;
                                     return readingOf(listCase.tables, leftOut);
                                 });
    EXPECT_LE(reads, static_cast<int>(StatementRules::maxTriedAsideLists) + 1);
    ASSERT_EQ(proved.has_value(), listCase.leftOut.has_value());
    if (proved) {
        EXPECT_EQ(proved->leftOut, *listCase.leftOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, AsideListProof, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
