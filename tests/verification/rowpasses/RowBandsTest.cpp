/*
 * Checks the geometry that decides whether printed fragments stand on a transaction's row. Page
 * slopes are drawn from scanned tables and used to straighten fragment positions. The straightened
 * positions are gathered into bands, a top and a bottom on one page, and further fragments are
 * then tested against the band of their own row and those of its neighbours. The later steps take
 * the slopes and bands as arguments, so the tests can hand them in directly.
 */
#include "verification/RowBands.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "statement/TableFixtures.h"

namespace vx {
namespace {

using namespace StatementVerifier;

// The text is the same everywhere because these tests depend on position, size, source and page.
TextFragment box(double x, double y, double width, double height,
                 TextSource source = TextSource::textLayer, int page = 0) {
    return testing::word("x", x, y, width, height, page, source);
}

// A table on page 0 whose one cell holds fragments of the given source, with
// a grid geometry carrying the skew angle.
ExtractedTable skewedTable(TextSource source, std::optional<double> skew, double aspect = 1.0) {
    ExtractedTable table = makeExtractedTable(
        Uuid::random(), {0}, std::nullopt,
        {{cellFromFragments({box(0.1, 0.2, 0.1, 0.01, source)})}}, 0, false, std::nullopt);
    // Without a skew no geometry is assigned here, so a table can also be made that carries no
    // angle.
    if (skew)
        table.geometry = GridGeometry{{}, {}, *skew, aspect};
    return table;
}

TEST(PageSlopes, ComeFromScannedTablesWithinTheirLimits) {
    EXPECT_TRUE(pageSlopes({skewedTable(TextSource::textLayer, 0.01)}).empty())
        << "text-layer pages are never straightened";
    const auto slopes = pageSlopes({skewedTable(TextSource::ocr, 0.01)});
    ASSERT_TRUE(slopes.contains(0));
    // The angle is turned into a slope, the rise per unit of width, which is why its tangent is
    // expected.
    EXPECT_NEAR(slopes.at(0), std::tan(0.01), 1e-12);
    // The tangent of 0.07 is about 0.0701 and within the limit; the aspect of 1.3 brings it to
    // about 0.091.
    EXPECT_TRUE(pageSlopes({skewedTable(TextSource::ocr, 0.07, 1.3)}).empty())
        << "1.3 x tan(0.07) is steeper than 0.08";
    EXPECT_TRUE(pageSlopes({skewedTable(TextSource::recovered, 0.0005)}).empty())
        << "too small an angle falls to the estimate, which needs 12 words";
    RuleSwitch::withRulesOff({Rule::verifierSkew}, [] {
        EXPECT_TRUE(pageSlopes({skewedTable(TextSource::ocr, 0.01)}).empty());
    });
}

TEST(RowGeometry, DeskewedPositionsHeightsAndBands) {
    const PageSlopes slopes{{0, 0.02}};
    const TextFragment right = box(0.9, 0.5, 0.1, 0.01);
    // The shift grows with the distance of the fragment's centre from the middle of the page: the
    // centre is at 0.95, and 0.02 x (0.95 - 0.5) = 0.009.
    EXPECT_NEAR(deskewedTop(right, slopes), 0.5 - 0.009, 1e-12);
    EXPECT_NEAR(deskewedBottom(right, {}), 0.51, 1e-12);
    // This box is centred at 0.5, where the slope moves nothing, so its centre stays at 0.505.
    EXPECT_NEAR(deskewedCentre(box(0.45, 0.5, 0.1, 0.01), slopes), 0.505, 1e-12);

    const ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt,
                           {{cellFromFragments({box(0, 0, 0.1, 0.010), box(0, 0, 0.1, 0.012)})},
                            {cellFromFragments({box(0, 0, 0.1, 0.020), box(0, 0, 0.1, 0.011)})}},
                           0, false, std::nullopt);
    // Sorted, the heights are 0.010, 0.011, 0.012 and 0.020. With an even count the upper of the
    // two middle values is taken, not their mean.
    EXPECT_DOUBLE_EQ(typicalTextHeight(table), 0.012);
    EXPECT_DOUBLE_EQ(typicalTextHeight(testing::tableOfTexts({{"a"}})), 0.01);

