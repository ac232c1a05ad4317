/*
 * Pins the catalogue of standard questions: ids, instructions, option texts and option order. Five
 * questions differ only in their wording and take nothing but a state, so one table and one
 * parameterized test cover them. The grand-total question builds its options from the caller's
 * candidates and is tested apart, because it cuts the list and adds a "none" option of its own.
 */
#include <gtest/gtest.h>

#include "decisions/DecisionTestSupport.h"
#include "decisions/StandardQuestions.h"

namespace vx {
namespace {

struct CatalogueCase {
    const char* name;
    // The factories in the table share this signature, so one test body can call them through a
    // plain function pointer.
    DecisionQuestion (*make)(std::string);
    std::string id;
    std::string instructions;
    // Compared as a vector, so the order counts as well as the texts, and "none" is listed with
    // the others.
    std::vector<DecisionOption> options;
};

// The texts are written out in full instead of being taken from the code under test, so any change
// of wording, however small, has to be made here too.
const CatalogueCase kCatalogue[] = {
    {"DocType",
     &StandardQuestions::docTypeQuestion,
     "doc_type",
     "What kind of document is this?",
     {{"invoice", "an invoice or bill asking for payment"},
      {"receipt", "a receipt for a completed purchase"},
      {"bank_statement", "a bank or card account statement with transactions"},
      {"financial_statement", "balance sheet, P&L, annual report tables"},
      {"payslip", "salary or pay slip"},
      {"contract", "a contract or agreement"},
      {"form", "a form with fields to fill"},
      {"letter", "a letter or prose document"},
      {"none", "other / cannot tell"}}},
    {"TableContinuation",
     &StandardQuestions::tableContinuationQuestion,
     "table_continuation",
     "Is the table at the top of the next page a continuation of the previous page's table?",
     {{"continuation", "same table continues"},
      {"new_table", "a different table starts"},
      {"not_a_table", "the next page does not start with a table"},
      {"none", "none of these / cannot tell"}}},
    {"HeaderRow",
     &StandardQuestions::headerRowQuestion,
     "header_row",
     "Which of the first rows is the column header?",
     {{"row1", "row 1"}, {"row2", "row 2"}, {"row3", "row 3"}, {"none", "no header row"}}},
    {"ColumnRole",
     &StandardQuestions::columnRoleQuestion,
     "column_role",
     "What does this table column contain?",
     {{"date", "dates"},
      {"description", "descriptions or payee names"},
      {"debit", "money paid out (debits)"},
      {"credit", "money paid in (credits)"},
      {"amount", "signed amounts or prices"},
      {"balance", "running balance"},
      {"reference", "reference or cheque numbers"},
      {"other", "something else"},
      {"none", "none of these / cannot tell"}}},
    {"TextLayerTrust",
     &StandardQuestions::textLayerTrustQuestion,
     "text_layer_trust",
     "Does this embedded PDF text read like the real page content?",
     {{"trustworthy", "clean, readable words and numbers"},
      {"garbled", "broken characters, wrong encoding or junk OCR"},
      {"none", "none of these / cannot tell"}}},
};

class StandardQuestionCatalogue : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(StandardQuestionCatalogue, HasItsFixedWordingAndCarriesTheStateWhole) {
    const auto& param = GetParam();
    // Long enough to reveal a factory that shortens the state. The padded state in the loop below
    // does the same for trimming or collapsing white space.
    const std::string longState(5000, 'x');
    for (const std::string& state : {std::string(), std::string(" a\n b "), longState}) {
        const DecisionQuestion question = param.make(state);
        EXPECT_EQ(question.id, param.id);
        EXPECT_EQ(question.instructions, param.instructions);
        EXPECT_EQ(question.options, param.options);
        EXPECT_EQ(question.state, state);
        // A second call with the same state gives an equal question, so nothing is carried over
        // between calls.
        EXPECT_EQ(question, param.make(state));
    }
}

INSTANTIATE_TEST_SUITE_P(StandardQuestions, StandardQuestionCatalogue,
                         ::testing::ValuesIn(kCatalogue),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives the candidates "c0", "c1" and so on, with the id at noneAt replaced by "none";
// candidates(5, 1) yields c0, none, c2, c3, c4. The default of -1 matches no index. The
// description keeps its "amount" text even for "none", which sets it apart from the standard one.
std::vector<DecisionOption> candidates(int count, int noneAt = -1) {
    std::vector<DecisionOption> result;
    for (int i = 0; i < count; ++i)
        result.push_back(
            {i == noneAt ? "none" : "c" + std::to_string(i), "amount " + std::to_string(i)});
    return result;
}

TEST(StandardQuestions, GrandTotalKeepsTheFirstEightCandidates) {
    const auto ten = StandardQuestions::grandTotalQuestion(candidates(10), "totals");
    EXPECT_EQ(ten.id, "field.total");
    EXPECT_EQ(ten.instructions, "Which candidate is the grand total amount?");
    EXPECT_EQ(ten.state, "totals");
    // Ten candidates are cut to eight, c0 to c7, and the standard "none" makes nine. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(ten.options.size(), 9u);
    EXPECT_EQ(ten.options[7].id, "c7");
    EXPECT_EQ(ten.options[8], (DecisionOption{"none", "none of these is the total"}));

    // Even without candidates the question keeps one option, so "none" can still be chosen.
    EXPECT_EQ(StandardQuestions::grandTotalQuestion({}, "").options,
              (std::vector<DecisionOption>{{"none", "none of these is the total"}}));

    // A caller's own "none" among the kept candidates stays where it is.
    EXPECT_EQ(StandardQuestions::grandTotalQuestion(candidates(5, 1), "").options,
              candidates(5, 1));

    // In ninth place it is dropped with the rest, and the standard "none" ends the list.
    const auto ninth = StandardQuestions::grandTotalQuestion(candidates(9, 8), "");
    ASSERT_EQ(ninth.options.size(), 9u);
    // The description decides which "none" this is: the caller's own would read "amount 8".
    EXPECT_EQ(ninth.options[8], (DecisionOption{"none", "none of these is the total"}));
}

} // namespace
} // namespace vx
