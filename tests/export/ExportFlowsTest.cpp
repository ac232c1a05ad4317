/*
 * Checks exports from the list of formats down to the bytes on disk. The first tests work in
 * memory: they compare suggested names and exact text, and open workbooks as zip archives to
 * search their XML. The SaveFlows tests then go through the full path, where a request with a
 * suggested name goes to a chooser callback and the path it returns is written, or nothing is
 * written when it returns none. Each of those tests works in its own temporary folder, so a
 * listing of that folder shows every file left there.
 */
#include "export/ExportFlows.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ExportTestSupport.h"
#include "export/JSONExporter.h"

namespace vx {
namespace {

using testing::documentWithPages;
using testing::StoredZip;
using testing::textOf;
using testing::textTable;

namespace fs = std::filesystem;

TEST(ExportFormats, ListCasesInMenuOrderWithTheirFileDetails) {
    // The comparison covers order as well as content, so adding or moving a format has to be
    // matched here.
    EXPECT_EQ(allCases<ExportFormat>(),
              (std::array{ExportFormat::xlsx, ExportFormat::csv, ExportFormat::markdown,
                          ExportFormat::json, ExportFormat::txt}));
    // The raw value and the file extension are separate: "markdown" parses, while "md" is just the
    // extension and gives nullopt.
    EXPECT_EQ(fromRaw<ExportFormat>("markdown"), ExportFormat::markdown);
    EXPECT_EQ(fromRaw<ExportFormat>("md"), std::nullopt);
    EXPECT_EQ(title(ExportFormat::json), "JSON (vellumark.v1)");
    EXPECT_EQ(title(ExportFormat::txt), "Text (TSV)");
    EXPECT_EQ(fileExtension(ExportFormat::markdown), "md");
    EXPECT_EQ(contentType(ExportFormat::xlsx),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

    EXPECT_EQ(allCases<TransactionExportFormat>(),
              (std::array{TransactionExportFormat::csv, TransactionExportFormat::xlsx,
                          TransactionExportFormat::json}));
    EXPECT_EQ(title(TransactionExportFormat::json), "JSON");
    for (const auto format : allCases<TransactionExportFormat>())
        EXPECT_EQ(fileExtension(format), toRaw(format));
}

struct NameCase {
    const char* name;
    std::string sourceName;
    int tableCount;
    int exported; // -1: all tables
    ExportFormat format;
    std::string expected;
};

// A table number appears only when one table is taken out of several. Index 2 of five gives
// "report T3.xlsx", counted from one, while the only table of a document, or all five together,
// gives the plain name.
const NameCase kNameCases[] = {
    {"OnlyTableOfOne", "statement.pdf", 1, 0, ExportFormat::csv, "statement.csv"},
    {"ThirdOfFive", "report.pdf", 5, 2, ExportFormat::xlsx, "report T3.xlsx"},
    {"AllOfFive", "report.pdf", 5, -1, ExportFormat::json, "report.json"},
    {"LastExtensionOnly", "March.statement.pdf", 1, -1, ExportFormat::markdown,
     "March.statement.md"},
    {"NoExtension", "statement", 2, 1, ExportFormat::txt, "statement T2.txt"},
};

class SuggestedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SuggestedNames, NameTheDocumentAndALoneTable) {
    const auto& param = GetParam();
    std::vector<ExtractedTable> tables;
    // Every table holds the same text, so the number in "T3" can't be found by comparing cells:
    // such a match would stop at the first table.
    for (int i = 0; i < param.tableCount; ++i)
        tables.push_back(textTable({{"v"}}));
    const Document document = documentWithPages(param.sourceName, {tables});
    // Takes the exported table from the same vector the document was built from, so it is a copy
    // of one of the document's own tables and not a newly built lookalike.
    const std::vector<ExtractedTable> exported =
        param.exported < 0 ? tables
                           : std::vector<ExtractedTable>{tables[std::size_t(param.exported)]};
    EXPECT_EQ(ExportFlows::suggestedFileName(document, exported, param.format), param.expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, SuggestedNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFlows, OtherSuggestedNames) {
    EXPECT_EQ(ExportFlows::suggestedDocumentsFileName(ExportFormat::xlsx), "Vellumark export.xlsx");
    EXPECT_EQ(
        ExportFlows::suggestedTransactionsFileName("statement.pdf", TransactionExportFormat::csv),
        "statement transactions.csv");
    // A display name can be of any length; what is suggested still fits.
    const std::string longName = std::string(300, 'n') + ".pdf";
    // The stem is 300 characters and " transactions.csv" takes 17, so at most 238 of them can stay
    // within 255 bytes. The stem has to be cut, never the ending, or the file would lose its type.
    const std::string transactions =
        ExportFlows::suggestedTransactionsFileName(longName, TransactionExportFormat::csv);
    EXPECT_LE(transactions.size(), 255u);
    EXPECT_TRUE(transactions.ends_with(" transactions.csv")) << transactions;
    const std::vector<ExtractedTable> tables{textTable({{"v"}}), textTable({{"w"}})};
    const std::string table = ExportFlows::suggestedFileName(documentWithPages(longName, {tables}),
                                                             {tables[1]}, ExportFormat::csv);
    EXPECT_LE(table.size(), 255u);
    EXPECT_TRUE(table.ends_with(" T2.csv")) << table;
    // A leading dot starts a hidden file's name and is no extension, and a dot in a folder name
    // doesn't count either. Only the last path component is looked at, so "a.b/c.d" loses just
    // ".d".
    EXPECT_EQ(ExportFlows::removingPathExtension(".profile"), ".profile");
    EXPECT_EQ(ExportFlows::removingPathExtension("a.b/c"), "a.b/c");
    EXPECT_EQ(ExportFlows::removingPathExtension("a.b/c.d"), "a.b/c");
}

// An empty table adds neither text nor a separator, so one between two full tables still leaves a
// single blank line. CSV ends its lines and separates tables with CRLF, the tab-separated text
// with LF.
TEST(ExportFlows, TableTextsJoinWithoutEmptyTables) {
    const auto empty = textTable({});
    const auto table = textTable({{"a", "b"}});
    const Document document = documentWithPages("d.pdf", {{empty, table}});
    EXPECT_EQ(textOf(ExportFlows::exportData(document, {empty, table}, ExportFormat::csv)),
              "a,b\r\n");
    EXPECT_EQ(textOf(ExportFlows::exportData(document, {table, empty, table}, ExportFormat::csv)),
              "a,b\r\n\r\na,b\r\n");
    EXPECT_EQ(textOf(ExportFlows::exportData(document, {table, table}, ExportFormat::txt)),
              "a\tb\n\na\tb\n");
}

TEST(ExportFlows, MarkdownUsesTheDocumentFormWhenAllTablesGo) {
    const auto first = textTable({{"a"}}, 0, {0});
    const auto second = textTable({{"b"}}, 0, {1});
    const Document one = documentWithPages("one.pdf", {{first}});
    EXPECT_TRUE(textOf(ExportFlows::exportData(one, {first}, ExportFormat::markdown))
                    .starts_with("# one.pdf\n\n<!-- page 1, table 1 -->"));
    const Document two = documentWithPages("two.pdf", {{first}, {second}});
    // Exporting only the second table keeps the heading and its real position: page 2, where table
    // numbers start again at 1. The blank header row is there because a Markdown table needs one,
    // and "b" stays a body row.
    EXPECT_EQ(textOf(ExportFlows::exportData(two, {second}, ExportFormat::markdown)),
              "# two.pdf\n\n<!-- page 2, table 1 -->\n\n|  |\n| --- |\n| b |\n");
}

TEST(ExportFlows, SeveralDocumentsInEachFormat) {
    const auto table = textTable({{"x"}});
    const Document first = documentWithPages("a.pdf", {{table}});
    const Document none = documentWithPages("b.pdf", {});
    const Document third = documentWithPages("a.pdf", {{table, table}});

    // Here the document without tables keeps its place. Documents are joined by two newlines, so
    // the empty one leaves four between the first "x" line and the next. CSV below drops it and
    // leaves one blank line.
    EXPECT_EQ(textOf(ExportFlows::exportDocumentsData({first, none, third}, ExportFormat::txt)),
              "x\n\n\n\n\nx\n\nx\n");
    EXPECT_EQ(textOf(ExportFlows::exportDocumentsData({first, none, third}, ExportFormat::csv)),
              "x\r\n\r\nx\r\n\r\nx\r\n");

    // Even a single document is wrapped in an array, and one without tables gives an empty
    // "tables" array instead of leaving the key out.
    const auto array =
        nlohmann::json::parse(textOf(ExportFlows::exportDocumentsData({none}, ExportFormat::json)));
    ASSERT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0]["tables"], nlohmann::json::array());
    EXPECT_EQ(array[0]["schema"], "vellumark.v1");

