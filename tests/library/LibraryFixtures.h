/*
 * Builds complete in-memory records from small parts: fragments go into cells, cells into tables,
 * tables into pages, and a finished document into a stored record with its page reports. The
 * richer builders start from the simpler ones and fill in further fields, so a change to a basic
 * builder reaches them too. Sizes, texts and positions are computed from row and column numbers
 * and repeat from run to run, but ids are random, so two calls with equal arguments give unequal
 * records. Tests elsewhere rely on the exact texts and layout.
 */
#pragma once

// Stored records built in code for the library's tests, fuzz seeds and benchmark.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/PageReport.h"
#include "core/RuleSwitch.h"
#include "library/StoredDocument.h"

namespace vx::libraryfixtures {

// Each fragment gets the same box size, 0.05 by 0.01, and only its corner varies. The three
// trailing optionals stay empty until a caller fills them.
inline TextFragment fragment(const std::string& text, int page, double x, double y,
                             double confidence, TextSource source = TextSource::textLayer) {
    return TextFragment{text, Provenance(page, BoundingBox{x, y, 0.05, 0.01}, source, confidence),
                        std::nullopt, std::nullopt, std::nullopt};
}

// The cell text and its single fragment hold separate copies of the string, so changing one leaves
// the other as it was.
inline Cell cellOf(const std::string& text, int page, double x, double y,
                   double confidence = 0.95) {
    return Cell{text, {fragment(text, page, x, y, confidence)}};
}

inline PageReport pageReport(int page) {
    PageReport report;
    report.page = page;
    report.route = "textLayer";
    report.textLayerVerdict = "trustworthy";
    report.imageCoverage = 0.125;
    report.visionTables = 0;
    report.gridBuilderTables = 1;
    report.milliseconds = 41.5;
    return report;
}

// A statement of `pageCount` pages, each with a `rows` × `columns` table whose
// every cell has one fragment, and every cell word also a page fragment.
inline Document statementDocument(const std::string& sourceName, int pageCount, int rows,
                                  int columns) {
    Document document;
    document.id = Uuid::random();
    document.sourceName = sourceName;
    document.documentType = DocumentType::bankStatement;
    document.createdAt = Date{700'000'000.5};
    for (int p = 0; p < pageCount; ++p) {
        Page page;
        // The page index starts at 0, while the table's page list and the fragments' provenance
        // count from 1. The first page thus has index 0 and page number 1.
        page.index = p;
        ExtractedTable table;
        table.id = Uuid::random();
        table.pages = {p + 1};
        table.headerRowCount = 1;
        for (int r = 0; r < rows; ++r) {
            std::vector<Cell> row;
            for (int c = 0; c < columns; ++c) {
                // Row 0 is the header. Below it the number is row times 100 plus column, so row 1,
                // column 1 reads "101.25". Texts within a table stay distinct as long as there are
                // at most 100 columns.
                const std::string text =
                    r == 0 ? "Column " + std::to_string(c) : std::to_string(r * 100 + c) + ".25";
                const double x = 0.1 + 0.15 * c;
                const double y = 0.1 + 0.03 * r;
                row.push_back(cellOf(text, p + 1, x, y));
                // The page receives its own fragment, not a reference to the one in the cell. A
                // test that lowers the confidence of one does not touch the other.
                page.fragments.push_back(fragment(text, p + 1, x, y, 0.95));
            }
            table.rows.push_back(std::move(row));
        }
        page.tables.push_back(std::move(table));
        document.pages.push_back(std::move(page));
    }
    return document;
}

// One page with a 2 by 2 table is the smallest layout that has both a header row and a body row.
// Tests index straight into rows[1][1], so shrinking it would make them read out of bounds.
inline StoredDocument recordNamed(const std::string& sourceName, double importedAt = 1000) {
    return makeStoredDocument(Uuid::random(), Date{importedAt}, sourceName,
                              statementDocument(sourceName, 1, 2, 2), {pageReport(1)}, 0, 1.5);
}

// Every optional field present, with a "/" in its texts.
inline StoredDocument recordWithEveryField() {
    // The quarter of a second in the import date shows whether fractions survive storage; the
    // other dates follow at 100, 200 and 300 seconds later.
    StoredDocument record = recordNamed("2024/03 Statement.pdf", 733'000'000.25);
    record.folderID = Uuid::random();
    record.favorite = true;
    record.displayName = "March / April";
    record.modifiedAt = Date{733'000'100};
    record.lastOpenedAt = Date{733'000'200};
    // This puts the record in the trash. A test that needs an active record has to reset the field
    // first.
    record.trashedAt = Date{733'000'300};
    // The bytes include 0 and values that are not valid UTF-8, so code that handled them as text
    // would damage them.
    record.originalBookmark = std::vector<std::uint8_t>{0, 1, 2, 250, 251, 255, '/', '+'};
    record.pendingQuestions = 3;
    record.statementVerdict = StoredVerdict{StoredVerdict::Verdict::asPrinted, 2};
    PageReport older = pageReport(2);
    older.agreementWithOCR = 0.5;
    older.skewDegrees = -1.25;
    // The record ends up with four page reports for a document of one page, so nothing may assume
    // that the two counts agree.
    record.pageReports.push_back(older);
    // Scanned pages turned and levelled before they were read.
    PageReport photographed = pageReport(3);
    photographed.quarterTurns = 3;
    photographed.rectification =
        RectificationPlan{std::vector<double>{0.2, 0.9, 0.8, 0.95, 0.85, 0.1, 0.15, 0.05}, 0};
    record.pageReports.push_back(photographed);
    PageReport tilted = pageReport(4);
    // The plan above carries a list of numbers and a zero, and this one has no list and a nonzero
    // second value, so both shapes are covered.
    tilted.rectification = RectificationPlan{std::nullopt, -0.021};
    record.pageReports.push_back(tilted);
    return record;
}

// Every optional field of the document and of its pages, tables and fragments
// present, with escapes and text beyond ASCII.
inline StoredDocument recordWithEveryDocumentField() {
    StoredDocument record = recordWithEveryField();
    Document& document = record.document;
    document.metadata = makeDocumentMetadata("A. N. Holder", "12345678", "12-34-56", "021000021",
                                             "1 March \u2013 31 March", {"Bank \"Plc\"\tLine\x01"},
                                             {"Page 1 / 2", "\u00e9t\u00e9 \U0001F600"});
    document.ambiguousRows = std::vector<int>{1, 3};
    document.templateId = "layout-7";
    document.extractionPath = "text/grid";
    document.genericVerdict = "checked";
    Page& page = document.pages.front();
    page.role = PageRole::tablePage;
    page.unreadableRegions = {BoundingBox{0.5, 0.6, 0.1, 0.05}};
    page.discardedGlyphs = {
        DiscardedGlyph{"x", BoundingBox{0.1, 0.2, 0.01, 0.01}, "zero-contrast", 1}};
    // The calls to front() here and below rely on the base record having a page with fragments, a
    // table and a filled header row.
    TextFragment& word = page.fragments.front();
    word.role = TextRole::pageHeader;
    word.style = TextStyle{true, 9.5};
    word.alternatives = std::vector<std::string>{"Co1umn", "Colunm"};
    // This is the double closest to one third. A writer that keeps too few digits would read back
    // a different value and break equality.
    word.provenance.confidence = 0.333333333333333314829616256247390992939472198486328125;
    ExtractedTable& table = page.tables.front();
    // A height this small is often printed with an exponent, so the reader has to accept that form
    // as well.
    table.bbox = BoundingBox{0.1, 0.1, 0.8, 1e-7};
    table.needsReview = true;
    table.geometry = GridGeometry{{{0.1, 0.25}, {0.25, 0.4}}, {{0.1, 0.13}}, -0.001, 1.4142};
    table.spans = std::vector<CellSpan>{{0, 0, 1, 2}};
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::balance, 0.75, "chain"}};
    table.headerConfidence = 0.875;
    RuleSwitch::switchOffForTable(Rule::yearInference, table);
    // The first header cell loses both its text and its fragments, which covers the empty cell.
    // The page's own fragment still holds "Column 0".
    table.rows.front().front().text = std::nullopt;
    table.rows.front().front().fragments.clear();
    return record;
}

} // namespace vx::libraryfixtures