    EXPECT_EQ(rowBand({}, {}), std::nullopt);
    // The second box reaches down to 0.515 and sets the bottom. The box at 0.9 is on page 1 and
    // must not stretch a band of page 0.
    const auto band = rowBand({box(0.1, 0.50, 0.1, 0.01), box(0.5, 0.505, 0.1, 0.01),
                               box(0.5, 0.9, 0.1, 0.01, TextSource::textLayer, 1)},
                              {});
    ASSERT_TRUE(band);
    EXPECT_EQ(band->page, 0);
    EXPECT_DOUBLE_EQ(band->lo, 0.50);
    EXPECT_DOUBLE_EQ(band->hi, 0.515);
    // Having no fragments to place counts as being within, even with 1 and 0 as the limits.
    EXPECT_TRUE(centresWithin({}, {}, 1, 0));
}

TEST(RowGeometry, BandsOfTransactionsFallBackToPrintedFragmentsOfTheRow) {
    // Row 1 has its amount slightly lower than its other cells. Row 2 has no amount, and its date
    // is carried down, keeping the position 0.10 from higher up the page.
    ExtractedTable table = makeExtractedTable(
        Uuid::random(), {0}, std::nullopt,
        {{cellFromFragments({testing::word("Date", 0.05, 0.1, 0.05)}),
          cellFromFragments({testing::word("Description", 0.2, 0.1, 0.1)}),
          cellFromFragments({testing::word("Amount", 0.7, 0.1, 0.1)})},
         {cellFromFragments({box(0.05, 0.20, 0.05, 0.01)}),
          cellFromFragments({box(0.2, 0.20, 0.1, 0.01)}),
          cellFromFragments({box(0.7, 0.202, 0.1, 0.01)})},
         {cellFromFragments({box(0.05, 0.10, 0.05, 0.01, TextSource::filledDown)}),
          cellFromFragments({box(0.2, 0.23, 0.1, 0.01)}), emptyCell()}},
        1, false, std::nullopt);
    table.columnRoles =
        testing::rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    std::vector<StatementTransaction> transactions(2);
    transactions[0].table = table.id;
    transactions[0].row = 1;
    transactions[1].table = table.id;
    transactions[1].row = 2;
    const RolesByTable roles{
        {table.id, {ColumnRole::date, ColumnRole::description, ColumnRole::amount}}};
    const auto bands = transactionRowBands(transactions, {table}, roles, {});
    const auto expectBand = [](const Band& band, double lo, double hi) {
        EXPECT_EQ(band.page, 0);
        EXPECT_NEAR(band.lo, lo, 1e-12);
        EXPECT_NEAR(band.hi, hi, 1e-12);
    };
    // The amount alone sets this band: the date and description start at 0.20, but the band starts
    // at 0.202.
    expectBand(bands.byTransaction.at(0), 0.202, 0.212);
    // The description gives this band. Counting the carried date would have pulled its top up to
    // 0.10, across the rows above.
    expectBand(bands.byTransaction.at(1), 0.23, 0.24); // no money cell, no carried date
    EXPECT_EQ(bands.byTablePage.at({table.id, 0}).size(), 2u);

    const TypicalHeights heights{{table.id, 0.01}};
    // The band ends at 0.212 and half a height of 0.01 may be added, so the limit is 0.217. This
    // box ends at 0.21 and fits; the one starting at 0.22 ends at 0.23 and doesn't.
    EXPECT_TRUE(fitsRowBand(bands.byTransaction, 0, {box(0.2, 0.20, 0.1, 0.01)}, {}, heights,
                            table.id, transactions));
    EXPECT_FALSE(fitsRowBand(bands.byTransaction, 1, {box(0.2, 0.20, 0.1, 0.01)}, {}, heights,
                             table.id, transactions))
        << "starts inside the previous row's band";
    EXPECT_FALSE(fitsRowBand(bands.byTransaction, 0, {box(0.2, 0.22, 0.1, 0.01)}, {}, heights,
                             table.id, transactions))
        << "ends more than half a height below the band";
}

TEST(RowGeometry, AlignmentWithOwnRowWeighsTheNeighbourBand) {
    std::vector<StatementTransaction> transactions(2);
    const Uuid table = Uuid::random();
    transactions[0].table = table;
    transactions[1].table = table;
    const Band own{0, 0.50, 0.51};
    const Band next{0, 0.512, 0.522};
    const BandsByTransaction bands{{0, own}, {1, next}};
    // The same two bands again, grouped by table and page, which is where the neighbours of a row
    // are looked up.
    const BandsByTablePage byTablePage{{{table, 0}, {{0, own}, {1, next}}}};
    const TypicalHeights heights{{table, 0.01}};
    // Centre 0.004 below the own band, inside the next one.
    const std::vector<TextFragment> date{box(0.05, 0.509, 0.05, 0.01)};
    // The tolerance is the factor times the typical height: 0.3 x 0.01 = 0.003 is less than the
    // distance of 0.004, while 0.6 allows 0.006 and accepts the date although it lies inside the
    // next band.
    EXPECT_FALSE(isAlignedWithOwnRow(0, date, bands, heights, transactions, {}, byTablePage, 0.3));
    EXPECT_TRUE(isAlignedWithOwnRow(0, date, bands, heights, transactions, {}, byTablePage, 0.6));
    EXPECT_TRUE(isAlignedWithOwnRow(0, date, bands, {}, transactions, {}, byTablePage, 0.3))
        << "no typical height";
    // A carried-down date was not printed at this position, so its place is no evidence against
    // the row.
    EXPECT_TRUE(isAlignedWithOwnRow(0, {box(0.05, 0.509, 0.05, 0.01, TextSource::filledDown)},
                                    bands, heights, transactions, {}, byTablePage, 0.3));
}

} // namespace
} // namespace vx
