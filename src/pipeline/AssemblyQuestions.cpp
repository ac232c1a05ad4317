/*
 * Turns parts of a table or page into short plain texts, puts each to the decision cascade as one
 * question, and writes the answer back. Each ask function builds its context first, runs the
 * cascade once through the shared helper, then branches on whether an answer came. Header and
 * continuation questions left unanswered go into the caller's State for later; an unanswered
 * column role leaves the existing guess, and an unanswered document kind stays absent. Option ids
 * are matched as text, so they must agree with the ids the standard questions offer.
 */
#include "pipeline/AssemblyQuestions.h"

#include <algorithm>
#include <array>
#include <utility>

#include "decisions/StandardQuestions.h"
#include "pipeline/AssemblyTrace.h"
#include "pipeline/ExtractionPipeline.h"
#include "platform/text/Text.h"

namespace vx::AssemblyQuestions {

namespace {

// What the questions to the decision cascade show: the first lines of a
// table, values of a column, and the first fragments of a page.
constexpr int headerRowLinesShown = 3;
constexpr int columnValuesShown = 5;
constexpr std::size_t documentKindFragments = 80;

// Cells without text become empty strings, so the joined line still shows each value in its
// column's place. The row must exist, since the index isn't checked.
std::vector<std::string> rowTexts(const ExtractedTable& table, int row) {
    std::vector<std::string> texts;
    for (const auto& cell : table.rows[static_cast<std::size_t>(row)])
        texts.push_back(cell.text.value_or(std::string()));
    return texts;
}

// "" for a cell without text or a row too short to reach the column.
std::string cellText(const ExtractedTable& table, int row, int column) {
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    if (column < 0 || column >= static_cast<int>(cells.size()))
        return {};
    return cells[static_cast<std::size_t>(column)].text.value_or(std::string());
}

CascadeOutcome ask(const ExtractionPipeline& pipeline, const DecisionQuestion& question,
                   std::stop_token stop) {
    return runCascade(pipeline.cascade, question, std::move(stop));
}

} // namespace

// Rows are numbered from 1 so that "row2" in the text lines up with the option id "row2" read back
// in askHeaderRows. A table of two rows shows two lines and then the guess.
std::string headerRowContext(const ExtractedTable& table, int detectedHeaderRows) {
    std::vector<std::string> lines;
    const int shown = std::min(table.rowCount(), headerRowLinesShown);
    for (int row = 0; row < shown; ++row)
        lines.push_back("row" + std::to_string(row + 1) + ": " +
                        text::joined(rowTexts(table, row), " | "));
    return text::joined(lines, "\n") + "\nheuristic guess: " + std::to_string(detectedHeaderRows) +
           " header row(s)";
}

std::string columnRoleContext(const ExtractedTable& table, int column, int headerRowCount) {
    // Clamping keeps the header loop inside the table and makes the body start at a valid row: a
    // count of 5 on a 3-row table gives 3 header rows and no values.
    const int headerRows = std::clamp(headerRowCount, 0, table.rowCount());
    std::vector<std::string> header;
    for (int row = 0; row < headerRows; ++row)
        header.push_back(cellText(table, row, column));
    auto headerText = text::joined(header, " ");
    if (headerText.empty())
        headerText = "(none)";
    std::vector<std::string> values;
    // Empty cells don't count towards the limit, so a sparse column is searched further down until
    // five values are found or the rows end.
    for (int row = headerRows; row < table.rowCount() && values.size() < columnValuesShown; ++row) {
        auto text = cellText(table, row, column);
        if (!text.empty())
            values.push_back(std::move(text));
    }
    return "header: " + headerText + "\nvalues: " + text::joined(values, " ; ");
}

std::string tableContinuationContext(const ExtractedTable& previous, const ExtractedTable& next) {
    // The emptiness test must come first: without rows, the last row's index would be -1. An empty
    // table contributes an empty row text instead.
    const auto lastRow = previous.rows.empty()
                             ? std::string()
                             : text::joined(rowTexts(previous, previous.rowCount() - 1), " | ");
    const auto firstRow =
        next.rows.empty() ? std::string() : text::joined(rowTexts(next, 0), " | ");
    return "previous: " + std::to_string(previous.columnCount()) + " cols, last row: " + lastRow +
           "\nnext: " + std::to_string(next.columnCount()) + " cols, first row: " + firstRow;
}

std::string documentKindText(const std::vector<Page>& pages) {
    if (pages.empty())
        return {};
    const auto& fragments = pages.front().fragments;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < std::min(fragments.size(), documentKindFragments); ++i)
        texts.push_back(fragments[i].text);
    return text::joined(texts, " ");
}

