#include "statement/WrappedDescriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "statement/TransactionExtraction.h"

namespace vx {
namespace {

using testing::word;
using R = ColumnRole;

// A description column from x = 0.2 whose lines are set at 0.006 of the page
// width a character, its right edge at 0.2 + 0.006 × 40 = 0.44.
constexpr double left = 0.2;
constexpr double character = 0.006;

struct PrintedText {
    std::string text;
    double indent = 0; // from the column's left
    int page = 0;
};

// One cell of lines, each a fragment per word, one line every 0.012.
Cell cellOfLines(const std::vector<PrintedText>& lines, double top) {
    std::vector<TextFragment> fragments;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double x = left + lines[l].indent;
        for (const auto piece : text::splitWhitespace(lines[l].text)) {
            const double width = character * text::graphemeCount(piece);
            fragments.push_back(
                word(std::string(piece), x, top + 0.012 * double(l), width, 0.01, lines[l].page));
            x += width + character;
        }
    }
    return cellFromFragments(std::move(fragments));
}

// A table of one description column, a cell of lines to a row.
ExtractedTable columnOf(const std::vector<std::vector<PrintedText>>& cells) {
    std::vector<std::vector<Cell>> rows{
        {cellFromFragments({word("Particulars", left, 0.05, 0.066)})}};
    double top = 0.1;
    for (const auto& lines : cells) {
        rows.push_back({cellOfLines(lines, top)});
        top += 0.012 * double(lines.size()) + 0.01;
    }
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1, false,
                              std::nullopt);
}

std::vector<std::string> joinedCells(const ExtractedTable& table) {
    const WrappedDescriptions::ColumnWraps wraps(table, 0, 1);
    std::vector<std::string> texts;
    for (std::size_t r = 1; r < table.rows.size(); ++r)
        texts.push_back(
            wraps.joined(WrappedDescriptions::printedLines(table.rows[r][0].fragments)));
    return texts;
}

// Forty characters fill a line; a reference longer than a line is cut where
// the line is full.
const std::vector<std::vector<PrintedText>> kCutReferences{
    {{"UPI/DR/194892411578/ZEPKV"},
     {"JYX/ZABK/**15659@WALLET/UPI//REF62CB3877"},
     {"8408016E9BD0975D/09/05/2026 01:51:33"}},
    {{"UPI/DR/302258419720/NORTH MART"},
     {"/TXN/**R7698@WALLET/UPI//REF5D456428DCD8"},
     {"44A2B6D2E0715D3C65CA/11/05/2026"}},
    {{"SALARY FOR THE MONTH OF MARCH FROM ARDEN"}, {"LOGISTICS PRIVATE LIMITED"}},
    {{"UPI/DR/375825717340/QILXE MURT/**AIN-"},
     {"2@MERCHANT/UPI//REFB797034F9AA045C148926"},
     {"EF0F7F5CFB0"}}};

TEST(WrappedDescriptions, JoinsTheWordsAPrinterCutAtTheColumnEdge) {
    const ExtractedTable table = columnOf(kCutReferences);
    EXPECT_TRUE(WrappedDescriptions::ColumnWraps(table, 0, 1).cutsWords());
    EXPECT_EQ(joinedCells(table),
              (std::vector<std::string>{
                  "UPI/DR/194892411578/ZEPKV "
                  "JYX/ZABK/**15659@WALLET/UPI//REF62CB38778408016E9BD0975D/09/05/2026 01:51:33",
                  "UPI/DR/302258419720/NORTH MART "
                  "/TXN/**R7698@WALLET/UPI//REF5D456428DCD844A2B6D2E0715D3C65CA/11/05/2026",
                  // A line that fills the column before a word it could have
                  // moved down whole was wrapped at a space.
                  "SALARY FOR THE MONTH OF MARCH FROM ARDEN LOGISTICS PRIVATE LIMITED",
                  "UPI/DR/375825717340/QILXE MURT/**AIN-"
                  "2@MERCHANT/UPI//REFB797034F9AA045C148926EF0F7F5CFB0"}));
    RuleSwitch::withRulesOff({Rule::cutWordWraps}, [&] {
        EXPECT_FALSE(WrappedDescriptions::ColumnWraps(table, 0, 1).cutsWords());
        EXPECT_EQ(joinedCells(table)[0],
                  "UPI/DR/194892411578/ZEPKV JYX/ZABK/**15659@WALLET/UPI//REF62CB3877 "
                  "8408016E9BD0975D/09/05/2026 01:51:33");
    });
}

