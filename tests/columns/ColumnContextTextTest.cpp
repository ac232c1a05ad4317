// The context texts put to the model, checked as exact strings: the model sees
// nothing else, so a changed separator or limit is a changed question.

#include <gtest/gtest.h>

#include "StatementSketch.h"
#include "columns/ColumnContextText.h"

namespace vx::ColumnRoleQuestion {
namespace {

using namespace vx::testing;

// The blank description in the third body row gives 3 filled cells of 4, the 75% expected below.
// The bookshop text is long enough to be cut wherever these tests print it.
ExtractedTable sampleTable() {
    return gridTable(0, 0.1, {0.05, 0.15, 0.50, 0.70},
                     {{"Date", "Description", "Amount", "Balance"},
                      {"03/04/2024", "Card payment to Corner Bookshop Ltd", "-12.50", "1,000.00"},
                      {"04/04/2024", "Salary", "2,000.00", "3,000.00"},
                      {"05/04/2024", "", "-5.00", "2,995.00"},
                      {"06/04/2024", "Rent", "-800.00", "2,200.00"}},
                     1);
}

TEST(ColumnContextText, ThreeLayoutsOfTheDescriptionColumn) {
    const auto table = sampleTable();
    const std::optional<std::string> kind = "bank_statement";
    // Column 1 is zero-based, so the text says column 2 of 4. Blank cells are left out of the
    // values, and the long text keeps 21 characters before the ellipsis. This layout prints the
    // kind as given, underscore included.
    EXPECT_EQ(columnContextText(table, 1, 1, kind, 6, Style::structured),
              "document: bank_statement\n"
              "column 2 of 4, header: Description\n"
              "left: Date | right: Amount\n"
              "filled: 75% of rows\n"
              "values: Card payment to Corne\u2026 [text]; Salary [text]; Rent [text]");
    EXPECT_EQ(columnContextText(table, 1, 1, kind, 6, Style::sentence),
              "A column in a table from a bank statement. Its header is \"Description\". "
              "The column to its left is \"Date\" and to its right \"Amount\". "
              "It is filled on 75% of the rows, mostly with texts, for example: "
              "Card payment to Corne\u2026 ; Salary ; Rent");
    // The compact layout cuts harder, keeping 17 characters instead of 21. Like the sentence
    // layout, it turns the underscore in the kind into a space.
    EXPECT_EQ(columnContextText(table, 1, 1, kind, 6, Style::compact),
              "bank statement; header: Description; left: Date; right: Amount; filled 75%; "
              "mostly text; cells: Card payment to C\u2026 ; Salary ; Rent");
}

TEST(ColumnContextText, EdgesAbsentKindAndNoHeader) {
    const auto table = sampleTable();
    // With zero header rows "Date" is an ordinary value, so five cells of five are filled. A
    // missing neighbour prints as "-", while a neighbour that exists but has no heading prints as
    // "(none)".
    EXPECT_EQ(columnContextText(table, 0, 0, std::nullopt, 3, Style::sentence),
              "A column in a table from a document. It has no header. The column to its left "
              "is \"-\" and to its right \"(none)\". It is filled on 100% of the rows, mostly "
              "with dates, for example: Date ; 03/04/2024 ; 04/04/2024");
    EXPECT_EQ(columnContextText(table, 3, 1, std::nullopt, 6, Style::structured),
              "document: unknown\ncolumn 4 of 4, header: Balance\nleft: Amount | right: -\n"
              "filled: 100% of rows\nvalues: 1,000.00 [number]; 3,000.00 [number]; 2,995.00 "
              "[number]; 2,200.00 [number]");
    // Header rows cover the whole grid: nothing to fill, nothing to show.
    const auto headerOnly = gridTable(0, 0.1, {0.1, 0.3}, {{"Date", "Amount"}}, 1);
    // There are no body rows to divide by, so the fill must come out as 0%; the type falls back to
    // texts and the example list stays empty.
    EXPECT_EQ(columnContextText(headerOnly, 1, 1, "invoice", 6, Style::sentence),
              "A column in a table from a invoice. Its header is \"Amount\". The column to its "
              "left is \"Date\" and to its right \"-\". It is filled on 0% of the rows, mostly "
              "with texts, for example: ");
    EXPECT_EQ(describeColumnForQuestion(headerOnly, 1, 1),
              "header: Amount; left: Date; right: edge; column 2 of 2; filled 0%; e.g. ");
}

struct FillCase {
    int filled;
    int body;
    std::string percent;
};

class FillPercentage : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillPercentage, RoundsHalvesUp) {
    const auto& [filled, body, percent] = GetParam();
    std::vector<std::vector<std::string>> rows{{"Memo"}};
    for (int r = 0; r < body; ++r)
        rows.push_back({r < filled ? "x" + std::to_string(r) : ""});
    const auto table = gridTable(0, 0.1, {0.1}, rows, 1);
    const auto text = columnContextText(table, 0, 1, std::nullopt, 6, Style::compact);
    EXPECT_NE(text.find("; filled " + percent + "%;"), std::string::npos) << text;
}

// 2 of 3 is 66.7 and gives 67. 1 of 8 is 12.5 and 1 of 200 is 0.5: halves go up to 13 and 1, where
// rounding to the even number would give 12 and 0.
INSTANTIATE_TEST_SUITE_P(Cases, FillPercentage,
                         ::testing::Values(FillCase{2, 3, "67"}, FillCase{1, 8, "13"},
                                           FillCase{1, 200, "1"}, FillCase{0, 5, "0"}));

TEST(ColumnContextText, SamplesAtAFixedStride) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < 13; ++r)
        rows.push_back({"v" + std::to_string(r)});
    const auto table = gridTable(0, 0.1, {0.1}, rows);
    // Thirteen cells for six examples give a step of 13 / 6 = 2, rounded down, so v12 is never
    // reached. The compact call further down asks for 13, a step of 1, and its limit of five
    // applies only afterwards: limiting first would give a step of 2 and end at v8.
    const auto text = columnContextText(table, 0, 0, std::nullopt, 6, Style::sentence);
    EXPECT_TRUE(text.ends_with("for example: v0 ; v2 ; v4 ; v6 ; v8 ; v10")) << text;
    // The compact layout stops at five.
    EXPECT_TRUE(columnContextText(table, 0, 0, std::nullopt, 13, Style::compact)
                    .ends_with("cells: v0 ; v1 ; v2 ; v3 ; v4"));
}

