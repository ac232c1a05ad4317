#pragma once

// The four questions table assembly may put to the reading's decision cascade
// (header rows, a weak column's role, a page-break continuation, the document's
// kind): the context text each carries, how a decided answer is applied, and
// which unanswered ones are kept for the user. Also the document-kind stage.

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "decisions/DecisionCascade.h"
#include "grid/HeaderDetector.h"
#include "statement/CrossPageContinuation.h"

namespace vx {

struct ExtractionPipeline;

namespace AssemblyQuestions {

// What the questions of one reading leave behind, carried through assembly.
struct State {
    // Unanswered "header_row" and "table_continuation" questions, in the order asked.
    std::vector<DecisionQuestion> pendingQuestions;
    // "column_role" questions asked so far, whatever their outcome; never reset.
    int columnRoleQuestionCount = 0;

    friend bool operator==(const State&, const State&) = default;
};

// The document-kind stage's result. The kind is absent while undecided; it is
// uncertain unless the rule decider settled it.
struct DocumentKind {
    std::optional<DocumentType> documentType;
    bool docKindUncertain = true;

    friend bool operator==(const DocumentKind&, const DocumentKind&) = default;
};

// --- Context texts ---

// Up to three numbered rows of the table, then the detector's own count.
std::string headerRowContext(const ExtractedTable& table, int detectedHeaderRows);
// The column's header text ("(none)" when empty) and its first five non-empty body values.
std::string columnRoleContext(const ExtractedTable& table, int column, int headerRowCount);
// Column counts and the facing rows of the two tables around a page break.
std::string tableContinuationContext(const ExtractedTable& previous, const ExtractedTable& next);
// The first page's first 80 fragment texts, joined with spaces; empty without them.
std::string documentKindText(const std::vector<Page>& pages);

// --- Questions asked and applied ---

// Asks "header_row" about `table` (already without the detector's dropped
// leading rows) and applies the outcome to `detection`: a decided answer sets
// the count, confidence, guesses and the "cascade" signal; an unanswered one
// marks the table for review and keeps the question in `state`.
void askHeaderRows(const ExtractionPipeline& pipeline, ExtractedTable& table,
                   HeaderDetector::Result& detection, State& state, std::stop_token stop = {});

// Asks "column_role" about one column and replaces its guess when the answer
// names a column role. Counts the question in `state` whatever the outcome.
void askColumnRole(const ExtractionPipeline& pipeline, const ExtractedTable& table, int column,
                   int headerRowCount, std::vector<ColumnRoleGuess>& guesses, State& state,
                   std::stop_token stop = {});

// Asks "table_continuation" for a page break the rules left undecided: a
// continuation or a new table when decided, still undecided (and the question
// kept in `state`) when nobody answered.
ContinuationVerdict askTableContinuation(const ExtractionPipeline& pipeline,
                                         const ExtractedTable& previous, const ExtractedTable& next,
                                         State& state, std::stop_token stop = {});

// The document-kind stage: asks "doc_type" from the first page's text and,
// with a trace callback, hands out the "docType" record.
DocumentKind decideDocumentKind(const ExtractionPipeline& pipeline, const std::vector<Page>& pages,
                                std::stop_token stop = {});

} // namespace AssemblyQuestions

} // namespace vx
