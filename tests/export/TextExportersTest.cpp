/*
 * Compares the CSV, tab-separated and Markdown exports with exact expected text, since separators,
 * escapes and line endings are what matters in these formats. Where a format can be read back, a
 * small reader in the test rebuilds the grid and compares it with the table's textGrid, which has
 * an empty string for a cell without text. The DOCX export is only checked for the error it
 * reports.
 */
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "export/CSVExporter.h"
#include "export/DOCXExporter.h"
#include "export/MarkdownExporter.h"
#include "export/TextExporter.h"

namespace vx {
namespace {

using testing::documentWithPages;
using testing::textTable;

// Reads CSV back as a spreadsheet program would (quoted fields, doubled
// quotes, CR LF between records).
std::vector<std::vector<std::string>> readCSV(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    // The one piece of state: inside quotes, commas and line breaks belong to the field; outside,
    // they end it.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Must be tested before the closing quote. For """d" the first quote opens, the next
            // two give one quote character, then d, and the last one closes.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A moved-from string has no specified content, so it is cleared before it is filled
            // again.
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            // Skips the line feed of the pair. A carriage return or line feed alone outside quotes
            // falls through and stays in the field.
            ++i;
        } else {
            field.push_back(c);
        }
    }
    // A last record without a line ending would be left in row and be missing from the result.
    EXPECT_TRUE(field.empty() && row.empty()) << "text does not end with a line ending";
    return rows;
}

// Comma and CR LF, the only separator and line ending readCSV knows.
const CSVExporter csv{",", "\r\n"};

TEST(CSVExporter, QuotesOnlyFieldsThatNeedIt) {
    EXPECT_EQ(csv.csvText(textTable({{"a", "b"}, {"c", "\"d"}})), "a,b\r\nc,\"\"\"d\"\r\n");
    // A space at either end brings quotes, one in the middle does not. The comma in the amount
    // needs them because it is the separator here.
    EXPECT_EQ(csv.csvText(textTable({{" lead", "trail ", "in ner", "two\nlines", "1,234.50"}})),
              "\" lead\",\"trail \",in ner,\"two\nlines\",\"1,234.50\"\r\n");
    EXPECT_EQ(csv.csvText(textTable({})), "");
    // Rows keep their own cell counts; a cell without text is an empty field.
    EXPECT_EQ(csv.csvText(textTable({{"a", std::nullopt, "c"}, {"d"}})), "a,,c\r\nd\r\n");
    const CSVExporter semicolons{";", "\n"};
    // With a semicolon as separator, the comma in "1,5" is plain text and needs no quotes.
    EXPECT_EQ(semicolons.csvText(textTable({{"1,5", "a;b"}})), "1,5;\"a;b\"\n");
}

TEST(CSVExporter, ReadsBackToTheSameGrid) {
    // The cells cover quotes and a comma together, a line break inside a field, spaces at the ends
    // and a lone tab.
    const auto table = textTable({{"Date", "Description", "Amount"},
                                  {"01/02/2024", "Caf\u00E9 \"Le Coin\", Paris", "-4.50"},
                                  {"02/02/2024", "multi\r\nline", " 1,000.00 "},
                                  {"", "\t", "\u20AC"}});
    EXPECT_EQ(readCSV(csv.csvText(table)), table.textGrid());
}

TEST(TextExporter, WritesTabsAndLineFeedsUnescaped) {
    EXPECT_EQ(TextExporter::tsvText(textTable({{"x", "y"}})), "x\ty\n");
    EXPECT_EQ(TextExporter::tsvText(textTable({})), "");
    // Tabs and line feeds in cells go out as they are, so this text cannot be split back into its
    // cells. The row with one cell without text is just a line feed.
    EXPECT_EQ(TextExporter::tsvText(textTable({{"a\tb", "c\nd"}, {std::nullopt}})),
              "a\tb\tc\nd\n\n");
}

TEST(TextExporter, ReadsBackWhenCellsHoldNoTabsOrBreaks) {
    const auto table = textTable({{"Date", "Amount", ""}, {"01/02", "1,234.50", "x y"}});
    std::vector<std::vector<std::string>> grid;
    const std::string text = TextExporter::tsvText(table);
    std::size_t lineStart = 0;
    // Counts on a line feed after the last row: without one, lineEnd would be npos, and npos + 1
    // is 0, which starts again from the top.
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        std::vector<std::string> row;
        std::size_t start = lineStart;
        while (true) {
            const std::size_t tab = text.find('\t', start);
            // A tab beyond lineEnd belongs to a later row, so the rest of this line is the last
            // cell. After "Amount" and its tab, start equals lineEnd and the cell is empty, as it
            // should be.
            if (tab == std::string::npos || tab > lineEnd) {
                row.push_back(text.substr(start, lineEnd - start));
                break;
            }
            row.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        grid.push_back(std::move(row));
        lineStart = lineEnd + 1;
    }
    EXPECT_EQ(grid, table.textGrid());
}

struct MarkdownEscapeCase {
    const char* name;
    std::string text;
    std::string expected;
};

