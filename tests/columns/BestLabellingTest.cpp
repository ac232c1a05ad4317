#include "columns/BestLabelling.h"

#include <cmath>

#include <gtest/gtest.h>

#include "LabelPrinter.h"

namespace vx::BestLabelling {
namespace {

using L = Label;

ProbabilityTable probabilities(const std::vector<std::vector<std::pair<L, double>>>& columns,
                               double rest = 0.01) {
    ProbabilityTable table;
    for (const auto& column : columns) {
        auto& row = table.emplace_back();
        row.fill(rest);
        for (const auto& [label, p] : column)
            row[static_cast<std::size_t>(label)] = p;
    }
    return table;
}

const LabelSet kDateLabels{L::date, L::valueDate};

TEST(BestLabelling, OneColumnNeverEndsImplausible) {
    EXPECT_EQ(bestLabelling(probabilities({{{L::valueDate, 0.9}, {L::debit, 0.8}, {L::date, 0.1}}}),
                            {}, {}),
              (Labelling{L::date}));
    EXPECT_EQ(bestLabelling(probabilities({{{L::credit, 0.9}, {L::amount, 0.2}}}), {}, {}),
              (Labelling{L::amount}));
}

TEST(BestLabelling, TwoBalanceColumnsAreNeverKept) {
    const auto table = probabilities(
        {{{L::balance, 0.9}, {L::amount, 0.5}}, {{L::balance, 0.8}, {L::amount, 0.1}}});
    // ln 0.5 + ln 0.8 beats ln 0.9 + ln 0.1: the first column gives balance up.
    EXPECT_EQ(bestLabelling(table, {}, {}), (Labelling{L::amount, L::balance}));
}

TEST(BestLabelling, ContentDampsLabelsItRulesOut) {
    const auto table = probabilities({{{L::debit, 0.9}, {L::date, 0.1}}}, 0);
    EXPECT_EQ(bestLabelling(table, {kDateLabels}, {}), (Labelling{L::date}));
    // Columns past the end of the allowed sets are not restricted.
    const auto two = probabilities({{{L::date, 0.9}}, {{L::description, 0.9}}});
    EXPECT_EQ(bestLabelling(two, {kDateLabels}, {}), (Labelling{L::date, L::description}));
}

TEST(BestLabelling, LocksHoldInTheBeamAndInTheFallback) {
    const auto table =
        probabilities({{{L::description, 0.9}}, {{L::amount, 0.9}}, {{L::amount, 0.8}}});
    EXPECT_EQ(bestLabelling(table, {}, {{1, L::balance}}),
              (Labelling{L::description, L::balance, L::amount}));
    // Two balance locks kill the beam; the fallback keeps both and need not be plausible.
    EXPECT_EQ(bestLabelling(table, {}, {{1, L::balance}, {2, L::balance}}),
              (Labelling{L::description, L::balance, L::balance}));
}

TEST(BestLabelling, FallbackTakesTheLowestIndexAmongEqualProbabilities) {
    // One option per column cannot complete debit without credit.
    const auto table = probabilities({{{L::debit, 0.9}}, {{L::balance, 0.9}}}, 0);
    EXPECT_EQ(beamLabelling(table, {}, 64, 1), (Labelling{L::debit, L::balance}));
    const auto flat = probabilities({{}, {}}, 0.5);
    EXPECT_EQ(beamLabelling(flat, {{0, L::date}, {1, L::date}}, 64, 4),
              (Labelling{L::date, L::date}));
}

TEST(BestLabelling, ProbabilitiesThatAreNotNumbersCountAsZero) {
    const double nan = std::nan("");
    auto table = probabilities({{{L::date, nan}, {L::description, 0.6}}, {{L::amount, nan}}}, nan);
    EXPECT_EQ(bestLabelling(table, {}, {})[0], L::description);
    // A fallback column whose probabilities are all unusable takes the first label.
    EXPECT_EQ(beamLabelling(probabilities({{}}, nan), {}, 64, 0), (Labelling{L::date}));
}

TEST(BestLabelling, EmptyTableGivesEmptyLabelling) {
    EXPECT_TRUE(bestLabelling({}, {}, {}).empty());
}

} // namespace
} // namespace vx::BestLabelling
