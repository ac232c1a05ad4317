#include "pipeline/AssemblyQuestions.h"

#include "pipeline/ExtractionPipeline.h"

namespace vx::AssemblyQuestions {

std::string headerRowContext(const ExtractedTable&, int) {
    return {};
}
std::string columnRoleContext(const ExtractedTable&, int, int) {
    return {};
}
std::string tableContinuationContext(const ExtractedTable&, const ExtractedTable&) {
    return {};
}
std::string documentKindText(const std::vector<Page>&) {
    return {};
}

void askHeaderRows(const ExtractionPipeline&, ExtractedTable&, HeaderDetector::Result&, State&,
                   std::stop_token) {}

void askColumnRole(const ExtractionPipeline&, const ExtractedTable&, int, int,
                   std::vector<ColumnRoleGuess>&, State&, std::stop_token) {}

ContinuationVerdict askTableContinuation(const ExtractionPipeline&, const ExtractedTable&,
                                         const ExtractedTable&, State&, std::stop_token) {
    return ContinuationVerdict::undecided();
}

DocumentKind decideDocumentKind(const ExtractionPipeline&, const std::vector<Page>&,
                                std::stop_token) {
    return {};
}

} // namespace vx::AssemblyQuestions
