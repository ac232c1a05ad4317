/*
 * Follows figures missing from a table column through a second reading. recoverableColumns picks
 * the columns worth it, emptyCellRows lists their gaps, cellCropRect gives the area to read for
 * each gap, and recoverEmptyCells puts the words read into the cells. Crops and placing depend on
 * the table's geometry, whose positions are fractions of the page. FakeRecogniser plays the text
 * reader, so the path from table to crop and back to cell runs without an image.
 */
#include "grid/CellRecovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "grid/TableFixtures.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;

// A one-column table: a header row, then one body row per entry; an empty
// entry is an empty cell.
ExtractedTable columnOf(const std::vector<std::string>& body, int headerRowCount = 1) {
    // The header word is row 0, so body entry i becomes table row i + 1.
    std::vector<std::vector<std::vector<TextFragment>>> rows{{{word("Amount", 0.5, 0.1, 0.05)}}};
    double y = 0.12;
    for (const auto& value : body) {
        rows.push_back({value.empty() ? std::vector<TextFragment>{}
                                      : std::vector<TextFragment>{word(value, 0.5, y, 0.05)}});
        y += 0.02;
    }
    return tableOf(rows, headerRowCount);
}

struct ColumnCase {
    std::string_view name;
    std::vector<std::string> body;
    bool recoverable;
};

// The first two cases bracket the share of filled cells up to which the text does not matter: 3 of
// 9 qualifies with plain words, 4 of 9 does not. Beyond it the figures decide. The two amount
// columns differ in one cell, 35.10 against 500, and the entry without a separator makes the
// difference. Next, 500 and 12.00 are half of four filled cells, which is enough, while 500 alone
// is a quarter.
const ColumnCase kColumnCases[] = {
    {"ThreeOfNineFilledWhateverTheText", {"Rent", "Tea", "Cake", "", "", "", "", "", ""}, true},
    {"FourOfNineWordsAreNot", {"Rent", "Tea", "Cake", "Milk", "", "", "", "", ""}, false},
    {"AmountsWithoutBareDigitsAreNot", {"1,200.00", "35.10", "", "4.00", "7.25", ""}, false},
    {"AmountsWithBareDigits", {"1,200.00", "500", "", "4.00", "7.25", ""}, true},
    {"HalfNumericLikeIsEnough", {"500", "Rent", "", "Tea", "12.00", ""}, true},
    {"UnderHalfNumericLikeIsNot", {"500", "Rent", "", "Tea", "Cake", ""}, false},
    {"NoEmptyCellEvenWithFigures", {"500", "12.00", "3"}, false},
};

class RecoverableColumn : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(RecoverableColumn, QualifiesByItsBodyCells) {
    const ExtractedTable table = columnOf(GetParam().body);
    const std::vector<int> expected =
        GetParam().recoverable ? std::vector<int>{0} : std::vector<int>{};
    EXPECT_EQ(CellRecovery::recoverableColumns(table), expected);
}

