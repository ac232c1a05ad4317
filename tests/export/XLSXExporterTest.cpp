/*
 * Pins the exact XML that the spreadsheet exporter writes. Some tests build a small table, pass it
 * through xlsxData, open the result with StoredZip and compare whole parts or fragments of them.
 * Others call worksheetXML directly for a single sheet, or test columnLetter, xmlEscaped and
 * sheetNames on their own. Expected cells are spelled out by inlineText, while readCells goes the
 * other way and turns sheet XML back into values. The tests share only constants, so they can run
 * in any order.
 */
#include "export/XLSXExporter.h"

#include <map>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace vx {
namespace {

using testing::StoredZip;
using testing::textTable;

constexpr std::string_view declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A table with one header row whose body covers the main cell kinds: text with markup characters,
// a negative amount in parentheses, a missing cell (nullopt) and an integer with a thousands
// separator. The golden sheet below depends on these exact texts, including their lengths, because
// the column widths are derived from them.
ExtractedTable statementTable() {
    ExtractedTable table = textTable(
        {
            {"Date", "Description", "Amount", "Balance"},
            {"01/02", "Coffee & cake <b>", "(1,234.50)", "10.00"},
            {"02/02", "Rent \"May\"", std::nullopt, "1,000"},
        },
        1);
    // One role per column, in column order. Amount and balance let their columns be written as
    // numbers, while the description column stays text.
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::description, 0.9, "header"},
                                                     {ColumnRole::amount, 0.9, "header"},
                                                     {ColumnRole::balance, 0.9, "header"}};
    return table;
}

// Builds the expected XML of a text cell. The text goes in as it is, so callers must pass it
// already escaped, for example "Coffee &amp; cake". A header cell carries s="1", the bold style; a
// body text cell has no style attribute at all.
std::string inlineText(std::string_view reference, std::string_view text, bool header = false) {
    return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"" + (header ? " s=\"1\"" : "") +
           "><is><t xml:space=\"preserve\">" + std::string(text) + "</t></is></c>";
}

