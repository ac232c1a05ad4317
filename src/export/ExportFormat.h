#pragma once

// The formats the export menus offer, with their titles, file extensions and
// content types.

#include <array>
#include <string_view>

#include "core/Json.h"

namespace vx {

// Tables and documents, in menu order.
enum class ExportFormat { xlsx, csv, markdown, json, txt };

template <> struct EnumTraits<ExportFormat> {
    static constexpr std::array<EnumEntry<ExportFormat>, 5> entries{{
        {ExportFormat::xlsx, "xlsx"},
        {ExportFormat::csv, "csv"},
        {ExportFormat::markdown, "markdown"},
        {ExportFormat::json, "json"},
        {ExportFormat::txt, "txt"},
    }};
};

// A statement's transactions, in menu order.
enum class TransactionExportFormat { csv, xlsx, json };

template <> struct EnumTraits<TransactionExportFormat> {
    static constexpr std::array<EnumEntry<TransactionExportFormat>, 3> entries{{
        {TransactionExportFormat::csv, "csv"},
        {TransactionExportFormat::xlsx, "xlsx"},
        {TransactionExportFormat::json, "json"},
    }};
};

std::string_view title(ExportFormat format);
std::string_view fileExtension(ExportFormat format);
// The MIME type a save dialog filters by.
std::string_view contentType(ExportFormat format);

std::string_view title(TransactionExportFormat format);
std::string_view fileExtension(TransactionExportFormat format); // the raw value
std::string_view contentType(TransactionExportFormat format);

} // namespace vx