INSTANTIATE_TEST_SUITE_P(CellRecovery, RecoverableColumn, ::testing::ValuesIn(kColumnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CellRecovery, BlankTextsAndHeaderRowsAreNotEmptyCells) {
    ExtractedTable blank = columnOf({"", "", ""});
    for (std::size_t r = 1; r < blank.rows.size(); ++r)
        blank.rows[r][0].text = "";
    EXPECT_TRUE(CellRecovery::recoverableColumns(blank).empty());
    EXPECT_TRUE(CellRecovery::emptyCellRows(blank, 0).empty());

    // Four header rows cover the header word and all three entries, so no body row is left to
    // judge.
    const ExtractedTable table = columnOf({"", "", "12.00"}, 4);
    EXPECT_TRUE(CellRecovery::recoverableColumns(table).empty());
    EXPECT_TRUE(CellRecovery::emptyCellRows(table, 0).empty());
    // Rows are counted from the top of the table, header included: entries 0 and 2 come back as
    // rows 1 and 3.
    EXPECT_EQ(CellRecovery::emptyCellRows(columnOf({"", "1", ""}), 0), (std::vector<int>{1, 3}));
}

void expectBox(const BoundingBox& box, double left, double top, double right, double bottom) {
    EXPECT_NEAR(box.x, left, 1e-12);
    EXPECT_NEAR(box.y, top, 1e-12);
    EXPECT_NEAR(box.maxX(), right, 1e-12);
    EXPECT_NEAR(box.maxY(), bottom, 1e-12);
}

TEST(CellRecovery, BandsStopShortOfNeighboursAndThePage) {
    const std::vector<ClosedRange> columns{{0.02, 0.2}, {0.21, 0.4}, {0.5, 0.6}};
    const std::vector<ClosedRange> rows{{0.1, 0.11}, {0.11, 0.13}, {0.13, 0.995}};
    // Column 2 shows the full side margin, 0.5 - 0.04 = 0.46 and 0.6 + 0.04 = 0.64. The gap
    // between columns 0 and 1 is 0.01, so each band goes 0.006 into it, to 0.206 and 0.204, and
    // stays clear of the other's range. On the left 0.02 - 0.04 is held at 0, and below 0.995 +
    // 0.01 is held at 1.
    expectBox(CellRecovery::columnBandRect(columns, rows, 0), 0, 0.09, 0.206, 1);
    expectBox(CellRecovery::columnBandRect(columns, rows, 1), 0.204, 0.09, 0.44, 1);
    expectBox(CellRecovery::columnBandRect(columns, rows, 2), 0.46, 0.09, 0.64, 1);
    expectBox(CellRecovery::columnBandRect(columns, {}, 2), 0.46, 0, 0.64, 1);

    // The margin above and below grows with the row: 0.004 for a height of 0.01, 0.007 for 0.02.
    // The second crop reaches into both neighbouring rows, so a word's row cannot be taken from
    // the crop that returned it.
    expectBox(CellRecovery::cellCropRect(columns, rows, 0, 2), 0.46, 0.096, 0.64, 0.114);
    expectBox(CellRecovery::cellCropRect(columns, rows, 1, 2), 0.46, 0.103, 0.64, 0.137);
}

// The page as a recogniser sees it: a crop gives back the page's words whose
// centre lies inside it.
struct FakeRecogniser {
    std::vector<TextFragment> page;
    std::vector<BoundingBox> crops;

    std::vector<TextFragment> read(const BoundingBox& crop) {
        crops.push_back(crop);
        std::vector<TextFragment> words;
        for (const auto& fragment : page) {
            if (crop.contains(fragment.bbox().midX(), fragment.bbox().midY()))
                words.push_back(fragment);
        }
        return words;
    }
};

TextFragment ocrWord(std::string text, double x, double y, double confidence) {
    return TextFragment{std::move(text),
                        Provenance(0, {x, y, 0.05, 0.01}, TextSource::ocr, confidence),
                        std::nullopt, std::nullopt, std::nullopt};
}

// Date, description and amount over six body rows; the amount column lost four
// of its figures in the first reading.
ExtractedTable statementWithGaps() {
    const std::vector<std::string> dates{"01/02", "02/02", "03/02", "04/02", "05/02", "06/02"};
    // The gaps are table rows 2, 3, 5 and 6. Two filled cells of six are a third, and both are
    // figures, so column 2 qualifies on either ground.
    const std::vector<std::string> amounts{"500", "", "", "12.00", "", ""};
    std::vector<std::vector<std::vector<TextFragment>>> rows{{{word("Date", 0.1, 0.1, 0.05)},
                                                              {word("Details", 0.2, 0.1, 0.1)},
                                                              {word("Amount", 0.5, 0.1, 0.05)}}};
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double y = 0.12 + 0.02 * static_cast<double>(i);
        rows.push_back({{word(dates[i], 0.1, y, 0.05)},
                        {word("Shop", 0.2, y, 0.05)},
                        amounts[i].empty()
                            ? std::vector<TextFragment>{}
                            : std::vector<TextFragment>{word(amounts[i], 0.5, y, 0.05)}});
    }
    GridGeometry geometry;
    geometry.columns = {{0.1, 0.15}, {0.2, 0.3}, {0.5, 0.55}};
    // Header and six entries make seven rows. The ranges are 0.02 high and meet without gaps, and
    // a word 0.01 high has its centre in the middle of its row.
    for (int r = 0; r < 7; ++r) {
        const double top = 0.1 + 0.02 * r;
        geometry.rows.push_back({top - 0.005, top + 0.015});
    }
    return tableOf(rows, 1, geometry);
}

