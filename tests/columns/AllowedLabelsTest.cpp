/*
 * Checks which labels a column may take, and which kind it is, judging by the values in its body.
 * Each case builds a table, judges column 0 through both functions and compares the label set and
 * the kind. The two answers are checked separately because they can differ: serial numbers beside
 * a money column narrow the labels while the kind stays mixed.
 */
#include "columns/AllowedLabels.h"

#include <gtest/gtest.h>

#include "LabelPrinter.h"
#include "grid/headerrows/TableOf.h"

namespace vx::ColumnRoleQuestion {
namespace {

using testing::tableOf;
using testing::TextGrid;
using L = Label;

// This is the answer when the values settle nothing, so a column without clear content is not
// restricted.
const std::set<Label> kAll(allLabels().begin(), allLabels().end());
const std::set<Label> kDates = {L::date, L::valueDate};
// Reference and other stay allowed for numbers, since a column of digits need not hold money.
const std::set<Label> kNumbers = {L::debit,   L::credit,    L::amount,
                                  L::balance, L::reference, L::other};
const std::set<Label> kSerials = {L::reference, L::other};
const std::set<Label> kTexts = {L::description, L::reference, L::currency, L::other};

struct AllowedCase {
    std::string_view name;
    TextGrid grid; // the judged column is column 0
    // The count goes to the functions under test, not into the table.
    int headerRowCount;
    std::set<Label> allowed;
    Kind kind;
};

TextGrid column(const std::vector<std::string>& values) {
    TextGrid grid;
    for (const auto& value : values)
        grid.push_back({value});
    return grid;
}

// Seven matching values in ten decide the kind and six do not, so the cases sit on both sides of
// the limit. Two dates among eight words still make a text column, whereas one date and one word
// stay mixed.
const AllowedCase kAllowedCases[] = {
    {"NoFilledCell", {{"Date"}, {""}, {""}}, 1, kAll, Kind::mixed},
    {"TwoNumbers", column({"1.00", "2.00"}), 0, kNumbers, Kind::number},
    {"TwoDates", column({"12/05/2024", "13/05/2024"}), 0, kDates, Kind::date},
    {"DateAndWord", column({"12/05/2024", "Coffee"}), 0, kAll, Kind::mixed},
    {"SevenOfTenDates",
     column({"01/05/2024", "02/05/2024", "03/05/2024", "04/05/2024", "05/05/2024", "06/05/2024",
             "07/05/2024", "Coffee", "Tea", "Cake"}),
     0, kDates, Kind::date},
    {"SixDatesFourNumbers",
     column({"01/05/2024", "02/05/2024", "03/05/2024", "04/05/2024", "05/05/2024", "06/05/2024",
             "1.00", "2.00", "3.00", "4.00"}),
     0, kAll, Kind::mixed},
    {"TwoDatesEightWords",
     column({"01/05/2024", "02/05/2024", "Coffee", "Tea", "Cake", "Rent", "Salary", "Refund", "Bus",
             "Train"}),
     0, kTexts, Kind::text},
    {"SevenOfTenNumbers",
     column({"1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00", "Coffee", "Tea", "Cake"}), 0,
     kNumbers, Kind::number},
    {"SerialBesideMoney",
     {{"1001", "12.50"}, {"1002", "3.00"}, {"1003", "45.10"}},
     0,
     kSerials,
     Kind::mixed},
    // Header rows are never looked at.
    {"HeaderSaysDateBodySaysWords",
     {{"Date"}, {"Coffee"}, {"Tea"}, {"Cake"}},
     1,
     kTexts,
     Kind::text},
};

class AllowedLabels : public ::testing::TestWithParam<AllowedCase> {};

TEST_P(AllowedLabels, FollowTheBodyValueKinds) {
    const auto& param = GetParam();
    const ExtractedTable table = tableOf(param.grid);
    EXPECT_EQ(allowedLabels(table, 0, param.headerRowCount), param.allowed);
    EXPECT_EQ(columnKind(table, 0, param.headerRowCount), param.kind);
}

INSTANTIATE_TEST_SUITE_P(Columns, AllowedLabels, ::testing::ValuesIn(kAllowedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A space is text, so this cell is not skipped the way a cell without text is.
TEST(AllowedLabels, ATextOfSpacesIsFilled) {
    // One filled cell of kind "empty" is neither all numbers nor all dates.
    const ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, {{Cell{" ", {}}}, {emptyCell()}}, 0,
                           false, std::nullopt);
    EXPECT_EQ(allowedLabels(table, 0, 0), kAll);
}

} // namespace
} // namespace vx::ColumnRoleQuestion
