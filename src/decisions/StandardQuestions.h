#pragma once

// The fixed catalogue of questions the extraction may put to the decision cascade.
// Each has a fixed id, wording and options; only its context text comes from the
// caller, unchanged. Every question ends with the "none" option.

#include <string>
#include <vector>

#include "decisions/DecisionQuestion.h"

namespace vx::StandardQuestions {

// "doc_type": the document's kind; the ids are document-type names.
DecisionQuestion docTypeQuestion(std::string state);
// "table_continuation": whether the next page's first table continues this one.
DecisionQuestion tableContinuationQuestion(std::string state);
// "header_row": which of a table's first three rows is its header.
DecisionQuestion headerRowQuestion(std::string state);
// "column_role": what a column holds; the ids are column-role names.
DecisionQuestion columnRoleQuestion(std::string state);
// "text_layer_trust": whether a PDF's embedded text reads like the page.
DecisionQuestion textLayerTrustQuestion(std::string state);
// "field.total": which candidate amount is the grand total. Only the first eight
// candidates are offered; "none" is added unless one of those eight has that id.
DecisionQuestion grandTotalQuestion(const std::vector<DecisionOption>& candidates,
                                    std::string state);

} // namespace vx::StandardQuestions
