/*
 * Exports a statement's transactions as CSV, JSON or a table for a workbook. All three take their
 * values from exportedTransactions; the table also gives its cells a provenance, which
 * sourceCellProvenance finds by going from the transaction back to the cell it points at.
 * transactionsData picks the form, and exportTransactions asks for a destination, encodes and
 * writes. Nothing is kept between calls, and the analysis is only read.
 */
#include "export/TransactionExports.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <set>
#include <system_error>

#include "core/CSVQuote.h"
#include "core/Json.h"
#include "export/JSONExporter.h"
#include "statement/StatementColumnLayout.h"
#include "verification/TransactionExport.h"

namespace vx::TransactionExport {

namespace {

// The order has to match the fields array in exportTransactionsCSV, which is written by position.
constexpr std::array<std::string_view, 6> csvHeader{"date",    "description", "amount",
                                                    "balance", "page",        "flags"};

struct ExportColumn {
    std::string_view header;
    ColumnRole role;
};

// The order has to match the cells pushed for each row in exportTransactionsTable.
constexpr std::array<ExportColumn, 6> exportColumns{{
    {"Date", ColumnRole::date},
    {"Description", ColumnRole::description},
    {"Amount", ColumnRole::amount},
    {"Balance", ColumnRole::balance},
    {"Page", ColumnRole::other},
    {"Flags", ColumnRole::description},
}};

// Two decimals with a point whatever the process locale says.
std::string twoDecimals(double value) {
    // Fixed notation of the largest double takes 309 digits, and with sign, point and two decimals
    // 313 characters, so every finite value fits.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        return {};
    return std::string(buffer.data(), result.ptr);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ' ';
        text += name;
    }
    return text;
}

double clampedConfidence(double confidence) {
    return std::clamp(confidence, 0.0, 1.0);
}

// Gives nothing for a column beyond a short row, a cell without text or a cell without fragments,
// so that the caller can try its next candidate.
std::optional<Provenance> provenanceOfCell(const std::vector<Cell>& row, std::size_t column) {
    if (column >= row.size() || !row[column].text)
        return std::nullopt;
    return cellProvenance(row[column]);
}

// The pointer leads into the analysis and lives no longer than its tables; null means the id isn't
// there.
const ExtractedTable* tableWithId(const StatementAnalysis& analysis, const Uuid& id) {
    for (const auto& table : analysis.tables) {
        if (table.id == id)
            return &table;
    }
    return nullptr;
}

std::vector<std::optional<ColumnRole>> rolesOf(const ExtractedTable& table) {
    std::vector<std::optional<ColumnRole>> roles;
    // Stored roles win, even an empty list; only without them is the layout worked out from the
    // table. With neither, the result is empty and no column matches by role.
    if (table.columnRoles) {
        for (const auto& guess : *table.columnRoles)
            roles.emplace_back(guess.role);
    } else if (const auto layout = StatementExtractor::statementColumnLayout(table)) {
        for (const auto role : layout->roles)
            roles.emplace_back(role);
    }
    return roles;
}

// Stands in for a cell the transaction no longer points at.
Provenance madeUpProvenance(const StatementTransaction& transaction, const ExtractedTable* table) {
    int page = 0;
    if (transaction.page)
        page = *transaction.page;
    else if (table && !table->pages.empty())
        page = table->pages.front();
    TextSource source = TextSource::textLayer;
    // A filled-down date outranks what the table shows; otherwise the first cell with fragments in
    // the table's first row lends its source.
    if (transaction.dateFilledDown) {
        source = TextSource::filledDown;
    } else if (table && !table->rows.empty()) {
        for (const auto& cell : table->rows.front()) {
            if (!cell.fragments.empty()) {
                source = cell.fragments.front().provenance.source;
                break;
            }
        }
    }
    return Provenance(page, BoundingBox{}, source, 1.0);
}

// The header cells share one provenance: that of the first cell in the first table's top row that
// has one, or else an empty box on that table's first page.
Provenance headerProvenance(const StatementAnalysis& analysis) {
    if (analysis.tables.empty())
        return Provenance(0, BoundingBox{}, TextSource::textLayer, 1.0);
    const auto& first = analysis.tables.front();
    if (!first.rows.empty()) {
        for (const auto& cell : first.rows.front()) {
            if (const auto provenance = cellProvenance(cell))
                return *provenance;
        }
    }
    return Provenance(first.pages.empty() ? 0 : first.pages.front(), BoundingBox{},
                      TextSource::textLayer, 1.0);
}

Json exportedJson(const StatementAnalysis& analysis) {
    Json rows = Json::array();
    for (const auto& row : exportedTransactions(analysis))
        rows.push_back(row);
    return rows;
}

} // namespace