// Descriptions wrapped at their spaces keep every space, even where a line
// happens to end at the column's edge: no run of text there is wider than
// the column, so nothing shows that the printer cuts words.
TEST(WrappedDescriptions, WordWrapsKeepTheirSpaces) {
    const ExtractedTable table =
        columnOf({{{"CARD PAYMENT TO GREENWAY GROCERS HIGH"}, {"STREET BRANCH"}},
                  {{"DIRECT DEBIT NORTHFIELD ENERGY REF 8821"}, {"3374"}},
                  {{"STANDING ORDER RENT ELM COURT FLAT 2"}}});
    EXPECT_FALSE(WrappedDescriptions::ColumnWraps(table, 0, 1).cutsWords());
    EXPECT_EQ(joinedCells(table),
              (std::vector<std::string>{"CARD PAYMENT TO GREENWAY GROCERS HIGH STREET BRANCH",
                                        "DIRECT DEBIT NORTHFIELD ENERGY REF 8821 3374",
                                        "STANDING ORDER RENT ELM COURT FLAT 2"}));
}

// The edge is the column's left on each page plus its widest line: a page
// set further right finds its edge as far right, and a page whose lines all
// end short has no line at the edge, however long its longest line is.
TEST(WrappedDescriptions, EachPageMeasuresItsEdgeFromItsOwnLeft) {
    auto cells = kCutReferences;
    cells.resize(2);
    cells.push_back(
        {{"JYX/ZABK/**15659@WALLET/UPI//REF62CB3877", 0.03, 1}, {"8408016E9BD0975D", 0.03, 1}});
    cells.push_back({{"UPI/DR/109352337696/WUBKVAW B/ZABK", 0, 2}, {"PAYMENT", 0, 2}});
    const auto texts = joinedCells(columnOf(cells));
    EXPECT_EQ(texts[2], "JYX/ZABK/**15659@WALLET/UPI//REF62CB38778408016E9BD0975D");
    EXPECT_EQ(texts[3], "UPI/DR/109352337696/WUBKVAW B/ZABK PAYMENT");
}

// A description continued on rows of its own: the continuation row joins
// its first line to the transaction's last one as the cell would.
TEST(WrappedDescriptions, ContinuationRowsJoinTheWordTheirLineContinues) {
    std::vector<std::vector<Cell>> rows{
        {cellFromFragments({word("Date", 0.05, 0.05, 0.024)}),
         cellFromFragments({word("Particulars", left, 0.05, 0.066)}),
         cellFromFragments({word("Withdrawals", 0.6, 0.05, 0.066)}),
         cellFromFragments({word("Balance", 0.8, 0.05, 0.042)})}};
    const auto dated = [&](std::string date, const std::vector<PrintedText>& first,
                           std::string amount, std::string balance, double top) {
        rows.push_back({cellFromFragments({word(std::move(date), 0.05, top, 0.06)}),
                        cellOfLines(first, top),
                        cellFromFragments({word(std::move(amount), 0.6, top, 0.05)}),
                        cellFromFragments({word(std::move(balance), 0.8, top, 0.05)})});
    };
    const auto continued = [&](const std::vector<PrintedText>& lines, double top) {
        rows.push_back({emptyCell(), cellOfLines(lines, top), emptyCell(), emptyCell()});
    };
    dated("09-05-2026", {{"UPI/DR/194892411578/ZEPKV"}}, "1,418.91", "8,581.09", 0.1);
    continued({{"JYX/ZABK/**15659@WALLET/UPI//REF62CB3877"}}, 0.112);
    continued({{"8408016E9BD0975D/09/05/2026 01:51:33"}}, 0.124);
    dated("10-05-2026", {{"SALARY ARDEN LOGISTICS"}}, "81.09", "8,500.00", 0.14);
    continued({{"MARCH"}}, 0.152);
    ExtractedTable table = makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1,
                                              false, std::nullopt);
    table.columnRoles = std::vector<ColumnRoleGuess>{{R::date, 0.9, "header"},
                                                     {R::description, 0.9, "header"},
                                                     {R::debit, 0.9, "header"},
                                                     {R::balance, 0.9, "header"}};
    const auto summary =
        StatementExtractor::extractTransactions({table}, false, {}, std::nullopt, false);
    ASSERT_EQ(summary.transactions.size(), 2u);
    EXPECT_EQ(summary.transactions[0].description,
              "UPI/DR/194892411578/ZEPKV "
              "JYX/ZABK/**15659@WALLET/UPI//REF62CB38778408016E9BD0975D/09/05/2026 01:51:33");
    EXPECT_EQ(summary.transactions[1].description, "SALARY ARDEN LOGISTICS MARCH");
}

} // namespace
} // namespace vx