    // Both documents are called "a.pdf", so their first tables would both be "a T1". Sheet names
    // must be unique within a workbook, so the second gets " (2)", while sheet ids keep counting
    // across documents.
    const StoredZip workbook(ExportFlows::exportDocumentsData({first, third}, ExportFormat::xlsx));
    const std::string sheets = workbook.data("xl/workbook.xml");
    EXPECT_NE(sheets.find("name=\"a T1\" sheetId=\"1\""), std::string::npos) << sheets;
    EXPECT_NE(sheets.find("name=\"a T1 (2)\" sheetId=\"2\""), std::string::npos) << sheets;
    EXPECT_NE(sheets.find("name=\"a T2\" sheetId=\"3\""), std::string::npos) << sheets;
}

TEST(ExportFlows, CopyOffersTheSameTabSeparatedTextUnderBothTypes) {
    const auto copy = ExportFlows::tableCopy(textTable({{"x", "y"}}));
    EXPECT_EQ(copy, (ExportFlows::ClipboardCopy{
                        "x\ty\n", {"text/plain;charset=utf-8", "text/tab-separated-values"}}));
}

TEST(ExportFlows, TransactionsWorkbookHasOneSheetNamedTransactions) {
    const StoredZip workbook(ExportFlows::transactionsWorkbook(
        textTable({{"Date", "Description", "Amount", "Balance", "Page", "Flags"},
                   {"01/02/2024", "Coffee", "-4.50", "95.50", "1", ""}},
                  1)));
    // Pins the number of entries in the package, so an extra sheet part would show up here.
    EXPECT_EQ(workbook.names().size(), 6u);
    EXPECT_NE(
        workbook.data("xl/workbook.xml").find("<sheets><sheet name=\"Transactions\" sheetId=\"1\""),
        std::string::npos);
    // C2 is the Amount of the first data row, below the header. It must be a numeric value, not
    // text, and keep both decimals as "-4.50".
    EXPECT_NE(
        workbook.data("xl/worksheets/sheet1.xml").find("<c r=\"C2\" s=\"4\"><v>-4.50</v></c>"),
        std::string::npos);
}

// Gives each test an empty folder of its own and helpers to look at what ended up in it.
class SaveFlows : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart. Process ids are reused, so
        // anything left by an earlier run is removed first.
        folder = fs::path(::testing::TempDir()) /
                 ("export-flows-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // A test may stop while the folder is read-only. Its entries couldn't be deleted then, so
        // the permissions come back before the removal.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
    }
    // Reads in binary so that line endings compare exactly. A file that can't be opened reads as
    // an empty string.
    std::string contents(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Directory iteration has no fixed order, so the names are sorted. Temporary files left behind
    // by a write would be listed too.
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(SaveFlows, OneDocumentAsksThenWritesUnderTheDisplayName) {
    const auto table = textTable({{"a"}});
    const Document document = documentWithPages("scan-0042.pdf", {{table}});
    std::optional<ExportFlows::SaveRequest> asked;
    // Plays the user's part: it records the request and accepts the suggested name inside the test
    // folder. Each call overwrites the previous request.
    const auto choose = [&](const ExportFlows::SaveRequest& request) {
        asked = request;
        return std::optional<fs::path>(folder / request.suggestedName);
    };
    ExportFlows::exportTables(document, {table}, ExportFormat::json, "March 2024.pdf", choose);
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, (ExportFlows::SaveRequest{"March 2024.json", "application/json", true}));
    const auto saved = json::decode<JSONExporter::Envelope>(contents(folder / "March 2024.json"));
    // The display name replaces the document's own name inside the JSON as well as in the file
    // name, so "scan-0042.pdf" doesn't appear as the source.
    EXPECT_EQ(saved.source, "March 2024.pdf");

    // An empty display name leaves the document's own name.
    ExportFlows::exportTables(document, {table}, ExportFormat::csv, "", choose);
    EXPECT_EQ(asked->suggestedName, "scan-0042.csv");
    EXPECT_EQ(contents(folder / "scan-0042.csv"), "a\r\n");
}

TEST_F(SaveFlows, CancellingWritesNothing) {
    const Document document = documentWithPages("d.pdf", {{textTable({{"a"}})}});
    // An empty path stands for a cancelled dialog. Both the single and the several-document flow
    // must then return without creating a file.
    const auto cancel = [](const ExportFlows::SaveRequest&) { return std::optional<fs::path>(); };
    ExportFlows::exportTables(document, allTables(document), ExportFormat::xlsx, std::nullopt,
                              cancel);
    ExportFlows::exportDocuments({document}, std::nullopt, ExportFormat::csv, cancel);
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(SaveFlows, SeveralDocumentsTakeTheirPairedNames) {
    const Document a = documentWithPages("1.pdf", {{textTable({{"a"}})}});
    const Document b = documentWithPages("2.pdf", {{textTable({{"b"}})}});
    std::optional<ExportFlows::SaveRequest> asked;
    // Names pair with documents by position. The empty second name falls back to that document's
    // own "2.pdf", as with a single document.
    ExportFlows::exportDocuments({a, b}, std::vector<std::string>{"First.pdf", ""},
                                 ExportFormat::markdown,
                                 [&](const ExportFlows::SaveRequest& request) {
                                     asked = request;
                                     return std::optional<fs::path>(folder / "out.md");
                                 });
    EXPECT_EQ(*asked, (ExportFlows::SaveRequest{"Vellumark export.md", "text/markdown", false}));
    const std::string markdown = contents(folder / "out.md");
    EXPECT_TRUE(markdown.starts_with("# First.pdf\n")) << markdown;
    EXPECT_NE(markdown.find("\n\n# 2.pdf\n"), std::string::npos) << markdown;
}

TEST_F(SaveFlows, WritesReplaceWholeFilesAndFailuresLeaveNothing) {
    const fs::path target = folder / "out.csv";
    // The old text is longer than the new on purpose: writing over it without truncating would
    // leave its tail after "new".
    std::ofstream(target) << "old contents that are longer";
    ExportFlows::writeAtomically(target, bytesOf("new"));
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"out.csv"});

    // A missing parent folder is an error and isn't created, as the final listing confirms.
    EXPECT_THROW(ExportFlows::writeAtomically(folder / "missing" / "out.csv", bytesOf("x")),
                 ExportWriteError);
    // Root passes over permission bits, so the write would succeed and the check would fail for
    // the wrong reason.
    if (::geteuid() != 0) {
        // Without write permission on the folder no entry can be created or renamed in it, though
        // the target file itself stays writable. The throw therefore shows that the write goes
        // through the folder and not straight into the old file.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(ExportFlows::writeAtomically(target, bytesOf("newer")), ExportWriteError);
        // Restored at once so the remaining checks and the cleanup work on a normal folder.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(contents(target), "new");
    }
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"out.csv"});
    try {
        ExportFlows::writeAtomically(folder / "missing" / "out.csv", bytesOf("x"));
    } catch (const ExportWriteError& error) {
        // The opening quote directly before "out.csv" shows that the message names the file alone,
        // without its folder. That this call throws is already required above; here only the
        // wording is read.
        EXPECT_NE(std::string(error.what()).find("\u201Cout.csv\u201D"), std::string::npos);
    }
}

} // namespace
} // namespace vx
