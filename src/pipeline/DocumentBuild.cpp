#include "pipeline/DocumentBuild.h"

#include "platform/base/Date.h"
#include "platform/base/Uuid.h"

namespace vx::DocumentBuild {

std::vector<ExtractedTable> allTablesOfPages(const std::vector<Page>&) {
    return {};
}
std::vector<std::vector<RulingLine>>
rulingsForPages(int, const std::map<int, std::vector<RulingLine>>&) {
    return {};
}
std::vector<std::optional<double>> aspectRatiosForPages(int, const std::map<int, double>&,
                                                        const TableSkews&) {
    return {};
}
std::vector<ExtractedTable> tablesStartingOnPage(const std::vector<ExtractedTable>&, int) {
    return {};
}

ExtractionResult buildDocument(Inputs inputs, const PipelineOptions&, const TemplateRegistry*,
                               std::stop_token) {
    ExtractionResult result;
    result.document.id = Uuid::random();
    result.document.sourceName = std::move(inputs.sourceName);
    result.document.pages = std::move(inputs.pages);
    result.document.documentType = inputs.documentType;
    result.pages = std::move(inputs.reports);
    result.pendingQuestions = std::move(inputs.pendingQuestions);
    return result;
}

} // namespace vx::DocumentBuild
