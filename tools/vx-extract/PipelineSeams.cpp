/*
 * Binds the driver's seams to the real pipeline and statement analysis. The lambdas capture
 * nothing and work from their arguments alone, so what two seams must agree on has to be computed
 * the same way in both.
 */
#include "vx-extract/PipelineSeams.h"

#include <memory>
#include <stop_token>
#include <utility>

#include "decisions/DefaultCascade.h"
#include "export/TransactionExports.h"
#include "grid/GridBuilder.h"
#include "ocr/PPOCRv6Reader.h"
#include "pipeline/DocumentReading.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/ExtractionPipeline.h"
#include "verification/StatementAnalysis.h"
#include "verification/TransactionExport.h"

namespace vx::extractdriver {

PipelineOptions driverOptions() {
    return documentReadingOptions(true);
}

DriverSeams pipelineSeams() {
    DriverSeams seams;
    seams.extract = [](const std::filesystem::path& file, const ExtractionControl& control) {
        // Each document gets a pipeline of its own, as an import does.
        PipelineOptions options = driverOptions();
        // Must be set before the options are moved into the pipeline below; after that move this
        // object is spent.
        options.progress = control.progress;
        const ExtractionPipeline pipeline =
            makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
        return extractDocument(pipeline, file, control.stop);
    };
    seams.transactions = [](const Document& document, TransactionExportFormat format) {
        // The leftOutRows seam makes this same call with both optional arguments empty, so
        // exported and left-out rows rest on the same analysis. Change the two together.
        const StatementAnalysis analysis =
            StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
        TransactionsOutput output;
        output.data = TransactionExport::transactionsData(analysis, format);
        output.verdict = std::string(toRaw(analysis.verdict()));
        output.reasons = analysis.verification.reasons;
        return output;
    };
    seams.leftOutRows = [](const Document& document) {
        return TransactionExport::exportedLeftOutRows(
            StatementRules::analyzeStatement(document, std::nullopt, std::nullopt));
    };
    // True only when the reader was requested and there is none; without a request, shared() is
    // not called.
    seams.lineReaderMissing = [] {
        return PPOCRv6Reader::sharedRequested() && PPOCRv6Reader::shared() == nullptr;
    };
    return seams;
}

} // namespace vx::extractdriver
