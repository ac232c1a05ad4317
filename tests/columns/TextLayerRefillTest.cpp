/*
 * Checks how empty cells of a recognised statement are filled from the page's text layer.
 * Statement builds a table whose third transaction lacks its debit, and layer() supplies
 * text-layer words on that same line. The tests pass both to refillFromTextLayer, mostly with
 * fixed column spans, then read the returned count, the cells and the review mark from the tables,
 * which are changed in place. A debit is taken only if it is the one amount in its column and the
 * line's balance reads the same in both sources.
 */
#include "columns/TextLayerRefill.h"

#include <gtest/gtest.h>

#include "grid/TableFixtures.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;
using Extents = std::vector<std::optional<ClosedRange>>;

TextFragment ocr(std::string text, double x, double y, double width = 0.05) {
    return word(std::move(text), x, y, width, 0.01, 0, TextSource::ocr);
}

// Date | Description | Debit | Balance: a header and four transactions, rows
// 0.02 apart from 0.12. Recognition left the debit of the third one empty.
struct Statement {
    // Indexed by row, column and fragment, with the header at row 0, so the third transaction is
    // cells[3]. Tests edit this before calling table(), which builds a new table each time.
    std::vector<std::vector<std::vector<TextFragment>>> cells;
    Extents extents{ClosedRange{0.10, 0.15}, ClosedRange{0.20, 0.35}, ClosedRange{0.40, 0.45},
                    ClosedRange{0.55, 0.60}};

    Statement() {
        cells.push_back({{ocr("Date", 0.1, 0.1)},
                         {ocr("Description", 0.2, 0.1)},
                         {ocr("Debit", 0.4, 0.1)},
                         {ocr("Balance", 0.55, 0.1)}});
        const std::vector<std::string> debits{"10.00", "2.50", "", "7.25"};
        const std::vector<std::string> balances{"1,200.00", "1,197.50", "1,185.00", "1,177.75"};
        for (std::size_t i = 0; i < debits.size(); ++i) {
            const double y = 0.12 + 0.02 * static_cast<double>(i);
            std::vector<std::vector<TextFragment>> row{
                {ocr("0" + std::to_string(i + 1) + "/03", 0.1, y)},
                {ocr("Shop", 0.2, y)},
                {},
                {ocr(balances[i], 0.55, y)}};
            // An empty debit leaves the cell without fragments, so its text is nullopt rather than
            // an empty string.
            if (!debits[i].empty())
                row[2] = {ocr(debits[i], 0.4, y)};
            cells.push_back(std::move(row));
        }
    }
    ExtractedTable table() const { return tableOf(cells, 1); }
};

// The text layer of the third transaction's line (centre 0.165).
TextFragment layer(std::string text, double x, double y = 0.1605) {
    return word(std::move(text), x, y, 0.05, 0.009);
}

// Holds its own copy of the spans and ignores both arguments, so every table gets the same columns
// whatever its cells contain.
ColumnExtents fixedExtents(const Extents& extents) {
    return [extents](const ExtractedTable&, int) { return extents; };
}

struct RefillCase {
    const char* name;
    std::vector<TextFragment> textLayer;
    Extents extents;
    std::optional<std::string> debit; // the refilled cell's text
};

class TextLayerRefillCases : public ::testing::TestWithParam<RefillCase> {};

// Row 3, column 2 is the empty debit. Its final text decides the other expectations: a filled cell
// means a count of 1 and a marked table, while nullopt means 0 and no mark.
TEST_P(TextLayerRefillCases, FillsOnlyASingleValueInTheColumn) {
    const RefillCase& param = GetParam();
    std::vector<ExtractedTable> tables{Statement().table()};
    const int count =
        TextLayerRefill::refillFromTextLayer(tables, param.textLayer, fixedExtents(param.extents));
    const Cell& debit = tables[0].rows[3][2];
    EXPECT_EQ(debit.text, param.debit);
    EXPECT_EQ(count, param.debit ? 1 : 0);
    EXPECT_EQ(tables[0].needsReview, param.debit.has_value());
    if (param.debit) {
        ASSERT_EQ(debit.fragments.size(), 1u);
        EXPECT_EQ(debit.fragments[0].provenance.source, TextSource::textLayer);
    }
}

// Must stay above kOverlapping, which copies from it during static initialisation.
const Extents kExtents = Statement().extents;
// The description column's span reaching into the debit column.
const Extents kOverlapping{kExtents[0], ClosedRange{0.20, 0.44}, kExtents[2], kExtents[3]};