TEST(ColumnContextText, Previews) {
    const auto table = sampleTable();
    // The table preview stops after four rows, so the Rent row is absent here. A blank cell keeps
    // its place between two separators, so later cells do not shift.
    EXPECT_EQ(tablePreviewText(table),
              "row1: Date | Description | Amount | Balance\n"
              "row2: 03/04/2024 | Card payment to C\u2026 | -12.50 | 1,000.00\n"
              "row3: 04/04/2024 | Salary | 2,000.00 | 3,000.00\n"
              "row4: 05/04/2024 |  | -5.00 | 2,995.00");
    EXPECT_EQ(documentPreviewText(table, "bank_statement"),
              "document: bank_statement\n"
              "row1: Date | Description | Amount | Balance\n"
              "row2: 03/04/2024 | Card payment to\u2026 | -12.50 | 1,000.00\n"
              "row3: 04/04/2024 | Salary | 2,000.00 | 3,000.00\n"
              "row4: 05/04/2024 |  | -5.00 | 2,995.00\n"
              "row5: 06/04/2024 | Rent | -800.00 | 2,200.00");
    EXPECT_EQ(documentPreviewText(ExtractedTable{}, std::nullopt), "document: unknown\n");
    EXPECT_EQ(tablePreviewText(ExtractedTable{}), "");
    // 18 characters: whole in the table preview, cut in the document preview.
    EXPECT_EQ(previewRowLine(0, {"abcdefghijklmnopqr"}, 19), "row1: abcdefghijklmnopqr");
    // A limit of 17 cuts the 18-character cell to 15 characters and the ellipsis, 16 in all. The
    // row index is zero-based and the printed number one more, so index 2 prints as row3.
    EXPECT_EQ(previewRowLine(0, {"abcdefghijklmnopqr"}, 17), "row1: abcdefghijklmno\u2026");
    EXPECT_EQ(previewRowLine(2, {}, 19), "row3: ");
}

TEST(KindQuestionContext, NumberColumnsTellSignsAndChanges) {
    const auto table = sampleTable();
    EXPECT_EQ(describeColumnForQuestion(table, 2, 1),
              "header: Amount; left: Description; right: Balance; column 3 of 4; filled 100%; "
              "signs: mixed +/-; jumps row to row; e.g. -12.50 ; 2,000.00 ; -5.00 ; -800.00");
    EXPECT_EQ(describeColumnForQuestion(table, 1, 1),
              "header: Description; left: Date; right: Amount; column 2 of 4; filled 75%; "
              "e.g. Card payment to Cor\u2026 ; Salary ; Rent");
    const auto steady = gridTable(0, 0.1, {0.1}, {{"100.00"}, {"101.00"}, {"102.00"}, {"103.00"}});
    EXPECT_EQ(describeColumnForQuestion(steady, 0, 0),
              "header: none; left: edge; right: edge; column 1 of 1; filled 100%; "
              "signs: all positive; changes little row to row; "
              "e.g. 100.00 ; 101.00 ; 102.00 ; 103.00");
    // The column holds minus signs as well as a cr suffix, and the suffix decides the phrase. The
    // searched text runs straight on to the examples, so it also checks that no phrase about
    // changes stands between them.
    const auto marked = gridTable(0, 0.1, {0.1}, {{"-5.00"}, {"12.00 cr"}, {"-7.00"}});
    EXPECT_NE(describeColumnForQuestion(marked, 0, 0).find("; signs: Cr/Dr suffixes; e.g. "),
              std::string::npos);
    // Changes are absolute, so the fall from 500 to 20 counts as 480, and four values give three
    // changes.
    EXPECT_EQ(rowToRowChanges({10, 500, 20, 300}), (std::vector<double>{490, 480, 280}));
}

} // namespace
} // namespace vx::ColumnRoleQuestion
