/*
 * Refuses Word export with an error that carries the format's name.
 */
#include "export/DOCXExporter.h"

namespace vx {

// The base class is initialised before the members, so the message is built before format is moved
// away.
ExportError::ExportError(Case errorCase, std::string format)
    : Error("Export as " + format + " is not available.")
    , case_(errorCase)
    , format_(std::move(format)) {}

namespace DOCXExporter {

Bytes docxData(const std::vector<ExtractedTable>& /*tables*/) {
    throw ExportError(ExportError::Case::notImplemented, "docx");
}

} // namespace DOCXExporter

} // namespace vx
