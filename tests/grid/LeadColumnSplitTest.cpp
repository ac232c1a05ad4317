/*
 * Checks that dates printed left of the Description header, but held in the description cell, move
 * into the empty column beside it, and that a table comes back unchanged when the signs are too
 * weak. A list of row kinds is laid out by statement as positioned words in a two-column table,
 * which the tests pass to splitLeadColumn. The two numbers given to the split have to match the
 * frame the words were laid out in: 0 and 1 where statement gets no turn.
 */
#include "grid/LeadColumnSplit.h"

#include <gtest/gtest.h>

#include <string_view>

#include "TableFixtures.h"
#include "grid/GridEdges.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;
using Grid = std::vector<std::vector<std::string>>;

constexpr double dateX = 0.1;
constexpr double descriptionX = 0.2;

enum class Body {
    leadingDate,  // "02/01" left of the Description header, then the payee under it
    plain,        // the payee alone, starting under the header
    nearLead,     // "02/01" less than one text height left of the header
    wrapped,      // a leading date and a second line
    dateInColumn, // the date already in its own column
};

// Date and Description headers over body rows of the given kinds; `turn` maps
// grid-frame positions onto the page.
ExtractedTable statement(const std::vector<Body>& body, const GridEdges& turn = {}) {
    // Only the word's centre is turned; its width stays and the box is laid upright around the new
    // centre. The 0.005 added before the turn is taken off again afterwards.
    const auto placed = [&turn](std::string text, double x, double y, double width) {
        const auto centre = turn.gridToPage({x + width / 2, y + 0.005});
        return word(std::move(text), centre.x - width / 2, centre.y - 0.005, width);
    };
    std::vector<std::vector<std::vector<TextFragment>>> rows{
        {{placed("Date", dateX, 0.1, 0.04)}, {placed("Description", descriptionX, 0.1, 0.1)}}};
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Rows lie 0.03 apart, so the second line of a wrapped row, 0.012 below its first, still
        // comes before the next row.
        const double y = 0.13 + 0.03 * static_cast<double>(i);
        // The remainder keeps the day at one digit after the zero: row 8 gives 09/01 and row 9
        // starts again at 01/01.
        const std::string day = "0" + std::to_string(i % 9 + 1) + "/01";
        std::vector<TextFragment> left;
        std::vector<TextFragment> right;
        switch (body[i]) {
        case Body::leadingDate:
            right = {placed(day, 0.15, y, 0.03), placed("Coffee", descriptionX, y, 0.04),
                     placed("Shop", 0.245, y, 0.03)};
            break;
        case Body::plain:
            right = {placed("Bank", descriptionX, y, 0.03), placed("fee", 0.235, y, 0.02)};
            break;
        case Body::nearLead:
            // The date spans 0.1925 to 0.1975, wholly left of the header edge at 0.2 but starting
            // only 0.0075 before it.
            right = {placed(day, 0.1925, y, 0.005), placed("Coffee", descriptionX, y, 0.04)};
            break;
        case Body::wrapped:
            right = {placed(day, 0.15, y, 0.03), placed("Rent", descriptionX, y, 0.03),
                     placed("March", descriptionX, y + 0.012, 0.035)};
            break;
        case Body::dateInColumn:
            left = {placed(day, dateX, y, 0.03)};
            right = {placed("Coffee", descriptionX, y, 0.04)};
            break;
        }
        rows.push_back({left, right});
    }
    return tableOf(rows, 1);
}

// The count must not be negative, since the cast would turn it into a huge size.
std::vector<Body> repeated(Body kind, int count, std::vector<Body> tail = {}) {
    std::vector<Body> body(static_cast<std::size_t>(count), kind);
    body.insert(body.end(), tail.begin(), tail.end());
    return body;
}

TEST(LeadColumnSplit, MovesLeadingDatesIntoTheEmptyDateColumn) {
    const ExtractedTable table =
        statement({Body::leadingDate, Body::leadingDate, Body::wrapped, Body::leadingDate});
    const ExtractedTable split = LeadColumnSplit::splitLeadColumn(table, 0, 1);
    EXPECT_EQ(split.textGrid(), (Grid{{"Date", "Description"},
                                      {"01/01", "Coffee Shop"},
                                      {"02/01", "Coffee Shop"},
                                      {"03/01", "Rent March"},
                                      {"04/01", "Coffee Shop"}}));
    // The moved word is the fragment itself, and the rest keep their order.
    EXPECT_EQ(split.rows[1][0].fragments[0], table.rows[1][1].fragments[0]);
    // March was fragment 2, behind the date and Rent; once the date has left the cell it is
    // fragment 1.
    EXPECT_EQ(split.rows[3][1].fragments[1], table.rows[3][1].fragments[2]);
    EXPECT_EQ(split.id, table.id);
}

TEST(LeadColumnSplit, FollowsThePageSkew) {
    // The same 0.03 and 0.75 go to the split below; change them together.
    const GridEdges turn{{}, {}, 0.03, 0.75};
    const ExtractedTable table = statement(repeated(Body::leadingDate, 4), turn);
    EXPECT_EQ(LeadColumnSplit::splitLeadColumn(table, 0.03, 0.75).textGrid()[4][0], "04/01");
}

struct KeepCase {
    std::string_view name;
    std::vector<Body> body;
    bool split;
};

// Eight of ten leading rows (0.8) are enough and seven of ten (0.7) are not. Eight of nine would
// pass by that share, yet one row with a date already in its own column stops the split.
const KeepCase kKeepCases[] = {
    {"TwoBodyRowsNever", repeated(Body::leadingDate, 2), false},
    {"ThreeRowsAllLeading", repeated(Body::leadingDate, 3), true},
    {"EightOfTen", repeated(Body::leadingDate, 8, {Body::plain, Body::plain}), true},
    {"SevenOfTen", repeated(Body::leadingDate, 7, {Body::plain, Body::plain, Body::plain}), false},
    {"OneRowWithBothColumns", repeated(Body::leadingDate, 8, {Body::dateInColumn}), false},
    {"NearTheHeaderIsNoLead", repeated(Body::nearLead, 4), false},
};

class LeadColumnKept : public ::testing::TestWithParam<KeepCase> {};

TEST_P(LeadColumnKept, SplitsOnlyAClearMajority) {
    const ExtractedTable table = statement(GetParam().body);
    const ExtractedTable result = LeadColumnSplit::splitLeadColumn(table, 0, 1);
    // The expected strings come from the first body row, so a case that splits has to begin with
    // leadingDate.
    if (GetParam().split) {
        EXPECT_EQ(result.textGrid()[1][0], "01/01");
        EXPECT_EQ(result.textGrid()[1][1], "Coffee Shop");
    } else {
        EXPECT_EQ(result, table);
    }
}

INSTANTIATE_TEST_SUITE_P(LeadColumnSplit, LeadColumnKept, ::testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeadColumnSplit, SmallTablesAreLeftAlone) {
    // Three rows: a header and two body rows.
    const ExtractedTable threeRows = statement(repeated(Body::leadingDate, 2));
    EXPECT_EQ(LeadColumnSplit::splitLeadColumn(threeRows, 0, 1), threeRows);
    ExtractedTable oneColumn = statement(repeated(Body::leadingDate, 5));
    // With the first cell gone there is no column left to take the dates, though five leading rows
    // would otherwise be enough.
    for (auto& row : oneColumn.rows)
        row.erase(row.begin());
    EXPECT_EQ(LeadColumnSplit::splitLeadColumn(oneColumn, 0, 1), oneColumn);
}

} // namespace
} // namespace vx
