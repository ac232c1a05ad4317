/*
 * Checks the scoring that decides which reading of a region wins. The early tests take the parts
 * one by one: filled cells, conflated cells, lost key fragments and torn lines, the last resting
 * on a line key that maps a fragment to its printed line. The later ones put them together in
 * scoreCandidate, which needs the column map, the keys and the line key worked out beforehand, and
 * in pickCandidate, which compares the finished scores. Rules are switched off in places to pin
 * down the result without them.
 */
#include "grid/RegionScores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/RuleSwitch.h"
#include "grid/TableFixtures.h"
#include "grid/VisionCellCandidates.h"

namespace vx {
namespace {

using namespace RegionTables;
using testing::tableOf;
using testing::word;
using Cells = std::vector<std::vector<std::vector<TextFragment>>>;

// The width is fixed, so a word's centre lies at x + 0.02; the skew test relies on this.
TextFragment at(std::string text, double x, double y, double height = 0.01) {
    return word(std::move(text), x, y, 0.04, height);
}

TEST(RegionScores, ValueCountsFilledCellsAndPunishesLoneOnes) {
    const auto a = at("a", 0.1, 0.1);
    const auto b = at("b", 0.2, 0.1);
    const auto c = at("c", 0.3, 0.1);
    const ExtractedTable full = tableOf({{{a}, {b}, {c}}, {{a}, {b}, {}}});
    EXPECT_EQ(valueOfTables({full}), 5);
    const ExtractedTable withLoneRow = tableOf({{{a}, {b}, {c}}, {{a}, {b}, {}}, {{}, {c}, {}}});
    // The two full rows give 3 + 2, and the row with a single filled cell takes one away instead
    // of adding one. An empty row counts nothing, as the next table shows with three lone cells
    // and -3.
    EXPECT_EQ(valueOfTables({withLoneRow}), 4);
    const ExtractedTable lonely = tableOf({{{a}, {}}, {{}, {b}}, {{c}, {}}, {{}, {}}});
    EXPECT_EQ(valueOfTables({lonely}), -3);
    EXPECT_EQ(valueOfTables({full, lonely}), 2);
    EXPECT_EQ(valueOfTables({}), 0);
}

TEST(RegionScores, ConflatedCellsJoinWordsOfDifferentBuilderColumns) {
    const auto date = at("01/02", 0.1, 0.1);
    const auto payee = at("Shop", 0.2, 0.1);
    const auto amount = at("12.50", 0.3, 0.1);
    const auto stray = at("x", 0.4, 0.1);
    const ColumnOfFragment columnOf{{date, 0}, {payee, 1}, {amount, 2}};
    const ExtractedTable merged = tableOf({{{date, payee, amount}, {stray}}, {{payee, stray}, {}}});
    // The first cell mixes three builder columns yet counts once. The cell with the payee and the
    // stray word does not count, because a fragment missing from the map has no column to clash
    // with.
    EXPECT_EQ(conflatedCells({merged}, columnOf), 1);
    EXPECT_EQ(conflatedCells({merged}, {}), 0);
}

// The builder parts a card's rows in two at a card member's heading; a
// recognised table whose first column takes the description's first word on
// every row conflates cells in both parts, not only in the larger one.
TEST(RegionScores, ConflationCountsInEveryBuilderTable) {
    const auto row = [](double y) {
        return std::vector<TextFragment>{at("01/24", 0.1, y), at("Shop", 0.2, y),
                                         at("Oslo", 0.25, y), at("5.00", 0.4, y)};
    };
    const auto builderTable = [](const std::vector<std::vector<TextFragment>>& rows) {
        Cells cells;
        for (const auto& words : rows)
            cells.push_back({{words[0]}, {words[1], words[2]}, {words[3]}});
        return tableOf(cells);
    };
    const std::vector<std::vector<TextFragment>> first{row(0.1), row(0.12), row(0.14)};
    const std::vector<std::vector<TextFragment>> second{row(0.2), row(0.22)};
    Cells recognised;
    // Each row's first cell joins builder columns 0 and 1. The second cell holds only the rest of
    // the description, so there is one conflated cell per row, five in all.
    for (const auto& words : {first[0], first[1], first[2], second[0], second[1]})
        recognised.push_back({{words[0], words[1]}, {words[2]}, {words[3]}});
    const std::vector<ExtractedTable> builder{builderTable(first), builderTable(second)};
    const ExtractedTable candidate = tableOf(recognised);
    EXPECT_EQ(conflatedCells({candidate}, conflationColumns(builder)), 5);
    // With the rule off only the three rows of the larger builder table are counted.
    EXPECT_EQ(RuleSwitch::withRulesOff(
                  RuleSet{Rule::conflatedCellsEveryTable},
                  [&] { return conflatedCells({candidate}, conflationColumns(builder)); }),
              3);
    // The builder's own tables conflate nothing.
    EXPECT_EQ(
        conflatedCells({builderTable(first), builderTable(second)}, conflationColumns(builder)), 0);
}

TEST(RegionScores, LostKeyFragmentsAreThoseNoCellHolds) {
    const auto date = at("01/02", 0.1, 0.1);
    const auto amount = at("12.50", 0.3, 0.1);
    const KeyFragments keys{date, amount};
    EXPECT_EQ(lostKeyFragments({tableOf({{{date}, {}}})}, keys), 1);
    EXPECT_EQ(lostKeyFragments({}, keys), 2);
    // A copy with another box is another fragment.
    EXPECT_EQ(lostKeyFragments({tableOf({{{date}, {at("12.50", 0.31, 0.1)}}})}, keys), 1);
    // A key held twice, in two tables or by a cell and another, is held once.
    EXPECT_EQ(lostKeyFragments({tableOf({{{date}, {date}}}), tableOf({{{date}, {}}})}, keys), 1);
}

TEST(RegionScores, LineKeysUseTheUpperMedianHeight) {
    std::vector<TextFragment> line;
    double x = 0.1;
    for (const double height : {0.010, 0.012, 0.014, 0.016}) {
        // Subtracting half the height puts every centre at 0.5, so the heights alone decide how
        // far the line reaches.
        line.push_back(at("w", x, 0.5 - height / 2, height));
        x += 0.05;
    }
    const LineKey key = lineKeysForFragments(line, 0, 1);
    EXPECT_EQ(key(line[0]), 0);
    // The upper median height is 0.014, so the line reaches 0.007 from its centre: 0.0069 is in
    // and 0.0071 is out. The lower median, 0.012, would reach only 0.006 and miss this word.
    EXPECT_EQ(key(at("w", 0.6, 0.5 + 0.0069 - 0.005)), 0);
    EXPECT_EQ(key(at("w", 0.6, 0.5 + 0.0071 - 0.005)), std::nullopt);
    EXPECT_EQ(lineKeysForFragments({}, 0, 1)(line[0]), std::nullopt);
}

// The nearest line is the one a scan of every line finds, the first of
// equally near ones: for centres on, next to, beyond and halfway between the
// lines, far enough out that the distances round to the same, and for
// centres and lines that are no finite number.
TEST(RegionScores, NearestLineIsTheFirstOfTheNearest) {
    const auto scanned = [](const std::vector<double>& means, double centre) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < means.size(); ++i)
            if (std::abs(means[i] - centre) < std::abs(means[nearest] - centre))
                nearest = i;
        return nearest;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> lineSets{
        {0.5},
        {0.1, 0.2, 0.3, 0.4},
        {0.1, 0.125, 0.5, 0.75, 0.8125},
        {0.25, 0.75},
        {1, 3, 5},
        {1e16, 1e16 + 2, 1e16 + 4},
        {0.1, nan, 0.3},
        {-inf, 0.2, inf},
    };
    for (const auto& means : lineSets) {
        std::vector<double> centres{-inf, inf, nan, -1, 2, 4, 1e16 + 1, 1e16 + 3, 3e16, -3e16};
        for (std::size_t i = 0; i < means.size(); ++i) {
            centres.push_back(means[i]);
            centres.push_back(std::nextafter(means[i], -inf));
            centres.push_back(std::nextafter(means[i], inf));
            if (i + 1 < means.size())
                centres.push_back((means[i] + means[i + 1]) / 2);
        }
        for (int k = 0; k <= 100; ++k)
            centres.push_back(k / 100.0);
        for (const double centre : centres) {
            // A NaN among the means breaks their order, and nearestLine has to be told so.
            const bool sorted = std::none_of(means.begin(), means.end(),
                                             [](double mean) { return std::isnan(mean); });
            EXPECT_EQ(nearestLine(means, sorted, centre), scanned(means, centre))
                << "centre " << centre << " among " << means.size() << " lines";
        }
    }
}

// One printed line "Coffee 12.50" and a line of words only, each cut over two rows.
struct TornPage {
    TextFragment payee = at("Coffee", 0.1, 0.1);
    // The 0.001 offset is well within half a word's height, so the amount still shares the payee's
    // line.
    TextFragment amount = at("12.50", 0.3, 0.101);
    TextFragment note = at("Card", 0.1, 0.2);
    TextFragment noteEnd = at("payment", 0.3, 0.2);
    std::vector<TextFragment> all() const { return {payee, amount, note, noteEnd}; }
    ExtractedTable torn() const {
        return tableOf({{{payee}, {}}, {{}, {amount}}, {{note}, {}}, {{}, {noteEnd}}});
    }
};

TEST(RegionScores, OnlyMoneyLinesTearWithoutSkew) {
    const TornPage page;
    // The note line is cut just like the payee's, but it holds no money and is not counted, with
    // no skew or with one as small as 0.001.
    EXPECT_EQ(tornLines({page.torn()}, chooseLineKey(page.all(), std::nullopt, 1)), 1);
    EXPECT_EQ(tornLines({page.torn()}, chooseLineKey(page.all(), 0.001, 1)), 1);
    const int withoutRule = RuleSwitch::withRulesOff(RuleSet{Rule::tornDataLines}, [&] {
        return tornLines({page.torn()}, chooseLineKey(page.all(), std::nullopt, 1));
    });
    EXPECT_EQ(withoutRule, 0);
    // Words in two tables tear their line too.
    const ExtractedTable first = tableOf({{{page.payee}, {}}});
    const ExtractedTable second = tableOf({{{page.amount}, {}}});
    EXPECT_EQ(tornLines({first, second}, chooseLineKey(page.all(), std::nullopt, 1)), 1);
}

TEST(RegionScores, LinesFollowASkewThatDriftsOverTheRegion) {
    // One tilted line of words without money, across most of the page.
    const double skew = 0.05;
    std::vector<TextFragment> tilted;
    for (int i = 0; i < 8; ++i) {
        const double x = 0.1 + 0.1 * i;
        // The line pivots about x = 0.5. Between the centres of the first and last word, 0.12 and
        // 0.82, it drops about 0.035, over three word heights, so a key that ignored the skew
        // would see several lines.
        tilted.push_back(at("word", x, 0.3 + (x + 0.02 - 0.5) * std::tan(skew)));
    }
    const ExtractedTable split = tableOf({{{tilted[0]}, {tilted[1]}}, {{tilted[6]}, {tilted[7]}}});
    // Unlike the level page above, this line counts as torn without any money on it.
    EXPECT_EQ(tornLines({split}, chooseLineKey(tilted, skew, 1)), 1);
    const ExtractedTable whole = tableOf({{{tilted[0]}, {tilted[7]}}});
    EXPECT_EQ(tornLines({whole}, chooseLineKey(tilted, skew, 1)), 0);
}

TEST(RegionScores, CandidateScoreAppliesEachPenalty) {
    const TornPage page;
    const ExtractedTable clean =
        tableOf({{{page.payee}, {page.amount}}, {{page.note}, {page.noteEnd}}});
    const KeyFragments keys{page.amount};
    const ColumnOfFragment columnOf{{page.payee, 0}, {page.amount, 1}};
    const LineKey lineKey = chooseLineKey(page.all(), std::nullopt, 1);
    // Without a second argument the candidate is scored with no others to draw on, which matters
    // for vision-raw below.
    const auto score = [&](const Candidate& candidate, const std::vector<Candidate>& all = {}) {
        return scoreCandidate(candidate, all, columnOf, keys, lineKey);
    };

    EXPECT_EQ(score({"builder", {clean}}).value, 4);
    // The tables are the same, so the difference is the split charge alone: 2 for each of three
    // tables.
    EXPECT_EQ(score({"builder", {clean, clean, clean}}).value -
                  score({"builder-split", {clean, clean, clean}}).value,
              6);
    // No cells are worth 0, and the one key that is lost costs 1.
    EXPECT_EQ(score({"builder", {}}).value, -1);
    EXPECT_EQ(score({"builder", {}}).lost, 1);

    const ExtractedTable conflated = tableOf({{{page.payee, page.amount}, {page.note}}});
    const CandidateScore vision = score({"vision-rows", {conflated}});
    EXPECT_EQ(vision.conflated, 1);
    // Two filled cells, less 2 for the conflated one. The same table under the builder's name is
    // not charged for it.
    EXPECT_EQ(vision.value, 2 - 2);
    EXPECT_EQ(score({"builder", {conflated}}).conflated, 0);

    const Candidate refilled{"vision-refilled", {page.torn()}};
    const Candidate raw{"vision-raw", {tableOf({{{page.note}, {page.noteEnd}}})}};
    const std::vector<Candidate> all{refilled, raw};
    EXPECT_EQ(score(refilled, all).torn, 1);
    // Four rows of one cell each make -4, and the torn money line takes another 4.
    EXPECT_EQ(score(refilled, all).value, -4 - 4);
    const CandidateScore rawScore = score(raw, all);
    // The raw table lacks the amount, which is a key, yet it is not charged for the loss.
    EXPECT_EQ(rawScore.lost, 0);
    // Its own single row tears nothing; the count comes from vision-refilled in the list of all
    // candidates. With imageDeskew off it is not carried over, and the score stays at 2.
    EXPECT_EQ(rawScore.torn, 1);
    EXPECT_EQ(rawScore.value, 2 - 4);
    const CandidateScore rawAlone = RuleSwitch::withRulesOff(RuleSet{Rule::imageDeskew}, [&] {
        return scoreCandidate(raw, all, columnOf, keys, lineKey);
    });
    EXPECT_EQ(rawAlone.torn, 0);
    EXPECT_EQ(rawAlone.value, 2);
}

TEST(RegionScores, PickKeepsTheEarliestOfEqualScores) {
    EXPECT_EQ(pickCandidate({{3, 0, 0, 0}, {5, 0, 0, 0}, {5, 0, 0, 0}, {-1, 0, 0, 0}}), 1u);
    // There is no lower limit here: a lone candidate is picked even with a negative score, and
    // only an empty list gives no pick.
    EXPECT_EQ(pickCandidate({{-2, 0, 0, 0}}), 0u);
    EXPECT_EQ(pickCandidate({}), std::nullopt);
}

} // namespace
} // namespace vx
