/*
 * Checks how extracted tables are built, compared, hashed and stored as JSON. Small helpers turn a
 * grid of strings into fragments, cells and then a table through the same functions that the tests
 * exercise. Two kinds of equality run through the tests: the == operator, which takes in the id,
 * and sameRows, which looks at cell texts. The JSON tests go both ways, from a filled table to
 * text and back, and from a hand-written record that is then damaged in one place at a time.
 */
#include "core/Table.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

// Every fragment gets the same page, box and source, so fragments differ only in their text and
// confidence.
TextFragment word(std::string text, double confidence = 1) {
    return TextFragment{std::move(text),
                        Provenance(0, {0, 0, 0.1, 0.01}, TextSource::ocr, confidence), std::nullopt,
                        std::nullopt, std::nullopt};
}

// Goes through cellFromFragments, which trims and drops blank text, so a cell holding an empty
// string cannot be made this way; tableOf builds that one directly.
Cell textCell(std::string text) {
    return cellFromFragments({word(std::move(text))});
}

// A table from a grid of texts; "-" stands for a cell without text and "''" for
// a cell whose text is the empty string.
ExtractedTable tableOf(const std::vector<std::vector<std::string>>& texts, int headerRows = 0) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& row : texts) {
        auto& cells = rows.emplace_back();
        for (const auto& text : row)
            cells.push_back(text == "-"    ? emptyCell()
                            : text == "''" ? Cell{std::string(), {}}
                                           : textCell(text));
    }
    // Each call draws a new random id, so two tables built from the same texts are unequal under
    // ==. Tests that need equal tables copy one instead of calling this twice.
    return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), headerRows, false,
                              std::nullopt);
}

TEST(Cell, FromFragmentsJoinsTrimsAndDropsBlankText) {
    const Cell joined = cellFromFragments({word(" 12"), word("34 ")});
    EXPECT_EQ(joined.text, "12 34");
    EXPECT_EQ(joined.fragments.size(), 2u);
    const Cell blank = cellFromFragments({word("  "), word("\n")});
    EXPECT_FALSE(blank.text);
    EXPECT_TRUE(blank.fragments.empty());
    EXPECT_EQ(cellFromFragments({}), emptyCell());
    // Text is optional, and an empty string still counts as text; only a cell with no text at all
    // is empty.
    EXPECT_FALSE((Cell{std::string(), {}}).isEmpty());
    EXPECT_EQ(cellFromFragments({word("a", 0.4), word("b", 0.2)}).minimumConfidence(), 0.2);
}

// Rows of 3, 1 and 2 cells all come out 3 wide. The added cells have no text, and textGrid shows
// them as empty strings.
TEST(ExtractedTable, InitialiserPadsRowsToTheLongest) {
    const ExtractedTable table = tableOf({{"a", "b", "c"}, {"d"}, {"e", "f"}});
    ASSERT_EQ(table.rowCount(), 3);
    for (const auto& row : table.rows)
        EXPECT_EQ(row.size(), 3u);
    EXPECT_TRUE(table.rows[1][2].isEmpty());
    EXPECT_EQ(table.textGrid()[1], (std::vector<std::string>{"d", "", ""}));
    const ExtractedTable none = tableOf({});
    EXPECT_EQ(none.rowCount(), 0);
    EXPECT_EQ(none.columnCount(), 0);
}

// Header counts matter because text in a header row is treated differently from body text when one
// table has an extra column.
struct SameRowsCase {
    const char* name;
    std::vector<std::vector<std::string>> a;
    int aHeaders;
    std::vector<std::vector<std::string>> b;
    int bHeaders;
    bool expected;
};

