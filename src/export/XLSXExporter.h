#pragma once

// Writes extracted tables as an Office Open XML workbook: one worksheet per
// table, bold and frozen header rows, column widths from the longest text,
// and (with typeNumbers) amounts as real numbers with a matching format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Table.h"
#include "export/Bytes.h"

namespace vx {

struct XLSXExporter {
    // Write cells that safely read as numbers as numeric cells.
    bool typeNumbers = false;

    // The workbook bytes. Sheet i takes names[i] when given, else "Table i+1";
    // names are cleaned and made distinct. An empty list of tables still gives
    // one empty sheet. Any list of tables gives a workbook; only a workbook
    // beyond the archive format's 4 GiB limit throws ZipLimitError.
    Bytes xlsxData(const std::vector<ExtractedTable>& tables,
                   const std::optional<std::vector<std::string>>& names = std::nullopt) const;

    // One worksheet part; a null table gives an empty sheet.
    std::string worksheetXML(const ExtractedTable* table) const;

    // Valid, distinct (ignoring case) worksheet names, same length and order.
    static std::vector<std::string> sheetNames(const std::vector<std::string>& rawNames);
    static std::string cleanSheetName(std::string_view rawName);
    // Drops white space, apostrophes and lone combining marks at both ends.
    static std::string trimSheetName(std::string_view name);
    // Escaped for XML character data and attribute values; characters XML
    // cannot hold are dropped.
    static std::string xmlEscaped(std::string_view text);
    // 0 -> A, 25 -> Z, 26 -> AA.
    static std::string columnLetter(int index);
};

} // namespace vx
