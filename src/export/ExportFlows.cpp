/*
 * Turns tables or whole documents into file bytes and saves them where the user chooses. The two
 * export flows apply display names first, since these affect both the suggested file name and the
 * content, then ask for a destination, then build the bytes, and write last. The format switches
 * hand the work to the exporter of each format, while CSV and plain text are joined from per-table
 * texts here. Saving goes through writeAtomically, which turns file errors into a message for the
 * user.
 */
#include "export/ExportFlows.h"

#include <cstring>
#include <iterator>

#include "export/CSVExporter.h"
#include "export/JSONExporter.h"
#include "export/MarkdownExporter.h"
#include "export/TextExporter.h"
#include "export/XLSXExporter.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/FileNames.h"

namespace vx::ExportFlows {

namespace {

constexpr std::string_view csvLineEnding = "\r\n";
constexpr std::string_view tsvLineEnding = "\n";
constexpr std::string_view severalDocumentsName = "Vellumark export";

// Texts of the tables, the empty ones dropped, joined by the separator.
template <typename TextOf>
std::string joinedTexts(const std::vector<ExtractedTable>& tables, std::string_view separator,
                        TextOf textOf) {
    std::string joined;
    bool first = true;
    for (const auto& table : tables) {
        const std::string text = textOf(table);
        if (text.empty())
            continue;
        // The separator goes only between texts that were kept, so an empty table at the start,
        // middle or end leaves no stray separator.
        if (!first)
            joined += separator;
        joined += text;
        first = false;
    }
    return joined;
}

// Each table's text already ends with a line ending, so the one added as separator shows up as a
// blank line between tables: rows "a,b" and "c" from two tables give "a,b\r\n\r\nc\r\n".
std::string csvOf(const std::vector<ExtractedTable>& tables) {
    const CSVExporter exporter{",", std::string(csvLineEnding)};
    return joinedTexts(tables, csvLineEnding,
                       [&](const ExtractedTable& table) { return exporter.csvText(table); });
}

std::string tsvOf(const std::vector<ExtractedTable>& tables) {
    return joinedTexts(tables, tsvLineEnding, TextExporter::tsvText);
}

std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Takes the error number as an argument instead of reading errno, which later calls may have
// changed. Only the last path component is shown.
std::string savingError(const std::filesystem::path& path, int error) {
    return "The file \u201C" + path.filename().string() +
           "\u201D could not be saved: " + std::strerror(error) + ".";
}

} // namespace

// A dot counts only when it comes after the first character of the last path component. In
// "a.b/readme" the dot is at 1 and the component starts at 4, so the name stays whole; in
// "dir/.env" both are 4, with the same result.
std::string removingPathExtension(std::string_view name) {
    const auto slash = name.rfind('/');
    const std::size_t lastComponent = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot == std::string_view::npos || dot <= lastComponent)
        return std::string(name);
    return std::string(name.substr(0, dot));
}

Bytes exportData(const Document& document, const std::vector<ExtractedTable>& tables,
                 ExportFormat format) {
    switch (format) {
    case ExportFormat::xlsx:
        return XLSXExporter{true}.xlsxData(tables);
    case ExportFormat::csv:
        return bytesOf(csvOf(tables));
    case ExportFormat::markdown:
        // Every table of the document goes under its page headings.
        if (tables.size() == allTables(document).size())
            return bytesOf(MarkdownExporter::markdownText(document));
        // A selection, say 2 of 3 tables, is written as a plain list with the source name instead
        // of the whole document.
        return bytesOf(MarkdownExporter::markdownText(tables, document.sourceName));
    case ExportFormat::json:
        return JSONExporter::jsonData(tables, document.sourceName, document.metadata);
    case ExportFormat::txt:
        return bytesOf(tsvOf(tables));
    }
    // Reached only by a value that has no case above.
    return {};
}