// An extra column is ignored when only its header has text: with one header row, "Note" above "-"
// still matches, while "Note" above "x" does not. With no header rows, all text counts as body
// text. Each name becomes part of a test name, so it must be unique and made of letters, digits or
// underscores.
const SameRowsCase kSameRowsCases[] = {
    {"BothEmpty", {}, 0, {}, 0, true},
    {"DifferentRowCounts", {{"a"}, {"b"}}, 0, {{"a"}, {"b"}, {"c"}}, 0, false},
    {"EqualTexts", {{"a", "b"}}, 0, {{"a", "b"}}, 0, true},
    {"DifferentText", {{"a", "b"}}, 0, {{"a", "c"}}, 0, false},
    {"ExtraColumnEmptyBelowHeader",
     {{"Date", "Amount"}, {"1 May", "3.00"}},
     1,
     {{"Date", "Note", "Amount"}, {"1 May", "-", "3.00"}},
     1,
     true},
    {"ExtraColumnWithBodyText",
     {{"Date", "Amount"}, {"1 May", "3.00"}},
     1,
     {{"Date", "Note", "Amount"}, {"1 May", "x", "3.00"}},
     1,
     false},
    {"EmptyTextDiffersFromNoText", {{"''", "a"}}, 0, {{"-", "a"}}, 0, false},
    {"PrecomposedEqualsDecomposed", {{"Caf\u00E9", "3,00"}}, 0, {{"Cafe\u0301", "3,00"}}, 0, true},
    {"DifferentAccentsDiffer", {{"Caf\u00E9"}}, 0, {{"Caf\u00E8"}}, 0, false},
};

class SameRows : public ::testing::TestWithParam<SameRowsCase> {};

TEST_P(SameRows, ComparesCellTextsOnly) {
    const auto& c = GetParam();
    const ExtractedTable a = tableOf(c.a, c.aHeaders);
    const ExtractedTable b = tableOf(c.b, c.bHeaders);
    EXPECT_EQ(sameRows(a, b), c.expected);
    // The cases put the extra column or row in b only, so the swapped call covers it on the other
    // side.
    EXPECT_EQ(sameRows(b, a), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, SameRows, ::testing::ValuesIn(kSameRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExtractedTable, SameRowsToleratesShortStoredRows) {
    ExtractedTable a = tableOf({{"a", "b", "c"}, {"d", "e", "f"}});
    ExtractedTable b = tableOf({{"a", "b"}, {"d", "e"}});
    // Row 1 now has one cell while row 0 has three, which breaks the equal widths set at
    // construction. The comparison must give an answer in both orders without relying on those
    // widths.
    a.rows[1].resize(1); // as a damaged stored record might hold
    EXPECT_FALSE(sameRows(a, b));
    EXPECT_FALSE(sameRows(b, a));
}

TEST(ExtractedTable, EqualityIncludesIdAndHashFollowsEquality) {
    const ExtractedTable a = tableOf({{"a"}});
    // The copy keeps the id, which is what makes the two equal until a new id is set below.
    ExtractedTable b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ExtractedTable>{}(a), std::hash<ExtractedTable>{}(b));
    b.id = Uuid::random();
    EXPECT_NE(a, b);
    EXPECT_TRUE(sameRows(a, b));
}

// A reader may compose an accented letter or write it as the letter and a
// combining accent; the two are one text.
TEST(ExtractedTable, TextsCompareAndHashCanonically) {
    const std::string precomposed = "Caf\u00E9 R\u00E9gion \u00C9t\u00E9";
    const std::string decomposed = "Cafe\u0301 Re\u0301gion E\u0301te\u0301";
    const Cell a{precomposed, {}};
    const Cell b{decomposed, {}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Cell>{}(a), std::hash<Cell>{}(b));
    // Canonical comparison joins two spellings of the same accent but does not strip accents, so
    // the plain letters are a different text.
    EXPECT_NE(a, (Cell{"Cafe Region Ete", {}}));
    EXPECT_NE(a, Cell{});

    ExtractedTable left = tableOf({{"a"}});
    left.rows[0][0] = a;
    left.columnRoles = {{ColumnRole::description, 0.9, "r\u00E8gle"}};
    left.rulesOff = {{"r\u00E8gle"}};
    // Copying keeps the id equal, so only the spelling differs in the three places changed next: a
    // cell, a role's source and a switched-off rule.
    ExtractedTable right = left;
    right.rows[0][0] = b;
    right.columnRoles = {{ColumnRole::description, 0.9, "re\u0300gle"}};
    right.rulesOff = {{"re\u0300gle"}};
    EXPECT_EQ(left, right);
    EXPECT_EQ(std::hash<ExtractedTable>{}(left), std::hash<ExtractedTable>{}(right));
    right.rulesOff = {{"regle"}};
    EXPECT_NE(left, right);
}

// The "-" cell passes because it has no text to account for; once it holds text without a fragment
// behind it, the whole table fails.
TEST(ExtractedTable, TypedCellWithoutFragmentsFailsTheProvenanceTest) {
    ExtractedTable table = tableOf({{"a", "-"}});
    EXPECT_TRUE(table.allTextCellsHaveFragments());
    table.rows[0][1] = Cell{"typed", {}};
    EXPECT_FALSE(table.allTextCellsHaveFragments());
}

TEST(ExtractedTable, RoundTripsWithEveryOptionalField) {
    ExtractedTable table = tableOf({{"Date", "Amount"}, {"1 May", "-"}}, 1);
    table.bbox = BoundingBox{0.1, 0.2, 0.7, 0.5};
    table.geometry = GridGeometry{{{0.1, 0.4}, {0.4, 0.8}}, {{0.2, 0.3}, {0.3, 0.7}}, 0.01, 0.707};
    table.spans = std::vector<CellSpan>{{0, 0, 1, 2}};
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "keywords"},
                                                     {ColumnRole::amount, 0.6, "judge"}};
    table.headerConfidence = 0.75;
    RuleSwitch::switchOffForTable(Rule::chainRepair, table);
    EXPECT_EQ(json::decode<ExtractedTable>(json::encode(table)), table);
}

