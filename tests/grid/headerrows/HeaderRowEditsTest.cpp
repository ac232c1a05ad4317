#include <gtest/gtest.h>

#include "TableOf.h"
#include "grid/HeaderDetector.h"

namespace vx::HeaderDetector {
namespace {

using testing::cellBox;
using testing::geometryOf;
using testing::tableOf;
using testing::TextGrid;

const TextGrid kFiveRows = {
    {"Statement", "", ""},         {"Account", "", "12345678"},
    {"Date", "Details", "Amount"}, {"01/05/2024", "Coffee", "3.50"},
    {"02/05/2024", "", "4.00"},
};

TEST(DropLeadingRows, KeepsSpansBelowAndShrinksTheBox) {
    ExtractedTable table = tableOf(kFiveRows);
    table.bbox = BoundingBox{0, 0, 1, 1};
    table.geometry = geometryOf(5, 3);
    table.spans = std::vector<CellSpan>{{1, 0, 1, 3}, {3, 1, 2, 1}};
    dropLeadingRows(table, 2);

    EXPECT_EQ(table.textGrid(), TextGrid(kFiveRows.begin() + 2, kFiveRows.end()));
    // A span starting in a dropped row goes, even when it reached further.
    EXPECT_EQ(table.spans, (std::vector<CellSpan>{{1, 1, 2, 1}}));
    const BoundingBox topLeft = cellBox(2, 0);
    const BoundingBox bottomRight = cellBox(4, 2);
    ASSERT_TRUE(table.bbox);
    EXPECT_NEAR(table.bbox->x, topLeft.x, 1e-12);
    EXPECT_NEAR(table.bbox->y, topLeft.y, 1e-12);
    EXPECT_NEAR(table.bbox->maxX(), bottomRight.maxX(), 1e-12);
    EXPECT_NEAR(table.bbox->maxY(), bottomRight.maxY(), 1e-12);
    EXPECT_FALSE(table.geometry);
}

TEST(DropLeadingRows, CountsOutsideTheTableChangeNothing) {
    ExtractedTable table = tableOf(kFiveRows);
    table.geometry = geometryOf(5, 3);
    for (const int count : {-1, 0, 5, 6}) {
        ExtractedTable copy = table;
        dropLeadingRows(copy, count);
        EXPECT_EQ(copy, table) << count;
    }
    // Remaining rows without fragments leave the box as it was.
    ExtractedTable blank = tableOf({{"Title", ""}, {"", ""}, {"", ""}});
    blank.bbox = BoundingBox{0.1, 0.2, 0.3, 0.4};
    dropLeadingRows(blank, 1);
    EXPECT_EQ(blank.bbox, (BoundingBox{0.1, 0.2, 0.3, 0.4}));
}

TEST(RepeatedHeaderRows, MatchOnLettersAlone) {
    const ExtractedTable table = tableOf(
        {
            {"Date", "Details", "Amount"},
            {"01/05/2024", "Coffee", "3.50"},
            {"Date", "", "12.00"}, // a row that only starts like the header
            {"DATE", "details", "Amount*"},
            {"02/05/2024", "Tea", "2.50"},
            {"Date", "Details", "Amount"},
        },
        1);
    EXPECT_EQ(repeatedHeaderRows(table), (std::vector<int>{3, 5}));

    // A header key of three characters or fewer ("nr|") says too little.
    EXPECT_TRUE(repeatedHeaderRows(tableOf({{"Nr", ""}, {"1", "x"}, {"Nr", ""}}, 1)).empty());
    EXPECT_TRUE(repeatedHeaderRows(tableOf({{"Date", "Amount"}, {"Date", "Amount"}}, 0)).empty());
}

TEST(RepeatedHeaderRows, RemovalKeepsSpansConsistent) {
    const TextGrid grid = {
        {"Date", "Details", "Amount"},    {"01/05/2024", "Coffee", "3.50"},
        {"02/05/2024", "Tea", "2.50"},    {"03/05/2024", "Cake", "4.00"},
        {"Date", "Details", "Amount"},    {"DATE", "DETAILS", "AMOUNT"},
        {"04/05/2024", "Rent", "500.00"},
    };
    ExtractedTable table = tableOf(grid, 1);
    table.bbox = BoundingBox{0, 0, 1, 1};
    table.geometry = geometryOf(7, 3);
    table.spans = std::vector<CellSpan>{{2, 0, 1, 2}, {4, 0, 1, 3}, {6, 1, 1, 2}};
    EXPECT_EQ(removeRepeatedHeaderRows(table), 2);
    EXPECT_EQ(table.rowCount(), 5);
    EXPECT_EQ(table.spans, (std::vector<CellSpan>{{2, 0, 1, 2}, {4, 1, 1, 2}}));
    EXPECT_FALSE(table.geometry);
    EXPECT_EQ(table.bbox, (BoundingBox{0, 0, 1, 1}));
    EXPECT_EQ(table.headerRowCount, 1);

    // Without header rows there is nothing to repeat: the table stays, geometry included.
    ExtractedTable headerless = tableOf(grid, 0);
    headerless.geometry = geometryOf(7, 3);
    const ExtractedTable before = headerless;
    EXPECT_EQ(removeRepeatedHeaderRows(headerless), 0);
    EXPECT_EQ(headerless, before);
}

// The pipeline's order for one table: detect, drop the leading rows, take the
// header, then remove the header repeated where the table crossed a page.
TEST(HeaderDetection, PipelineOrderOnAContinuedTable) {
    const std::vector<std::string> names = {"Date", "Details", "Paid out", "Paid in", "Balance"};
    const TextGrid grid = {
        {"Account summary", "", "", "", ""},
        names,
        {"01/05/2024", "Brought forward", "", "", "100.00"},
        {"02/05/2024", "Coffee", "3.50", "", "96.50"},
        {"03/05/2024", "Salary", "", "1,000.00", "1,096.50"},
        names,
        {"04/05/2024", "Rent", "500.00", "", "596.50"},
        {"05/05/2024", "Refund", "", "5.00", "601.50"},
    };
    ExtractedTable table = tableOf(grid);
    const Result result = detectHeader(table, {});
    ASSERT_EQ(result.droppedLeadingRows, 1);
    ASSERT_EQ(result.headerRowCount, 1);
    dropLeadingRows(table, result.droppedLeadingRows);
    table.headerRowCount = result.headerRowCount;
    table.headerConfidence = result.confidence;
    table.columnRoles = result.roles;
    EXPECT_EQ(removeRepeatedHeaderRows(table), 1);

    TextGrid expected = grid;
    expected.erase(expected.begin() + 5);
    expected.erase(expected.begin());
    EXPECT_EQ(table.textGrid(), expected);
    EXPECT_EQ(result.roles, rolesFromHeaderText(table, 1));
}

// Letter-spaced headings come out of a text layer with spaces inside their
// words. The header rows show the pieces that spell a word of the lexicon
// joined, letters as printed; words that stand apart stay apart (two words of
// the lexicon, an initial in capitals), the body rows and every fragment keep
// the text as printed.
TEST(HeaderRowEdits, BrokenHeadingWordsAreShownJoined) {
    const TextGrid printed = {
        {"Date", "Pay m e nt t y p e and de t ails", "Paid o ut", "Paid in", "b alance"},
        {"S ortco de", "Acco unt Num ber", "S he e t Num be r", "Cre dit Lim it",
         "Ms T Castellano"},
        {"08 Dec 19", "Paym e nts In", "Paid o ut", "", "2,435.53"},
    };
    const TextGrid shown = {
        {"Date", "Payment type and details", "Paid out", "Paid in", "balance"},
        {"Sortcode", "Account Number", "Sheet Number", "Credit Limit", "Ms T Castellano"},
        printed[2],
    };
    ExtractedTable table = tableOf(printed, 2);
    joinBrokenHeadingWords(table);
    for (std::size_t r = 0; r < printed.size(); ++r)
        for (std::size_t c = 0; c < printed[r].size(); ++c) {
            const Cell& cell = table.rows[r][c];
            EXPECT_EQ(cell.text.value_or(""), shown[r][c]) << r << "," << c;
            if (!cell.fragments.empty()) {
                EXPECT_EQ(cell.fragments.front().text, printed[r][c]);
            }
        }
}

} // namespace
} // namespace vx::HeaderDetector