// A backslash followed by a pipe must become three backslashes and a pipe. Escaping the pipe first
// and the backslashes after it would give four and leave the pipe bare. CR LF turns into one
// break, not two.
const MarkdownEscapeCase kMarkdownEscapeCases[] = {
    {"Pipe", "a|b", "a\\|b"},
    {"Backslash", "C:\\temp", "C:\\\\temp"},
    {"BackslashBeforePipe", "\\|", "\\\\\\|"},
    {"LineFeed", "two\nlines", "two<br>lines"},
    {"CarriageReturnLineFeed", "two\r\nlines", "two<br>lines"},
    {"LoneCarriageReturn", "two\rlines", "two\rlines"},
    {"Plain", "Caf\u00E9 *bold*", "Caf\u00E9 *bold*"},
};

class MarkdownEscaping : public ::testing::TestWithParam<MarkdownEscapeCase> {};

TEST_P(MarkdownEscaping, KeepsTheCellInOnePipeTableCell) {
    EXPECT_EQ(MarkdownExporter::markdownEscaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, MarkdownEscaping, ::testing::ValuesIn(kMarkdownEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table's headerRowCount decides how many rows go above the rule. Body rows keep their own
// length, as the row with only "c" shows.
TEST(MarkdownExporter, TablesAreHeaderRuleAndBodyLines) {
    EXPECT_EQ(
        MarkdownExporter::tableMarkdown(textTable({{"Date", "Amount"}, {"01/02", "5.00"}}, 1)),
        "| Date | Amount |\n| --- | --- |\n| 01/02 | 5.00 |\n");
    // Stacked header rows merge per column, empty pieces skipped.
    EXPECT_EQ(MarkdownExporter::tableMarkdown(
                  textTable({{"Posting", "Value"}, {"date", ""}, {"a|b", "x\ny"}}, 2)),
              "| Posting date | Value |\n| --- | --- |\n| a\\|b | x<br>y |\n");
    // Without header rows: a line of empty header cells, every row in the body.
    EXPECT_EQ(MarkdownExporter::tableMarkdown(textTable({{"a", "b"}, {"c"}}, 0)),
              "|  |  |\n| --- | --- |\n| a | b |\n| c |\n");
    // A header count past the rows takes them all.
    EXPECT_EQ(MarkdownExporter::tableMarkdown(textTable({{"a"}}, 5)), "| a |\n| --- |\n");
    // No rows, or a single row without cells, give no text at all, not even a rule line.
    EXPECT_EQ(MarkdownExporter::tableMarkdown(textTable({})), "");
    EXPECT_EQ(MarkdownExporter::tableMarkdown(textTable({{}})), "");
    EXPECT_EQ(MarkdownExporter::markdownRow({}), "|  |");
}

TEST(MarkdownExporter, TitledListNumbersTablesByPosition) {
    // Empty tables are not written but still use up a number, so the next one is table 2. The page
    // is the first in the list plus one, and a table without pages counts as page 1.
    const auto empty = textTable({});
    const auto second = textTable({{"x"}}, 0, {3, 4});
    const auto third = textTable({{"y"}}, 0, {});
    EXPECT_EQ(MarkdownExporter::markdownText({empty, second, third}, "March|April"),
              "# March\\|April\n"
              "\n<!-- page 4, table 2 -->\n\n|  |\n| --- |\n| x |\n"
              "\n<!-- page 1, table 3 -->\n\n|  |\n| --- |\n| y |\n");
    // An empty title leaves out the heading line, and a list with nothing to write drops even a
    // title that was given.
    EXPECT_EQ(MarkdownExporter::markdownText({second}, ""),
              "\n<!-- page 4, table 1 -->\n\n|  |\n| --- |\n| x |\n");
    EXPECT_EQ(MarkdownExporter::markdownText({empty, empty}, "Title"), "");
}

TEST(MarkdownExporter, DocumentsGoPageByPage) {
    // The table says page index 1 and also stands on the second page, so both sources agree on
    // page 2. Numbering starts again on each page.
    const auto table = textTable({{"v"}}, 0, {1});
    const Document document =
        documentWithPages("statement.pdf", {{}, {table, textTable({}), table}});
    EXPECT_EQ(MarkdownExporter::markdownText(document),
              "# statement.pdf\n"
              "\n<!-- page 2, table 1 -->\n\n|  |\n| --- |\n| v |\n"
              "\n<!-- page 2, table 3 -->\n\n|  |\n| --- |\n| v |\n");
    // Unlike the titled list, a document keeps its heading line even when the name is empty and
    // there are no tables.
    EXPECT_EQ(MarkdownExporter::markdownText(documentWithPages("", {})), "# \n");

    // Two line feeds are put between documents, after the one that ends the first.
    const Document other = documentWithPages("b", {});
    EXPECT_EQ(MarkdownExporter::markdownText(std::vector<Document>{other, other}),
              "# b\n\n\n# b\n");
}

TEST(DOCXExporter, AlwaysFailsAsNotImplemented) {
    // Caught by hand because EXPECT_THROW checks only the type, and the case and the format name
    // matter here too.
    try {
        DOCXExporter::docxData({textTable({{"a"}})});
        FAIL() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError(ExportError::Case::notImplemented, "docx"));
    }
}

} // namespace
} // namespace vx
