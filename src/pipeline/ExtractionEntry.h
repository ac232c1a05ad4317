#pragma once

// The choices the extraction entry makes before any page is read: scored
// candidate readings or one reading, the PDF or the image reading by file
// kind, and the opening of a PDF with its two user-facing failures.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "pipeline/PipelineOptions.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

// The entry for one document file, for import and re-extraction: scored
// candidate readings when usesScoredCandidates says so, else one reading.
// Throws PipelineError naming the file when it cannot be read, vx::Cancelled
// when `stop` is set while a reading runs, and what the readings throw.
ExtractionResult extractDocument(const ExtractionPipeline& pipeline,
                                 const std::filesystem::path& path, std::stop_token stop);

// One reading of the file with this pipeline's options: the PDF reading for a
// "pdf" extension, else the image reading of the file's frames.
ExtractionResult extractSingleReading(const ExtractionPipeline& pipeline,
                                      const std::filesystem::path& path, std::stop_token stop);

} // namespace vx

namespace vx::ExtractionEntry {

// What a VX_CANDIDATES value forces: scored candidate readings for "1", none
// for "0", nothing for any other value or none.
std::optional<bool> scoredCandidatesForcedBy(const std::optional<std::string>& candidatesVariable);
// Whether the document is read by scored candidate readings: never with a grid
// preference; else as scoredCandidatesForced says, else as scoredCandidates.
bool usesScoredCandidates(const PipelineOptions& options);

// Only a "pdf" extension, in any case, selects the PDF reading.
bool readsAsPDF(const std::filesystem::path& path);

// The PDF opened for one reading. Throws PipelineError naming the file:
// unreadable when it cannot be opened or has no pages, locked when a password
// protects it.
pdf::PdfDocument openPDF(const std::filesystem::path& path);

} // namespace vx::ExtractionEntry
