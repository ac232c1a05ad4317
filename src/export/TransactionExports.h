#pragma once

// A statement's transactions in the three forms the export offers: a CSV
// text, a JSON array and a table for the workbook writer whose cells point
// back at the statement's own cells. Also the save flow that writes them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"
#include "export/Bytes.h"
#include "export/ExportFlows.h"
#include "export/ExportFormat.h"
#include "verification/StatementAnalysis.h"

namespace vx::TransactionExport {

// "date,description,amount,balance,page,flags", then one line per transaction;
// every line ends with a line feed.
std::string exportTransactionsCSV(const StatementAnalysis& analysis);

// The rows as a pretty-printed JSON array with sorted keys; nothing when a
// number cannot be encoded.
std::optional<Bytes> exportTransactionsJSON(const StatementAnalysis& analysis);

// A header row "Date", "Description", "Amount", "Balance", "Page", "Flags" and
// one row per transaction.
ExtractedTable exportTransactionsTable(const StatementAnalysis& analysis);

// The provenance that sums up a cell's fragments; nothing for a cell without any.
std::optional<Provenance> cellProvenance(const Cell& cell);

// The provenance of the statement cell a transaction's value came from: the
// first cell of the row in a column of one of `roles` (in order of
// preference), else the cell at `column` (0 date, 1 description, 2 amount,
// 3 balance), else the row's first cell with text, else one made up from the
// transaction.
Provenance sourceCellProvenance(const StatementTransaction& transaction,
                                const std::vector<ColumnRole>& roles, int column,
                                const StatementAnalysis& analysis);

// The empty cell for no text or an empty text; else one fragment with the provenance.
Cell makeExportCell(const std::optional<std::string>& text, const Provenance& provenance);

// The file of the transactions in the chosen form. Throws EncodingError when
// the JSON cannot be encoded.
Bytes transactionsData(const StatementAnalysis& analysis, TransactionExportFormat format);

// The save flow: the dialog suggests "<name without extension> transactions.<ext>";
// the file is built after the user has chosen it and written atomically.
// Errors are thrown for the caller to show; cancelling does nothing.
void exportTransactions(const StatementAnalysis& analysis, std::string_view name,
                        TransactionExportFormat format,
                        const ExportFlows::ChooseDestination& chooseDestination);

} // namespace vx::TransactionExport