TEST(ExtractedTable, OlderRecordsReadAndRequiredKeysAreEnforced) {
    // Holds none of the optional keys. Its one cell has text but an empty fragment list, and it
    // still decodes, so reading does not demand fragments behind text.
    const std::string minimal =
        R"({"id":"0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9","pages":[0],"rows":[[{"text":"a","fragments":[]}]],"headerRowCount":0,"needsReview":true})";
    const auto table = json::decode<ExtractedTable>(minimal);
    EXPECT_FALSE(table.bbox || table.geometry || table.spans || table.columnRoles ||
                 table.headerConfidence || table.rulesOff);
    EXPECT_EQ(table.id.text(), "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    const Json written = table;
    // An unset optional is left out of the output altogether, not written as null.
    EXPECT_FALSE(written.contains("headerConfidence"));

    // Each bad record starts from a fresh parse of the minimal one, so the single change made to
    // it is what causes the throw.
    Json missing = Json::parse(minimal);
    missing.erase("needsReview");
    EXPECT_THROW(missing.get<ExtractedTable>(), DecodingError);
    Json badRole = Json::parse(minimal);
    badRole["columnRoles"] = Json::parse(R"([{"role":"total","confidence":1,"source":"x"}])");
    EXPECT_THROW(badRole.get<ExtractedTable>(), DecodingError);
    Json badRange = Json::parse(minimal);
    // The column range runs backwards, from 0.5 to 0.2, and is rejected on reading.
    badRange["geometry"] =
        Json::parse(R"({"columns":[[0.5,0.2]],"rows":[],"skewRadians":0,"aspectRatio":1})");
    EXPECT_THROW(badRange.get<ExtractedTable>(), DecodingError);
    Json fractionalCount = Json::parse(minimal);
    // A count of 1.5 must be refused, not cut down to 1.
    fractionalCount["headerRowCount"] = 1.5;
    EXPECT_THROW(fractionalCount.get<ExtractedTable>(), DecodingError);
}

TEST(TableParts, RoundTripOnTheirOwn) {
    // These fractions are sums of powers of two, so they are exact in binary.
    const VisionCell cell{2, 3, {0.25, 0.5, 0.125, 0.0625}};
    EXPECT_EQ(json::decode<VisionCell>(json::encode(cell)), cell);
    const ColumnRoleGuess guess{ColumnRole::balance, 0.5, "judge"};
    EXPECT_EQ(json::decode<ColumnRoleGuess>(json::encode(guess)), guess);
    const CellSpan span{1, 2, 3, 4};
    // Compares the literal text, which pins the key names and their order as well as the values.
    EXPECT_EQ(json::encode(span), R"({"row":1,"column":2,"rowSpan":3,"columnSpan":4})");
    EXPECT_EQ(json::decode<CellSpan>(json::encode(span)), span);
}

// JSON has no number for infinity, so encoding must throw instead of writing something that could
// not be read back as the same value.
TEST(ExtractedTable, NonFiniteNumbersCannotBeWritten) {
    ExtractedTable table = tableOf({{"a"}});
    table.headerConfidence = std::numeric_limits<double>::infinity();
    EXPECT_THROW(json::encode(table), EncodingError);
}

} // namespace
} // namespace vx