void askHeaderRows(const ExtractionPipeline& pipeline, ExtractedTable& table,
                   HeaderDetector::Result& detection, State& state, std::stop_token stop) {
    // Built before the cascade runs because the detector's count goes into the text and is
    // overwritten below, and because the same question is kept if nobody answers.
    const auto question =
        StandardQuestions::headerRowQuestion(headerRowContext(table, detection.headerRowCount));
    const auto outcome = ask(pipeline, question, std::move(stop));
    const auto answer = outcome.answer();
    if (!answer) {
        table.needsReview = true;
        state.pendingQuestions.push_back(question);
        return;
    }
    static constexpr std::array<std::pair<std::string_view, int>, 3> rowsByOption{{
        {"row1", 1},
        {"row2", 2},
        {"row3", 3},
    }};
    const auto best = answer->best();
    // An answer that names none of the three options, or has no best option, counts as a decision
    // for zero header rows.
    int answered = 0;
    for (const auto& [option, rows] : rowsByOption)
        if (best && best->optionID == option)
            answered = rows;
    // An answer may name more rows than the table has: "row3" on a 2-row table becomes 2.
    const int count = std::min(answered, table.rowCount());
    // The comparison needs the detector's count, so it comes before the assignment below. With an
    // unchanged count the detector's own role guesses stay; otherwise they are derived again, as
    // different rows now supply the header text.
    if (count != detection.headerRowCount)
        detection.roles = HeaderDetector::rolesFromHeaderText(table, count);
    detection.headerRowCount = count;
    // The cascade can raise the confidence but not lower it: 0.7 from the detector and 0.6 from
    // the answer leaves 0.7.
    detection.confidence = std::max(best ? best->probability : 0.0, detection.confidence);
    detection.signals.emplace_back("cascade");
}

void askColumnRole(const ExtractionPipeline& pipeline, const ExtractedTable& table, int column,
                   int headerRowCount, std::vector<ColumnRoleGuess>& guesses, State& state,
                   std::stop_token stop) {
    ++state.columnRoleQuestionCount;
    const auto outcome =
        ask(pipeline,
            StandardQuestions::columnRoleQuestion(columnRoleContext(table, column, headerRowCount)),
            std::move(stop));
    const auto answer = outcome.answer();
    const auto best = answer ? answer->best() : std::nullopt;
    // The column is checked against the guesses after asking, so an index outside them still
    // counts as a question but changes nothing.
    if (!best || column < 0 || column >= static_cast<int>(guesses.size()))
        return;
    // An id that is no column role leaves the old guess in place. A replaced guess carries the
    // name of the decider that answered as its source.
    if (const auto role = fromRaw<ColumnRole>(best->optionID))
        guesses[static_cast<std::size_t>(column)] = {*role, best->probability,
                                                     std::string(toRaw(answer->decidedBy))};
}

ContinuationVerdict askTableContinuation(const ExtractionPipeline& pipeline,
                                         const ExtractedTable& previous, const ExtractedTable& next,
                                         State& state, std::stop_token stop) {
    const auto question =
        StandardQuestions::tableContinuationQuestion(tableContinuationContext(previous, next));
    const auto answer = ask(pipeline, question, std::move(stop)).answer();
    if (!answer) {
        state.pendingQuestions.push_back(question);
        return ContinuationVerdict::undecided();
    }
    // Any decided answer other than "continuation" starts a new table. A continuation also passes
    // on whether the next table has at least one header row.
    if (answer->bestOptionID() == "continuation")
        return ContinuationVerdict::continuation(next.headerRowCount >= 1);
    return ContinuationVerdict::newTable();
}

DocumentKind decideDocumentKind(const ExtractionPipeline& pipeline, const std::vector<Page>& pages,
                                std::stop_token stop) {
    DocumentKind kind;
    const auto text = documentKindText(pages);
    // Without text on the first page no question is asked, and the kind stays absent and
    // uncertain.
    if (!text.empty()) {
        if (const auto answer =
                ask(pipeline, StandardQuestions::docTypeQuestion(text), std::move(stop)).answer()) {
            // A decided answer always yields a kind: an id that can't be read, or no best option,
            // falls back to other. Absence is thus left to mean undecided.
            const auto best = answer->bestOptionID();
            kind.documentType = best ? fromRaw<DocumentType>(*best).value_or(DocumentType::other)
                                     : DocumentType::other;
            kind.docKindUncertain = answer->decidedBy != DeciderKind::rules;
        }
    }
    // Runs for undecided kinds too, so a trace shows the stage even when no question was asked.
    if (isTracing(pipeline.options))
        traceDocumentStage(pipeline.options, "docType", pages,
                           {{"docType", kind.documentType ? std::string(toRaw(*kind.documentType))
                                                          : std::string("undecided")}});
    return kind;
}

} // namespace vx::AssemblyQuestions
