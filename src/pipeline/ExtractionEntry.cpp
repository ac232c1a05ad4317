/*
 * Chooses how a file is read and opens it. extractDocument is the way in: it hands the file to the
 * scored candidate run or to extractSingleReading, which goes by the file extension to the image
 * or the PDF reading. A PDF already opened on the pipeline is used as it is; otherwise openPDF
 * opens it and turns a failure into a PipelineError.
 */
#include "pipeline/ExtractionEntry.h"

#include <memory>

#include "pipeline/ImageDocuments.h"
#include "pipeline/PDFPageReading.h"
#include "pipeline/PageImages.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScoredCandidates.h"

namespace vx::ExtractionEntry {

std::optional<bool> scoredCandidatesForcedBy(const std::optional<std::string>& candidatesVariable) {
    // An absent value equals neither string and so forces nothing; the match is exact, so "true"
    // or "1 " force nothing either.
    if (candidatesVariable == "1")
        return true;
    if (candidatesVariable == "0")
        return false;
    return std::nullopt;
}

bool usesScoredCandidates(const PipelineOptions& options) {
    // Tested first, so a grid preference outranks even a forced true.
    if (options.gridPreference)
        return false;
    return options.scoredCandidatesForced.value_or(options.scoredCandidates);
}

bool readsAsPDF(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // A file named just ".pdf" also ends here, because the standard library treats a leading dot
    // as part of the stem.
    if (extension.empty())
        return false;
    // Only ASCII capitals are lowered, whatever the locale: ".PdF" becomes ".pdf", and other bytes
    // stay as they are.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".pdf";
}

pdf::PdfDocument openPDF(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    pdf::PdfDocument document = pdf::PdfDocument::openFile(path);
    switch (document.status()) {
    case pdf::OpenStatus::unreadable:
        throw PipelineError(PipelineError::Case::unreadable, name);
    case pdf::OpenStatus::locked:
        throw PipelineError(PipelineError::Case::locked, name);
    case pdf::OpenStatus::open:
        break;
    }
    // Reached only for a document that opened, so callers can count on at least one page.
    if (document.pageCount() < 1)
        throw PipelineError(PipelineError::Case::unreadable, name);
    return document;
}

} // namespace vx::ExtractionEntry

namespace vx {

ExtractionResult extractDocument(const ExtractionPipeline& pipeline,
                                 const std::filesystem::path& path, std::stop_token stop) {
    if (ExtractionEntry::usesScoredCandidates(pipeline.options))
        return runScoredCandidates(path, pipeline, std::move(stop));
    return extractSingleReading(pipeline, path, std::move(stop));
}

ExtractionResult extractSingleReading(const ExtractionPipeline& pipeline,
                                      const std::filesystem::path& path, std::stop_token stop) {
    const std::string name = path.filename().string();
    // The extension decides even when the pipeline carries an opened document, which is then left
    // unused.
    if (!ExtractionEntry::readsAsPDF(path)) {
        const ImageSource images = PageImages::openImagePages(path, pipeline.options.maxRenderSide);
        return extractImage(pipeline, images, name, std::move(stop));
    }
    // Shared, because work this reading hands to other readings may outlive it.
    auto document = pipeline.openedDocument
                        ? pipeline.openedDocument
                        : std::make_shared<const pdf::PdfDocument>(ExtractionEntry::openPDF(path));
    return extractPDF(pipeline, std::move(document), name, std::move(stop));
}

} // namespace vx