// The debit column spans 0.40 to 0.45. A word at 0.367 has its centre at 0.392, just left of the
// column, and is still taken. Words at 0.39 and 0.42 both centre inside, so neither wins. With the
// description widened to 0.44, the word centred at 0.43 belongs to two columns. Moving the line to
// 0.1705 puts its centre at 0.175, which is 0.01 below the row's 0.165, so the matching balance no
// longer vouches for it.
INSTANTIATE_TEST_SUITE_P(
    TextLayerRefill, TextLayerRefillCases,
    ::testing::Values(
        RefillCase{"OneAmountInTheColumn",
                   {layer("03/03", 0.1), layer("Shop", 0.2), layer("12.50", 0.405),
                    layer("1,185.00", 0.55)},
                   kExtents,
                   "12.50"},
        RefillCase{
            "WithinTheSlack", {layer("12.50", 0.367), layer("1,185.00", 0.55)}, kExtents, "12.50"},
        RefillCase{"TwoAmountsInTheColumn",
                   {layer("12.50", 0.39), layer("0.50", 0.42), layer("1,185.00", 0.55)},
                   kExtents,
                   std::nullopt},
        RefillCase{"AmountAlsoInTheNeighbour",
                   {layer("12.50", 0.405), layer("1,185.00", 0.55)},
                   kOverlapping,
                   std::nullopt},
        RefillCase{"MisreadAnchor",
                   {layer("12.50", 0.405), layer("1,186.00", 0.55)},
                   kExtents,
                   std::nullopt},
        RefillCase{"AnchorOnAnotherLine",
                   {layer("12.50", 0.405, 0.1705), layer("1,185.00", 0.55, 0.1705)},
                   kExtents,
                   std::nullopt},
        RefillCase{"TextNotMoney",
                   {layer("Fee", 0.405), layer("1,185.00", 0.55)},
                   kExtents,
                   std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The row's date is emptied as well as its debit. The balance matches in both passes, so only the
// kind of text decides: 03/03 is taken, while 12.05 is refused.
TEST(TextLayerRefill, DateCellsTakeOnlyDates) {
    for (const auto& [text, refilled] : {std::pair<std::string, bool>{"03/03", true},
                                         std::pair<std::string, bool>{"12.05", false}}) {
        Statement statement;
        statement.cells[3][0] = {};
        std::vector<ExtractedTable> tables{statement.table()};
        const int count = TextLayerRefill::refillFromTextLayer(
            tables, {layer(text, 0.1), layer("1,185.00", 0.55)}, fixedExtents(statement.extents));
        EXPECT_EQ(count, refilled ? 1 : 0) << text;
        EXPECT_EQ(tables[0].rows[3][0].text.has_value(), refilled) << text;
    }
}

TEST(TextLayerRefill, NarrowTablesAndBlankTextLayersChangeNothing) {
    Statement statement;
    for (auto& row : statement.cells)
        row.resize(2);
    // Two columns are left, fewer than the three a table needs to be considered. Comparing whole
    // tables also proves that no review mark was set.
    std::vector<ExtractedTable> narrow{statement.table()};
    const auto before = narrow;
    EXPECT_EQ(TextLayerRefill::refillFromTextLayer(narrow, {layer("12.50", 0.405)},
                                                   fixedExtents(kExtents)),
              0);
    EXPECT_EQ(narrow, before);

    std::vector<ExtractedTable> tables{Statement().table()};
    const auto original = tables;
    EXPECT_EQ(
        TextLayerRefill::refillFromTextLayer(tables, {layer(" \t", 0.405)}, fixedExtents(kExtents)),
        0);
    EXPECT_EQ(tables, original);
}

// The review mark follows the page's running count: tables before the first
// refill stay unmarked, every table of three columns after it is marked.
TEST(TextLayerRefill, ReviewMarkFollowsTheRunningCount) {
    Statement complete;
    // Fills the gap in advance, so the first and last tables offer nothing to refill and the count
    // of 1 comes from the middle one.
    complete.cells[3][2] = {ocr("12.50", 0.4, 0.16)};
    std::vector<ExtractedTable> tables{complete.table(), Statement().table(), complete.table()};
    EXPECT_EQ(TextLayerRefill::refillFromTextLayer(
                  tables, {layer("12.50", 0.405), layer("1,185.00", 0.55)}, fixedExtents(kExtents)),
              1);
    EXPECT_FALSE(tables[0].needsReview);
    EXPECT_TRUE(tables[1].needsReview);
    EXPECT_TRUE(tables[2].needsReview);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// The statement's own fragments give the column spans the fixed list stands for.
TEST(TextLayerRefill, TablesOwnColumnSpansFindTheMissingDebit) {
    // No spans are passed here. The header and the other three debits still place the column at
    // 0.40 to 0.45, although the cell to be filled is empty.
    std::vector<ExtractedTable> tables{Statement().table()};
    EXPECT_EQ(TextLayerRefill::refillFromTextLayer(
                  tables, {layer("12.50", 0.405), layer("1,185.00", 0.55)}),
              1);
    EXPECT_EQ(tables[0].rows[3][2].text, "12.50");
}

} // namespace
} // namespace vx