std::string exportTransactionsCSV(const StatementAnalysis& analysis) {
    std::string text;
    // The header names hold no comma, quote or line break and are written without quoting.
    for (std::size_t i = 0; i < csvHeader.size(); ++i) {
        if (i > 0)
            text += ',';
        text += csvHeader[i];
    }
    text += '\n';
    for (const auto& row : exportedTransactions(analysis)) {
        // Absent values become empty fields, so each line keeps six columns.
        const std::array<std::string, 6> fields{
            row.date.value_or(""),
            row.description,
            twoDecimals(row.amount),
            row.balance ? twoDecimals(*row.balance) : std::string(),
            row.page ? std::to_string(*row.page) : std::string(),
            joined(row.flags)};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += ',';
            text += CSVQuote::quoteField(fields[i], ",");
        }
        text += '\n';
    }
    return text;
}

// Only an EncodingError, as for an amount that isn't finite, becomes an empty result; other
// exceptions pass through.
std::optional<Bytes> exportTransactionsJSON(const StatementAnalysis& analysis) {
    try {
        return JSONExporter::encoded(exportedJson(analysis));
    } catch (const EncodingError&) {
        return std::nullopt;
    }
}

std::optional<Provenance> cellProvenance(const Cell& cell) {
    if (cell.fragments.empty())
        return std::nullopt;
    const auto& fragments = cell.fragments;
    // Grown only where another fragment reaches out, so that a one-fragment
    // cell keeps its box to the bit.
    BoundingBox box = fragments.front().bbox();
    for (const auto& fragment : fragments) {
        const BoundingBox& next = fragment.bbox();
        if (next.x >= box.x && next.y >= box.y && next.maxX() <= box.maxX() &&
            next.maxY() <= box.maxY())
            continue;
        // Boxes spanning 10 to 20 and 15 to 30 give left 10, right 30 and width 20. A width
        // computed back from its edges can be rounded, unlike the stored one.
        const double left = std::min(box.x, next.x);
        const double top = std::min(box.y, next.y);
        const double right = std::max(box.maxX(), next.maxX());
        const double bottom = std::max(box.maxY(), next.maxY());
        box = BoundingBox{left, top, right - left, bottom - top};
    }
    // The strongest reason to look at the cell again names its source.
    TextSource source = TextSource::textLayer;
    const auto sources = cell.sources();
    for (const auto candidate :
         {TextSource::userEdit, TextSource::recovered, TextSource::ocr, TextSource::filledDown}) {
        if (sources.contains(candidate)) {
            source = candidate;
            break;
        }
    }
    // A cell without a confidence counts as 1.0, and values outside 0 to 1 are pulled into that
    // range.
    const double confidence = clampedConfidence(cell.minimumConfidence().value_or(1.0));
    return Provenance(fragments.front().provenance.page, box, source, confidence);
}

// Searches from the most to the least specific cell: the columns with the wanted roles, then the
// fixed column, then the first cell with text, then a made-up provenance. It thus has an answer
// even for a transaction whose table or row can't be found.
Provenance sourceCellProvenance(const StatementTransaction& transaction,
                                const std::vector<ColumnRole>& roles, int column,
                                const StatementAnalysis& analysis) {
    const ExtractedTable* table = tableWithId(analysis, transaction.table);
    // The negative check comes before the cast below, which would turn -1 into a huge index.
    if (!table || transaction.row < 0 || transaction.row >= table->rowCount())
        return madeUpProvenance(transaction, table);
    const auto& row = table->rows[static_cast<std::size_t>(transaction.row)];
    const auto tableRoles = rolesOf(*table);
    // Roles are the outer loop so that their order decides, not the column order: for credit,
    // amount, debit, a filled credit cell wins over a debit cell to its left.
    for (const auto role : roles) {
        for (std::size_t c = 0; c < tableRoles.size() && c < row.size(); ++c) {
            if (tableRoles[c] != role)
                continue;
            if (const auto provenance = provenanceOfCell(row, c))
                return *provenance;
        }
    }
    if (column >= 0) {
        if (const auto provenance = provenanceOfCell(row, static_cast<std::size_t>(column)))
            return *provenance;
    }
    for (const auto& cell : row) {
        if (!cell.text)
            continue;
        if (const auto provenance = cellProvenance(cell))
            return *provenance;
        break; // only the first cell with text is asked
    }
    return madeUpProvenance(transaction, table);
}

// An absent or empty text gives emptyCell and the provenance is dropped; any other text becomes a
// single fragment.
Cell makeExportCell(const std::optional<std::string>& text, const Provenance& provenance) {
    if (!text || text->empty())
        return emptyCell();
    return cellFromFragments(
        {TextFragment{*text, provenance, std::nullopt, std::nullopt, std::nullopt}});
}

