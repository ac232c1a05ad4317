/*
 * Answers title, extension and content type questions for both export format enums from two
 * constant tables. Each public function passes its table to infoOf, which finds the row by enum
 * value, and returns one field of it. The views point at string literals, so they stay valid for
 * the whole run.
 */
#include "export/ExportFormat.h"

namespace vx {

namespace {

constexpr std::string_view workbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::string_view csvType = "text/csv";
constexpr std::string_view jsonType = "application/json";

// Templated on the enum so that both format lists share one row layout and one lookup.
template <typename Format> struct FormatInfo {
    Format format;
    std::string_view title;
    std::string_view extension;
    std::string_view contentType;
};

// A new enum value needs a row here, because infoOf answers with the first row for a value it
// can't find.
constexpr FormatInfo<ExportFormat> exportFormats[] = {
    {ExportFormat::xlsx, "Excel (.xlsx)", "xlsx", workbookType},
    {ExportFormat::csv, "CSV", "csv", csvType},
    {ExportFormat::markdown, "Markdown", "md", "text/markdown"},
    {ExportFormat::json, "JSON (vellumark.v1)", "json", jsonType},
    {ExportFormat::txt, "Text (TSV)", "txt", "text/tab-separated-values"},
};

constexpr FormatInfo<TransactionExportFormat> transactionFormats[] = {
    {TransactionExportFormat::csv, "CSV", "csv", csvType},
    {TransactionExportFormat::xlsx, "Excel (.xlsx)", "xlsx", workbookType},
    {TransactionExportFormat::json, "JSON", "json", jsonType},
};

template <typename Format, std::size_t N>
const FormatInfo<Format>& infoOf(const FormatInfo<Format> (&table)[N], Format format) {
    // Rows are matched by value, not by position, so their order need not follow the enum.
    for (const auto& info : table) {
        if (info.format == format)
            return info;
    }
    return table[0]; // unreachable: every case has a row
}

} // namespace

std::string_view title(ExportFormat format) {
    return infoOf(exportFormats, format).title;
}
std::string_view fileExtension(ExportFormat format) {
    return infoOf(exportFormats, format).extension;
}
std::string_view contentType(ExportFormat format) {
    return infoOf(exportFormats, format).contentType;
}

std::string_view title(TransactionExportFormat format) {
    return infoOf(transactionFormats, format).title;
}
std::string_view fileExtension(TransactionExportFormat format) {
    return infoOf(transactionFormats, format).extension;
}
std::string_view contentType(TransactionExportFormat format) {
    return infoOf(transactionFormats, format).contentType;
}

} // namespace vx