// The parts of a one-sheet workbook, written out by hand from the format the
// spreadsheet programs read.
TEST(XLSXExporter, SmallWorkbookPartsMatchTheGoldenText) {
    const Bytes workbook =
        XLSXExporter{true}.xlsxData({statementTable()}, std::vector<std::string>{"Q1 & <Q2>"});
    const StoredZip zip(workbook);
    // The names are compared as an ordered list, so a change in the order of the parts fails here
    // as well as a missing or extra part.
    EXPECT_EQ(zip.names(),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                        "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                        "xl/worksheets/sheet1.xml"}));

    EXPECT_EQ(zip.data("[Content_Types].xml"),
              std::string(declaration) +
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" "
                  "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/xl/workbook.xml\" "
                  "ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                  "<Override PartName=\"/xl/styles.xml\" "
                  "ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                  "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                  "ContentType=\"application/"
                  "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    EXPECT_EQ(zip.data("_rels/.rels"),
              std::string(declaration) +
                  "<Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    EXPECT_EQ(zip.data("xl/workbook.xml"),
              std::string(declaration) +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\"><sheets><sheet name=\"Q1 &amp; &lt;Q2&gt;\" sheetId=\"1\" "
                  "r:id=\"rId1\"/></sheets></workbook>");
    // The sheets take the first relationship ids and the styles part takes the next one, so one
    // sheet gives rId1 and rId2. The sheet's id must equal the r:id in xl/workbook.xml, or the
    // workbook would point at the wrong part.
    EXPECT_EQ(zip.data("xl/_rels/workbook.xml.rels"),
              std::string(declaration) +
                  "<Relationships "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId1\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId2\" "
                  "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                  "styles\" Target=\"styles.xml\"/></Relationships>");
    const std::string styles = zip.data("xl/styles.xml");
    EXPECT_TRUE(styles.starts_with(std::string(declaration) +
                                   "<styleSheet "
                                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                   "main\"><fonts count=\"2\">"));
    // Index 1 is the bold font; the number formats behind style indices 2, 3 and 4.
    EXPECT_NE(styles.find("<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>"),
              std::string::npos);
    // A cell's s attribute is a zero-based position in this list, so the order is part of the
    // contract: inserting an entry in the middle would restyle existing cells. In the sheet below,
    // "1,000" uses index 2, "(1,234.50)" index 3 and "10.00" index 4.
    EXPECT_NE(styles.find("<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                          "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" "
                          "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/><xf "
                          "numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                          "applyNumberFormat=\"1\"/><xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" "
                          "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"2\" "
                          "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
                          "applyNumberFormat=\"1\"/></cellXfs>"),
              std::string::npos);

    // Each width is the longest text in the column plus 2, with a minimum of 8, counted before
    // escaping. "Coffee & cake <b>" has 17 characters and gives 19, "(1,234.50)" has 10 and gives
    // 12, and "01/02" would give 7 and is raised to 8. The missing amount in row 3 still produces
    // a cell, C3, but one without type, style or value.
    EXPECT_EQ(zip.data("xl/worksheets/sheet1.xml"),
              std::string(declaration) +
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                  "<dimension ref=\"A1:D3\"/>"
                  "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" "
                  "topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                  "state=\"frozen\"/></sheetView></sheetViews>"
                  "<cols><col min=\"1\" max=\"1\" width=\"8\" customWidth=\"1\"/>"
                  "<col min=\"2\" max=\"2\" width=\"19\" customWidth=\"1\"/>"
                  "<col min=\"3\" max=\"3\" width=\"12\" customWidth=\"1\"/>"
                  "<col min=\"4\" max=\"4\" width=\"9\" customWidth=\"1\"/></cols>"
                  "<sheetData><row r=\"1\">" +
                  inlineText("A1", "Date", true) + inlineText("B1", "Description", true) +
                  inlineText("C1", "Amount", true) + inlineText("D1", "Balance", true) +
                  "</row><row r=\"2\">" + inlineText("A2", "01/02") +
                  inlineText("B2", "Coffee &amp; cake &lt;b&gt;") +
                  "<c r=\"C2\" s=\"3\"><v>-1234.50</v></c>"
                  "<c r=\"D2\" s=\"4\"><v>10.00</v></c></row><row r=\"3\">" +
                  inlineText("A3", "02/02") + inlineText("B3", "Rent &quot;May&quot;") +
                  "<c r=\"C3\"/><c r=\"D3\" s=\"2\"><v>1000</v></c></row>"
                  "</sheetData></worksheet>");
}

// Reads the cells of a worksheet part back: the text of inline strings (with
// the five entities undone) and the value of numbers, by reference.
std::map<std::string, std::string> readCells(const std::string& sheet) {
    // Undoes the entities in one pass from left to right and never looks at its own output again.
    // "&amp;amp;" therefore becomes "&amp;" and not "&", which the read-back test needs to tell
    // escaped text from text that merely looks escaped.
    const auto unescaped = [](std::string text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            bool replaced = false;
            for (const auto& [entity, character] :
                 {std::pair<std::string_view, char>{"&quot;", '"'},
                  {"&amp;", '&'},
                  {"&lt;", '<'},
                  {"&gt;", '>'},
                  {"&apos;", '\''}}) {
                if (std::string_view(text).substr(i, entity.size()) == entity) {
                    out.push_back(character);
                    // Skips all but the last character of the entity; the loop's own increment
                    // passes that one.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                out.push_back(text[i]);
        }
        return out;
    };
    std::map<std::string, std::string> cells;
    std::size_t at = 0;
    while ((at = sheet.find("<c r=\"", at)) != std::string::npos) {
        // Steps over the six characters of the search text, so that the reference starts here.
        // This also moves the position past the current cell, so the next search goes forward even
        // after the continue below.
        at += 6;
        const std::size_t referenceEnd = sheet.find('"', at);
        const std::string reference = sheet.substr(at, referenceEnd - at);
        const std::size_t tagEnd = sheet.find('>', referenceEnd);
        // A self-closing cell has no content and gets no map entry. A missing cell is thus absent
        // from the result, while an empty text is present as an empty string.
        if (sheet[tagEnd - 1] == '/')
            continue;
        const std::string inlineStart = "<is><t xml:space=\"preserve\">";
        if (sheet.compare(tagEnd + 1, inlineStart.size(), inlineStart) == 0) {
            const std::size_t textStart = tagEnd + 1 + inlineStart.size();
            // Escaped text holds no '<', so the first one closes the element.
            const std::size_t textEnd = sheet.find('<', textStart);
            // The 13 characters are the closing tags of the text, the inline string and the cell.
            // If an unescaped '<' had slipped into the text, the search would usually have stopped
            // too early and this check would name the cell.
            EXPECT_EQ(sheet.compare(textEnd, 13, "</t></is></c>"), 0) << reference;
            cells[reference] = unescaped(sheet.substr(textStart, textEnd - textStart));
        } else {
            const std::size_t valueStart = sheet.find("<v>", tagEnd) + 3;
            cells[reference] =
                sheet.substr(valueStart, sheet.find("</v>", valueStart) - valueStart);
        }
    }
    return cells;
}

TEST(XLSXExporter, InlineTextsReadBackExactly) {
    // Texts chosen to break a careless writer. The first would close its own cell and open another
    // if its markup were not escaped, and A1 would then read back empty. Line breaks, tabs and
    // outer spaces must survive, and the decomposed e with its accent must not be composed, unlike
    // in sheet names. The empty string must still produce a cell, and "=SUM(A1:A2)" must come back
    // as plain text.
    const testing::TextRows rows{
        {"</t></is></c><c r=\"Z9\"/>", "&amp; is not &", "a]]>b", "'single' \"double\""},
        {"line\r\nbreak\n", "\ttabbed\t", "  spaces  ", "Caf\u00E9 \U0001F600 e\u0301"},
        {"=SUM(A1:A2)", "<?xml?>", "", "\u202Eright-to-left\u202C"},
    };
    const auto table = textTable(rows, 1);
    const auto cells = readCells(XLSXExporter{false}.worksheetXML(&table));
    std::size_t count = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string reference =
                XLSXExporter::columnLetter(int(c)) + std::to_string(r + 1);
            // This has to be an ASSERT: with a plain EXPECT the test would go on to at(), which
            // throws for a missing key.
            ASSERT_TRUE(cells.contains(reference)) << reference;
            EXPECT_EQ(cells.at(reference), *rows[r][c]) << reference;
            ++count;
        }
    }
    // The loop only proves that the expected cells exist; equal counts prove that the sheet holds
    // no others.
    EXPECT_EQ(cells.size(), count);
}

