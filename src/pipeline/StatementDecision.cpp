#include "pipeline/StatementDecision.h"

namespace vx::StatementDecision {

bool hasStatementRoleTable(const std::vector<Page>&) {
    return false;
}
bool hasStatementRoleTableWithBody(const std::vector<Page>&) {
    return false;
}

void decideStatement(std::vector<Page>&, AssemblyQuestions::DocumentKind&, const PipelineOptions&) {
}

} // namespace vx::StatementDecision
