#include "vx-extract/PipelineSeams.h"

namespace vx::extractdriver {

DriverSeams pipelineSeams() {
    DriverSeams seams;
    // FIXME: bind the extraction entry and the statement analysis once they are in.
    seams.extract = [](const std::filesystem::path& file) -> ExtractionResult {
        throw Error(file.filename().string() + ": the extraction pipeline is not built yet");
    };
    seams.transactions = [](const Document&, TransactionExportFormat) -> TransactionsOutput {
        throw Error("the statement analysis is not built yet");
    };
    return seams;
}

} // namespace vx::extractdriver