ExtractedTable exportTransactionsTable(const StatementAnalysis& analysis) {
    std::vector<std::vector<Cell>> rows;
    const Provenance header = headerProvenance(analysis);
    std::vector<Cell> headerRow;
    for (const auto& column : exportColumns)
        headerRow.push_back(makeExportCell(std::string(column.header), header));
    rows.push_back(std::move(headerRow));

    const auto& transactions = analysis.summary.transactions;
    const auto exported = exportedTransactions(analysis);
    // A set, so that pages 2, 0, 2 end up as 0, 2.
    std::set<int> pages;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const auto& transaction = transactions[i];
        // Pairing by index needs exportedTransactions to give one row per transaction in the same
        // order.
        const auto& row = exported[i];
        const Provenance date = sourceCellProvenance(transaction, {ColumnRole::date}, 0, analysis);
        const Provenance description =
            sourceCellProvenance(transaction, {ColumnRole::description}, 1, analysis);
        // Tells which side to search first; a zero amount without a credit counts as money in.
        const bool moneyIn = transaction.credit.has_value() || transaction.amount >= 0;
        // The other roles follow as fallbacks, so a statement with one signed amount column is
        // found as well.
        const Provenance amount = sourceCellProvenance(
            transaction,
            moneyIn ? std::vector{ColumnRole::credit, ColumnRole::amount, ColumnRole::debit}
                    : std::vector{ColumnRole::debit, ColumnRole::amount, ColumnRole::credit},
            2, analysis);
        const Provenance balance =
            sourceCellProvenance(transaction, {ColumnRole::balance}, 3, analysis);

        // The description's source stands for the row unless it is textLayer or filledDown; then
        // the amount's is used, and if that is textLayer, the date's. With a textLayer description
        // and an ocr amount the row is ocr.
        TextSource rowSource = description.source;
        if (rowSource == TextSource::textLayer || rowSource == TextSource::filledDown)
            rowSource = amount.source != TextSource::textLayer ? amount.source : date.source;
        // Shared by the page and flags cells, which are not tied to one source cell, hence the
        // empty box. Confidences of 0.9 for the description and 0.6 for the date give 0.6.
        const Provenance rowProvenance(
            transaction.page.value_or(date.page), BoundingBox{}, rowSource,
            clampedConfidence(std::min(description.confidence, date.confidence)));

        std::optional<std::string> flags;
        if (!row.flags.empty())
            flags = joined(row.flags);
        rows.push_back({
            makeExportCell(row.date, date),
            makeExportCell(row.description, description),
            makeExportCell(twoDecimals(row.amount), amount),
            makeExportCell(row.balance ? std::optional(twoDecimals(*row.balance)) : std::nullopt,
                           balance),
            makeExportCell(row.page ? std::optional(std::to_string(*row.page)) : std::nullopt,
                           rowProvenance),
            makeExportCell(flags, rowProvenance),
        });
        if (transaction.page)
            pages.insert(*transaction.page);
    }

    std::vector<int> tablePages(pages.begin(), pages.end());
    // When no transaction names a page, the first table's pages are used, or page 0 without
    // tables.
    if (tablePages.empty())
        tablePages = analysis.tables.empty() ? std::vector<int>{0} : analysis.tables.front().pages;
    ExtractedTable table = makeExtractedTable(Uuid::random(), std::move(tablePages), std::nullopt,
                                              std::move(rows), 1, false, std::nullopt);
    // One entry per column in cell order, since roles are matched to columns by index, as in
    // sourceCellProvenance.
    std::vector<ColumnRoleGuess> guesses;
    for (const auto& column : exportColumns)
        guesses.push_back({column.role, 1.0, "statement"});
    table.columnRoles = std::move(guesses);
    return table;
}

Bytes transactionsData(const StatementAnalysis& analysis, TransactionExportFormat format) {
    switch (format) {
    case TransactionExportFormat::csv:
        return bytesOf(exportTransactionsCSV(analysis));
    case TransactionExportFormat::xlsx:
        return ExportFlows::transactionsWorkbook(exportTransactionsTable(analysis));
    case TransactionExportFormat::json:
        break;
    }
    // Encoded here rather than through exportTransactionsJSON so that a refused
    // number reaches the user with the encoder's own message.
    return JSONExporter::encoded(exportedJson(analysis));
}

void exportTransactions(const StatementAnalysis& analysis, std::string_view name,
                        TransactionExportFormat format,
                        const ExportFlows::ChooseDestination& chooseDestination) {
    const ExportFlows::SaveRequest request{ExportFlows::suggestedTransactionsFileName(name, format),
                                           std::string(contentType(format)), true};
    // Asked before anything is encoded, so cancelling costs no work.
    const auto destination = chooseDestination(request);
    if (!destination)
        return;
    // The data is complete before writeAtomically is called, so an encoding error is thrown before
    // any writing starts.
    ExportFlows::writeAtomically(*destination, transactionsData(analysis, format));
}

} // namespace vx::TransactionExport
