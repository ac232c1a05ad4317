#pragma once

// What the application's export commands write: the bytes of a set of tables
// or documents in a chosen format, the file name a save dialog suggests, and
// the save itself. The application supplies the dialog through a callback;
// the bytes are built only after the user has chosen a file, and the file is
// replaced in one atomic step.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "export/Bytes.h"
#include "export/ExportFormat.h"
#include "platform/base/Error.h"

namespace vx {

// A chosen file could not be written; nothing was left at its place.
class ExportWriteError : public Error {
public:
    using Error::Error;
};

namespace ExportFlows {

// What a save dialog is asked to show.
struct SaveRequest {
    std::string suggestedName;
    std::string contentType; // the only type the dialog allows
    bool canCreateDirectories = true;

    friend bool operator==(const SaveRequest&, const SaveRequest&) = default;
};

// Shows the dialog; returns the chosen file, or nothing when the user cancels.
using ChooseDestination =
    std::function<std::optional<std::filesystem::path>(const SaveRequest& request)>;

// The name with its last dot-extension removed ("March.statement.pdf" gives
// "March.statement"; a name without one is returned whole).
std::string removingPathExtension(std::string_view name);

// The file of some tables of one document. Throws EncodingError (JSON only)
// when a number is not finite, and ZipLimitError (workbooks only) for a
// workbook past the archive format's 4 GiB.
Bytes exportData(const Document& document, const std::vector<ExtractedTable>& tables,
                 ExportFormat format);
// The one file of several documents, each with all its tables.
Bytes exportDocumentsData(const std::vector<Document>& documents, ExportFormat format);

// The suggested name for tables of a document (after a display name has been
// applied): a table exported alone from a document of several is marked with
// its position, as "name T2". Suggested names fit the file system's limit on a
// name: a longer one has its front cut and marked (FileNames::fittedName).
std::string suggestedFileName(const Document& document, const std::vector<ExtractedTable>& tables,
                              ExportFormat format);
std::string suggestedDocumentsFileName(ExportFormat format);
// "statement.pdf" gives "statement transactions.csv".
std::string suggestedTransactionsFileName(std::string_view name, TransactionExportFormat format);

// What the copy command puts on the clipboard: the table's tab-separated
// text, offered under each of the types.
struct ClipboardCopy {
    std::string text;
    std::vector<std::string> types; // MIME types

    friend bool operator==(const ClipboardCopy&, const ClipboardCopy&) = default;
};

ClipboardCopy tableCopy(const ExtractedTable& table);

// A statement's transactions table (header row first) as a workbook of one
// sheet named "Transactions".
Bytes transactionsWorkbook(const ExtractedTable& transactions);

// The one-document flow. A non-empty name replaces the document's source
// name. Errors from building or writing the file are thrown for the caller
// to show; cancelling does nothing.
void exportTables(const Document& document, const std::vector<ExtractedTable>& tables,
                  ExportFormat format, const std::optional<std::string>& name,
                  const ChooseDestination& chooseDestination);
// The several-documents flow. When as many names as documents are given, each
// non-empty name replaces its document's source name.
void exportDocuments(std::vector<Document> documents,
                     const std::optional<std::vector<std::string>>& names, ExportFormat format,
                     const ChooseDestination& chooseDestination);

// Replaces the file with the bytes in one step: a sibling temporary file is
// written, flushed and renamed over it. Throws ExportWriteError.
void writeAtomically(const std::filesystem::path& path, const Bytes& bytes);

} // namespace ExportFlows

} // namespace vx