TEST(XLSXExporter, TypedNumbersKeepTheirValueAndTheRestStaysText) {
    // readCells drops the cell type, so typing shows only where the written form changes:
    // "1,234.50" becomes 1234.50 with its trailing zero kept, and "(99.99)" becomes -99.99.
    // "12,50", "007", "1.234" and "-0" must come back character for character. A leading zero, for
    // instance, would be lost in a numeric cell.
    const testing::TextRows rows{{"Amount"}, {"1,234.50"}, {"(99.99)"}, {"0.5"},          {"12,50"},
                                 {"007"},    {"1.234"},    {"-0"},      {"99,999,999.99"}};
    const auto table = textTable(rows, 1);
    const auto cells = readCells(XLSXExporter{true}.worksheetXML(&table));
    const std::map<std::string, std::string> expected{
        {"A1", "Amount"}, {"A2", "1234.50"}, {"A3", "-99.99"},
        {"A4", "0.5"},    {"A5", "12,50"},   {"A6", "007"},
        {"A7", "1.234"},  {"A8", "-0"},      {"A9", "99999999.99"}};
    EXPECT_EQ(cells, expected);
}

// A workbook needs at least one sheet, so an empty list yields the same six parts as a single
// table. The placeholder sheet has no dimension, pane or column widths, just empty sheet data.
TEST(XLSXExporter, EmptyListGivesOneEmptySheetNamedTable1) {
    const StoredZip zip(XLSXExporter{true}.xlsxData({}));
    EXPECT_EQ(zip.names().size(), 6u);
    EXPECT_NE(zip.data("xl/workbook.xml").find("<sheet name=\"Table 1\" sheetId=\"1\""),
              std::string::npos);
    EXPECT_EQ(zip.data("xl/worksheets/sheet1.xml"),
              std::string(declaration) +
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                  "main\"><sheetData></sheetData></worksheet>");
}

