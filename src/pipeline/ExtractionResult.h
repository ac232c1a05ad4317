#pragma once

// What one reading of a document hands back: the document with its pages and
// tables, one report per page read, and the questions left for the user.

#include <vector>

#include "core/Document.h"
#include "core/PageReport.h"
#include "decisions/DecisionQuestion.h"

namespace vx {

struct ExtractionResult {
    Document document;
    std::vector<PageReport> pages;
    std::vector<DecisionQuestion> pendingQuestions;
};

} // namespace vx