TEST(CellRecovery, FillsOnlyNumbersReadInEmptyBodyCells) {
    ExtractedTable table = statementWithGaps();
    // With the header's amount emptied, the page's 1.00 has an empty cell it could wrongly fill.
    table.rows[0][2] = emptyCell();
    FakeRecogniser recogniser{
        {
            ocrWord("1.00", 0.5, 0.1, 0.9),      // header row: never filled
            ocrWord("35.10", 0.5, 0.14, 0.9),    // row 2
            ocrWord("36.00", 0.505, 0.14, 0.95), // row 2 again: the first one wins
            ocrWord("Total", 0.5, 0.16, 0.99),   // row 3: a word
            ocrWord("7.25", 0.5, 0.18, 0.9),     // row 4 already has text
            ocrWord("8.40", 0.5, 0.20, 0.49),    // row 5: too unsure
            ocrWord(" 99.99\t", 0.5, 0.22, 0.8), // row 6
            ocrWord("4.00", 0.2, 0.16, 0.9),     // the description column
        },
        {}};

    const auto columns = CellRecovery::recoverableColumns(table);
    ASSERT_EQ(columns, (std::vector<int>{2}));
    const auto rows = CellRecovery::emptyCellRows(table, 2);
    ASSERT_EQ(rows, (std::vector<int>{2, 3, 5, 6}));
    std::vector<TextFragment> read;
    for (const int row : rows) {
        const auto words = recogniser.read(
            CellRecovery::cellCropRect(table.geometry->columns, table.geometry->rows, row, 2));
        read.insert(read.end(), words.begin(), words.end());
    }
    // The crops stay inside the column band, so the description's figure is not read.
    for (const auto& crop : recogniser.crops) {
        EXPECT_NEAR(crop.x, 0.46, 1e-12);
        EXPECT_NEAR(crop.maxX(), 0.59, 1e-12);
    }
    // 35.10 and 36.00 come from row 2, then Total, 8.40 and 99.99. The 7.25 of row 4 has its
    // centre at 0.185, between the crops of rows 3 and 5, which end at 0.182 and start at 0.188.
    EXPECT_EQ(read.size(), 5u);
    // Words the caller passes from elsewhere are held to the band and the empty cells too.
    read.insert(read.end(), recogniser.page.begin(), recogniser.page.end());

    // The five words read above are now listed twice, yet the result counts filled cells, rows 2
    // and 6.
    EXPECT_EQ(CellRecovery::recoverEmptyCells(table, 2, read, 0.5), 2);
    const auto grid = table.textGrid();
    EXPECT_EQ(grid[0][2], "");
    EXPECT_EQ(grid[2][2], "35.10");
    EXPECT_EQ(grid[3][2], "");
    EXPECT_EQ(grid[4][2], "12.00");
    EXPECT_EQ(grid[5][2], "");
    EXPECT_EQ(grid[6][2], "99.99");
    EXPECT_EQ(grid[3][1], "Shop");

    const Cell& filled = table.rows[2][2];
    ASSERT_EQ(filled.fragments.size(), 1u);
    EXPECT_EQ(filled.fragments[0].provenance.source, TextSource::recovered);
    EXPECT_EQ(filled.fragments[0].provenance.confidence, 0.9);
    EXPECT_EQ(filled.fragments[0].bbox(), (BoundingBox{0.5, 0.14, 0.05, 0.01}));
    EXPECT_EQ(table.rows[6][2].fragments[0].text, "99.99");
}

TEST(CellRecovery, TurnsRecognisedWordsIntoTheGridFrame) {
    ExtractedTable table = statementWithGaps();
    table.geometry->skewRadians = 0.2;
    // Row 2's figure as it lies on the turned page: unturned, it would fall
    // beside the band and in row 3.
    const double skew = 0.2;
    // The figure's centre in the grid frame is (0.525, 0.145). Turned by 0.2 about the page's
    // centre it lies near (0.595, 0.157), past the band's end at 0.59 and row 2's end at 0.155.
    const double u = 0.525 - 0.5;
    const double v = 0.145 - 0.5;
    const double pageX = u * std::cos(skew) - v * std::sin(skew) + 0.5;
    const double pageY = u * std::sin(skew) + v * std::cos(skew) + 0.5;
    const TextFragment onPage = ocrWord("35.10", pageX - 0.025, pageY - 0.005, 0.9);
    ASSERT_GT(pageX, 0.59);
    ASSERT_GT(pageY, 0.155);

    EXPECT_EQ(CellRecovery::recoverEmptyCells(table, 2, {onPage}, 0.5), 1);
    EXPECT_EQ(table.textGrid()[2][2], "35.10");
    // The turn serves to find the cell; the stored fragment keeps its box as it lies on the page.
    EXPECT_EQ(table.rows[2][2].fragments[0].bbox(), onPage.bbox());

    ExtractedTable noGeometry = statementWithGaps();
    noGeometry.geometry.reset();
    EXPECT_EQ(CellRecovery::recoverEmptyCells(noGeometry, 2, {onPage}, 0.5), 0);
}

} // namespace
} // namespace vx