TEST(XLSXExporter, SheetCountFollowsTablesAndNamesFallBackToTheirPosition) {
    const auto one = textTable({{"a"}});
    // With three tables and one name, sheets two and three are named after their one-based
    // position. The styles relationship moves along with the sheet count: three sheets take rId1
    // to rId3, which leaves rId4.
    const StoredZip fewer(XLSXExporter{}.xlsxData({one, one, one}, std::vector<std::string>{"A"}));
    const std::string workbook = fewer.data("xl/workbook.xml");
    EXPECT_NE(workbook.find("name=\"A\" sheetId=\"1\" r:id=\"rId1\""), std::string::npos);
    EXPECT_NE(workbook.find("name=\"Table 2\" sheetId=\"2\" r:id=\"rId2\""), std::string::npos);
    EXPECT_NE(workbook.find("name=\"Table 3\" sheetId=\"3\" r:id=\"rId3\""), std::string::npos);
    EXPECT_NE(fewer.data("xl/_rels/workbook.xml.rels")
                  .find("Id=\"rId4\" "
                        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/styles\""),
              std::string::npos);
    EXPECT_NE(fewer.data("[Content_Types].xml").find("/xl/worksheets/sheet3.xml"),
              std::string::npos);

    // Surplus names are ignored: one table with two names still gives five fixed parts and one
    // sheet.
    const StoredZip more(XLSXExporter{}.xlsxData({one}, std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(more.names().size(), 6u);
}

TEST(XLSXExporter, HeaderRowsAreBoldFrozenAndNeverNumbers) {
    // Two header rows and eight body rows put the last one at row 10. "2024" in B2 looks like a
    // number, but it lies in the header and must stay bold text; typing starts with B3. The pane's
    // first scrolling row is the header count plus one, here A3.
    testing::TextRows rows{{"Posting", "Value"}, {"date", "2024"}};
    for (int i = 0; i < 8; ++i)
        rows.push_back({"x", "1.50"});
    const auto table = textTable(rows, 2);
    const std::string sheet = XLSXExporter{true}.worksheetXML(&table);
    EXPECT_NE(sheet.find("<pane ySplit=\"2\" topLeftCell=\"A3\""), std::string::npos);
    EXPECT_NE(sheet.find(inlineText("B2", "2024", true)), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"B3\" s=\"4\"><v>1.50</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"B10\" s=\"4\"><v>1.50</v></c>"), std::string::npos);
    EXPECT_NE(sheet.find("<dimension ref=\"A1:B10\"/>"), std::string::npos);

    // The pane comes from the count alone, even past the last row.
    const auto short_ = textTable({{"a"}}, 3);
    EXPECT_NE(XLSXExporter{true}.worksheetXML(&short_).find("ySplit=\"3\" topLeftCell=\"A4\""),
              std::string::npos);
}

TEST(XLSXExporter, NumbersAreTypedOnlyWhereTheyMayBeAmounts) {
    // A1 and B1 hold the same text, so only the column role can explain why one becomes a number
    // and the other does not. The rows have four and five cells, but only three roles are given,
    // which leaves D and E without one.
    ExtractedTable table =
        textTable({{"(1,234.50)", "(1,234.50)", "42", "7"}, {"1,000.00", "2.00", "3.00", "", "9"}});
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::amount, 1, "t"},
                                                     {ColumnRole::description, 1, "t"},
                                                     {ColumnRole::reference, 1, "t"}};
    const std::string typed = XLSXExporter{true}.worksheetXML(&table);
    EXPECT_NE(typed.find("<c r=\"A1\" s=\"3\"><v>-1234.50</v></c>"), std::string::npos);
    EXPECT_NE(typed.find(inlineText("B1", "(1,234.50)")), std::string::npos);
    EXPECT_NE(typed.find(inlineText("C1", "42")), std::string::npos);
    // A column past the role list may hold anything.
    EXPECT_NE(typed.find("<c r=\"D1\" s=\"0\"><v>7</v></c>"), std::string::npos);
    // A present but empty text stays an (empty) string; rows keep their own length.
    EXPECT_NE(typed.find(inlineText("D2", "")), std::string::npos);
    EXPECT_NE(typed.find("<c r=\"E2\" s=\"0\"><v>9</v></c></row>"), std::string::npos);

    // The same table with typing switched off: even the amount column is written as text, with its
    // parentheses and comma intact.
    const std::string untyped = XLSXExporter{false}.worksheetXML(&table);
    EXPECT_EQ(untyped.find("<v>"), std::string::npos);
    EXPECT_NE(untyped.find(inlineText("A1", "(1,234.50)")), std::string::npos);
}