Bytes exportDocumentsData(const std::vector<Document>& documents, ExportFormat format) {
    switch (format) {
    // Names and tables are parallel lists, so both must be pushed in the same step. Numbering
    // restarts for each document: "May.pdf" with two tables gives "May T1" and "May T2", and a
    // single table still gets "T1".
    case ExportFormat::xlsx: {
        std::vector<ExtractedTable> tables;
        std::vector<std::string> names;
        for (const auto& document : documents) {
            const std::string stem = removingPathExtension(document.sourceName);
            auto documentTables = allTables(document);
            for (std::size_t k = 0; k < documentTables.size(); ++k) {
                names.push_back(stem + " T" + std::to_string(k + 1));
                tables.push_back(std::move(documentTables[k]));
            }
        }
        return XLSXExporter{true}.xlsxData(tables, names);
    }
    case ExportFormat::csv: {
        std::vector<ExtractedTable> tables;
        for (const auto& document : documents) {
            auto documentTables = allTables(document);
            // The tables are moved out of the local list, so the documents stay unchanged. The
            // documents' tables then follow one another with nothing to mark where a document
            // begins.
            std::move(documentTables.begin(), documentTables.end(), std::back_inserter(tables));
        }
        return bytesOf(csvOf(tables));
    }
    case ExportFormat::markdown:
        return bytesOf(MarkdownExporter::markdownText(documents));
    // One envelope per document, also for a document without tables; no documents give an empty
    // array.
    case ExportFormat::json: {
        Json envelopes = Json::array();
        for (const auto& document : documents)
            envelopes.push_back(JSONExporter::jsonEnvelope(allTables(document), document.sourceName,
                                                           document.metadata));
        return JSONExporter::encoded(envelopes);
    }
    case ExportFormat::txt: {
        // Documents without tables still take their place between separators.
        std::string joined;
        // With three documents of which the middle one has no tables, the first and last texts end
        // up four newlines apart.
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (i > 0)
                joined += "\n\n";
            joined += textOf(exportData(documents[i], allTables(documents[i]), format));
        }
        return bytesOf(joined);
    }
    }
    return {};
}

// The position is found by table id, counting from 1: the second of three tables gets " T2" before
// the extension. A document with one table, a selection of several, or an id that is not found
// gets no mark. The ending is passed on separately, so shortening a long name does not cost it the
// mark or the extension.
std::string suggestedFileName(const Document& document, const std::vector<ExtractedTable>& tables,
                              ExportFormat format) {
    std::string ending;
    if (tables.size() == 1) {
        const auto documentTables = allTables(document);
        if (documentTables.size() >= 2) {
            for (std::size_t n = 0; n < documentTables.size(); ++n) {
                if (documentTables[n].id == tables.front().id) {
                    ending = " T" + std::to_string(n + 1);
                    break;
                }
            }
        }
    }
    ending += "." + std::string(fileExtension(format));
    return FileNames::fittedName(removingPathExtension(document.sourceName), ending);
}

// The name is short and fixed, so it needs no fitting to the file system's limit.
std::string suggestedDocumentsFileName(ExportFormat format) {
    std::string name(severalDocumentsName);
    name += '.';
    name += fileExtension(format);
    return name;
}

std::string suggestedTransactionsFileName(std::string_view name, TransactionExportFormat format) {
    return FileNames::fittedName(removingPathExtension(name),
                                 " transactions." + std::string(fileExtension(format)));
}

ClipboardCopy tableCopy(const ExtractedTable& table) {
    return {TextExporter::tsvText(table),
            {"text/plain;charset=utf-8", "text/tab-separated-values"}};
}

Bytes transactionsWorkbook(const ExtractedTable& transactions) {
    return XLSXExporter{true}.xlsxData({transactions}, std::vector<std::string>{"Transactions"});
}

// Works on a copy of the document, so the display name reaches the suggestion and the file's
// content without changing the caller's document.
void exportTables(const Document& document, const std::vector<ExtractedTable>& tables,
                  ExportFormat format, const std::optional<std::string>& name,
                  const ChooseDestination& chooseDestination) {
    Document named = document;
    if (name && !name->empty())
        named.sourceName = *name;
    const SaveRequest request{suggestedFileName(named, tables, format),
                              std::string(contentType(format)), true};
    const auto destination = chooseDestination(request);
    if (!destination)
        return;
    // The bytes are complete before the write starts, so an error while building them leaves an
    // existing file at the destination as it was.
    writeAtomically(*destination, exportData(named, tables, format));
}

void exportDocuments(std::vector<Document> documents,
                     const std::optional<std::vector<std::string>>& names, ExportFormat format,
                     const ChooseDestination& chooseDestination) {
    // With a different number of names, none is applied, as they could not be paired with
    // documents by position. The documents were taken by value, so renaming stays local.
    if (names && names->size() == documents.size()) {
        for (std::size_t i = 0; i < documents.size(); ++i) {
            if (!(*names)[i].empty())
                documents[i].sourceName = (*names)[i];
        }
    }
    // This dialog keeps the desktop's default for creating folders.
    const SaveRequest request{suggestedDocumentsFileName(format), std::string(contentType(format)),
                              false};
    const auto destination = chooseDestination(request);
    if (!destination)
        return;
    writeAtomically(*destination, exportDocumentsData(documents, format));
}

// The size is passed explicitly because a workbook may contain zero bytes, which would cut a C
// string short. Only FileError is translated; other exceptions reach the caller as they are.
void writeAtomically(const std::filesystem::path& path, const Bytes& bytes) {
    try {
        writeFileAtomically(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const FileError& error) {
        throw ExportWriteError(savingError(path, error.systemError()));
    }
}

} // namespace vx::ExportFlows
