/*
 * Builds the questions as plain values: an id, the wording, the options, the context text moved in
 * from the caller, and last the text of the "none" answer. Nothing is kept between calls. The ids
 * are matched by exact text elsewhere, so changing one here also means changing the code that
 * looks it up.
 */
#include "decisions/StandardQuestions.h"

#include <algorithm>

namespace vx::StandardQuestions {

namespace {

// Shared by the questions whose "none" answer needs no wording of its own.
constexpr std::string_view noneOfThese = "none of these / cannot tell";
constexpr std::size_t maximumTotalCandidates = 8;

} // namespace

// The built-in rule in RuleDecider.cpp is registered under this id and returns the first five
// option ids. If either side is renamed alone, the rule falls silent without an error. Contract,
// form and letter have no keywords there, so that rule cannot pick them.
DecisionQuestion docTypeQuestion(std::string state) {
    return {"doc_type",
            "What kind of document is this?",
            {
                {"invoice", "an invoice or bill asking for payment"},
                {"receipt", "a receipt for a completed purchase"},
                {"bank_statement", "a bank or card account statement with transactions"},
                {"financial_statement", "balance sheet, P&L, annual report tables"},
                {"payslip", "salary or pay slip"},
                {"contract", "a contract or agreement"},
                {"form", "a form with fields to fill"},
                {"letter", "a letter or prose document"},
            },
            std::move(state),
            "other / cannot tell"};
}

DecisionQuestion tableContinuationQuestion(std::string state) {
    return {"table_continuation",
            "Is the table at the top of the next page a continuation of the previous page's "
            "table?",
            {
                {"continuation", "same table continues"},
                {"new_table", "a different table starts"},
                {"not_a_table", "the next page does not start with a table"},
            },
            std::move(state),
            noneOfThese};
}

// Row ids count from 1, so "row1" is index 0 of the table. The "none" text is a real finding here:
// the table has no header row.
DecisionQuestion headerRowQuestion(std::string state) {
    return {"header_row",
            "Which of the first rows is the column header?",
            {{"row1", "row 1"}, {"row2", "row 2"}, {"row3", "row 3"}},
            std::move(state),
            "no header row"};
}

// "other" is an ordinary option for a column with some different content; it is separate from the
// "none" answer, which also covers not being able to tell.
DecisionQuestion columnRoleQuestion(std::string state) {
    return {"column_role",
            "What does this table column contain?",
            {
                {"date", "dates"},
                {"description", "descriptions or payee names"},
                {"debit", "money paid out (debits)"},
                {"credit", "money paid in (credits)"},
                {"amount", "signed amounts or prices"},
                {"balance", "running balance"},
                {"reference", "reference or cheque numbers"},
                {"other", "something else"},
            },
            std::move(state),
            noneOfThese};
}

DecisionQuestion textLayerTrustQuestion(std::string state) {
    return {"text_layer_trust",
            "Does this embedded PDF text read like the real page content?",
            {
                {"trustworthy", "clean, readable words and numbers"},
                {"garbled", "broken characters, wrong encoding or junk OCR"},
            },
            std::move(state),
            noneOfThese};
}

DecisionQuestion grandTotalQuestion(const std::vector<DecisionOption>& candidates,
                                    std::string state) {
    // The smaller of the two counts keeps the range below inside the list: 11 candidates give 8, 3
    // give 3, and an empty list gives 0. The cast is there because iterator offsets are signed.
    const auto kept =
        static_cast<std::ptrdiff_t>(std::min(candidates.size(), maximumTotalCandidates));
    // Candidates past the limit are dropped by position alone, so the caller has to put the
    // likeliest ones first.
    std::vector<DecisionOption> offered(candidates.begin(), candidates.begin() + kept);
    return {"field.total", "Which candidate is the grand total amount?", std::move(offered),
            std::move(state), "none of these is the total"};
}

} // namespace vx::StandardQuestions