TEST(XLSXExporter, ColumnWidthsCountCharactersWithinLimits) {
    // Widths are length plus 2, kept between 8 and 60: 3 characters give 8, 10 give 12 and 70 give
    // 60. The fourth text has ten precomposed letters and one e with a combining accent. That
    // counts as 11 characters and gives 13, where counting code points would give 14. The empty
    // second row must still be written, so that row numbers match the table.
    const auto table = textTable({{"abc", std::string(10, 'x'), std::string(70, 'y'),
                                   "\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"
                                   "e\u0301"},
                                  {}});
    const std::string sheet = XLSXExporter{}.worksheetXML(&table);
    EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"1\" width=\"8\" customWidth=\"1\"/>"
                         "<col min=\"2\" max=\"2\" width=\"12\" customWidth=\"1\"/>"
                         "<col min=\"3\" max=\"3\" width=\"60\" customWidth=\"1\"/>"
                         "<col min=\"4\" max=\"4\" width=\"13\" customWidth=\"1\"/></cols>"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<row r=\"2\"></row>"), std::string::npos);
}

TEST(XLSXExporter, WideTablesUseDoubleLetterColumns) {
    // 27 columns is the smallest count that goes past Z, so the last column must be AA in both the
    // dimension and the cell references.
    testing::TextRows rows(3, testing::TextRows::value_type(27, "v"));
    const auto table = textTable(rows);
    const std::string sheet = XLSXExporter{}.worksheetXML(&table);
    EXPECT_NE(sheet.find("<dimension ref=\"A1:AA3\"/>"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"AA3\" t=\"inlineStr\""), std::string::npos);
}

struct LetterCase {
    int index;
    const char* letters;
};

// The letters have no zero digit, so 26 follows Z as AA and not BA. There are 26 + 676 = 702 names
// of one or two letters, which makes index 701 ZZ and index 702 AAA. The cases sit on both sides
// of each such step and end at XFD, the last column a sheet can have.
TEST(XLSXExporter, ColumnLettersAreBijectiveBase26) {
    const LetterCase cases[] = {{0, "A"},   {25, "Z"},   {26, "AA"},   {51, "AZ"},
                                {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& c : cases)
        EXPECT_EQ(XLSXExporter::columnLetter(c.index), c.letters) << c.index;
}

struct EscapeCase {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // within its table.
    const char* name;
    // A std::string rather than a C string, because one case contains a zero character that would
    // otherwise end the text.
    std::string text;
    std::string expected;
};

// Tab, line feed, carriage return and delete are kept, while the other control characters and
// U+FFFE and U+FFFF vanish without a substitute. A malformed byte is instead replaced by U+FFFD.
// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\xFFb" would be read as one escape.
const EscapeCase kEscapeCases[] = {
    {"Markup", "<a href=\"x\">&</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
    {"ApostropheAndDelete", "it's\x7F", "it's\x7F"},
    {"KeptControls", "a\tb\nc\rd", "a\tb\nc\rd"},
    {"DroppedControls", std::string("a\x0B\x01\x1F", 4) + std::string(1, '\0') + "b", "ab"},
    {"Noncharacters", "x\uFFFEy\uFFFFz", "xyz"},
    {"NonAscii", "M\u00E4rz \u20AC \U0001F600", "M\u00E4rz \u20AC \U0001F600"},
    {"MalformedBytesBecomeReplacement",
     "a\xFF"
     "b",
     "a\uFFFD"
     "b"},
    {"Empty", "", ""},
};

class XmlEscaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscaping, KeepsOnlyWhatXmlCanHold) {
    EXPECT_EQ(XLSXExporter::xmlEscaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlEscaping, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SheetNameCase {
    const char* name;
    // A whole list instead of a single name, since the result for one name depends on those before
    // it.
    std::vector<std::string> raw;
    std::vector<std::string> expected;
};

// Names are limited to 31 UTF-16 units, suffix included: a second name of 31 letters is cut to 27
// to make room for " (2)". An emoji counts as two units, so after 30 letters it is dropped whole,
// not split. Trimming also follows the cut: 30 letters plus " b" is cut after the space, which
// then goes too. The reserved name History and empty names both become "Sheet" and are then
// numbered like other duplicates. Duplicates are found without regard to case, but each name keeps
// its own spelling.
const SheetNameCase kSheetNameCases[] = {
    {"DuplicatesIgnoringCase", {"Sales", "sales", "Sales"}, {"Sales", "sales (2)", "Sales (3)"}},
    {"ForbiddenCharacters", {"Q1/Q2: Summary"}, {"Q1Q2 Summary"}},
    {"Apostrophes", {"'Quoted'"}, {"Quoted"}},
    {"History", {"HISTORY", "history"}, {"Sheet", "Sheet (2)"}},
    {"EmptyNames", {"", ""}, {"Sheet", "Sheet (2)"}},
    {"LongAscii", {std::string(40, 'a')}, {std::string(31, 'a')}},
    {"LongDuplicate",
     {std::string(31, 'a'), std::string(31, 'a')},
     {std::string(31, 'a'), std::string(27, 'a') + " (2)"}},
    {"WhiteSpaceBecomesSpace", {"a\tb\u00A0c\u3000d"}, {"a b c d"}},
    {"ControlsDropped",
     {"a\x01"
      "b\x7F"
      "c"},
     {"abc"}},
    {"TrimmedAfterCleaning", {" [x] "}, {"x"}},
    {"CombiningMarkAtStart", {"\u0301abc"}, {"abc"}},
    {"ComposedFirst", {"e\u0301te\u0301"}, {"\u00E9t\u00E9"}},
    {"EmojiCountTwoUnits", {std::string(30, 'a') + "\U0001F600"}, {std::string(30, 'a')}},
    {"TrailingSpaceAfterCut", {std::string(30, 'a') + " b"}, {std::string(30, 'a')}},
};

class SheetNames : public ::testing::TestWithParam<SheetNameCase> {};

TEST_P(SheetNames, AreValidAndDistinct) {
    EXPECT_EQ(XLSXExporter::sheetNames(GetParam().raw), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, SheetNames, ::testing::ValuesIn(kSheetNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
